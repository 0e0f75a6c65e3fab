/*
 * Compares templates by value, searches their bands, objects and variables by name or type, and
 * converts band types to names and layout ranks. The searches walk the vectors in stored order and
 * return a pointer to the first match inside the template, or nullptr. The setters start from
 * findObject, so a name used twice changes its first object alone. Such a pointer holds until the
 * bands or objects vectors change.
 */
#include "report/core/reportmodel.h"

#include <QSet>

namespace Report {

// Pictures compare by pixels after conversion to ARGB32, so one picture held in two formats still
// counts as equal. The conversion comes last because && stops at the first difference found in the
// cheaper fields.
bool ReportObject::operator==(const ReportObject &o) const {
  return kind == o.kind && name == o.name && x == o.x && y == o.y && w == o.w && h == o.h &&
         visible == o.visible && text == o.text && fontFamily == o.fontFamily && fontSize == o.fontSize &&
         bold == o.bold && italic == o.italic && color == o.color && fill == o.fill &&
         frameSides == o.frameSides && frameWidth == o.frameWidth && frameColor == o.frameColor &&
         hAlign == o.hAlign && vAlign == o.vAlign && rightToLeft == o.rightToLeft && wordWrap == o.wordWrap &&
         padding == o.padding && format == o.format && keepAspect == o.keepAspect &&
         picture.isNull() == o.picture.isNull() &&
         (picture.isNull() || picture.convertToFormat(QImage::Format_ARGB32) ==
                                  o.picture.convertToFormat(QImage::Format_ARGB32));
}

bool Band::operator==(const Band &o) const {
  return type == o.type && name == o.name && height == o.height && stretch == o.stretch &&
         keepTogether == o.keepTogether && visible == o.visible && dataset == o.dataset && objects == o.objects;
}

bool PageSetup::operator==(const PageSetup &o) const {
  return width == o.width && height == o.height && left == o.left && top == o.top && right == o.right &&
         bottom == o.bottom && roll == o.roll;
}

bool ReportTemplate::operator==(const ReportTemplate &o) const {
  return title == o.title && digits == o.digits && page == o.page && variables == o.variables && bands == o.bands;
}

ReportObject *ReportTemplate::findObject(const QString &name) {
  for (Band &band : bands)
    for (ReportObject &object : band.objects)
      if (object.name == name)
        return &object;
  return nullptr;
}

const ReportObject *ReportTemplate::findObject(const QString &name) const {
  return const_cast<ReportTemplate *>(this)->findObject(name);
}

const Band *ReportTemplate::findBand(BandType type) const {
  for (const Band &band : bands)
    if (band.type == type)
      return &band;
  return nullptr;
}

const VariableDecl *ReportTemplate::findVariable(const QString &name) const {
  for (const VariableDecl &v : variables)
    if (v.name == name)
      return &v;
  return nullptr;
}

bool ReportTemplate::setObjectVisible(const QString &name, bool visible) {
  ReportObject *object = findObject(name);
  if (object)
    object->visible = visible;
  // True tells that the object exists, even when its visibility was already the one asked for.
  return object != nullptr;
}

bool ReportTemplate::setObjectText(const QString &name, const QString &text) {
  ReportObject *object = findObject(name);
  // The kind check keeps text out of a picture, line or rectangle that bears the name; the
  // template is then left as it was.
  if (!object || object->kind != ObjectKind::Text)
    return false;
  object->text = text;
  return true;
}

bool ReportTemplate::setPicture(const QString &name, const QImage &picture) {
  ReportObject *object = findObject(name);
  if (!object || object->kind != ObjectKind::Picture)
    return false;
  object->picture = picture;
  return true;
}

QStringList ReportTemplate::objectNames() const {
  QStringList names;
  for (const Band &band : bands)
    for (const ReportObject &object : band.objects)
      names << object.name;
  return names;
}

QString ReportTemplate::uniqueObjectName(const QString &prefix) const {
  const QStringList names = objectNames();
  const QSet<QString> used(names.begin(), names.end());
  // Takes the lowest free number from 1: with Text1 and Text3 in use, the prefix Text gives Text2.
  // The name is not reserved, so a second call before the object is added returns the same one.
  for (int i = 1;; ++i) {
    const QString candidate = prefix + QString::number(i);
    if (!used.contains(candidate))
      return candidate;
  }
}

namespace {
struct BandName {
  BandType type;
  const char *name;
};
const BandName kBandNames[] = {
    {BandType::ReportTitle, "ReportTitle"}, {BandType::PageHeader, "PageHeader"},
    {BandType::ColumnHeader, "ColumnHeader"}, {BandType::MasterData, "MasterData"},
    {BandType::DataFooter, "DataFooter"},   {BandType::Summary, "Summary"},
    {BandType::PageFooter, "PageFooter"},
};
} // namespace

QString bandTypeName(BandType type) {
  for (const BandName &b : kBandNames)
    if (b.type == type)
      return QString::fromLatin1(b.name);
  return QString();
}

// The match is exact, case included; *type is written on a match alone and keeps its value when
// the name is unknown.
bool bandTypeFromName(const QString &name, BandType *type) {
  for (const BandName &b : kBandNames)
    if (name == QLatin1String(b.name)) {
      *type = b.type;
      return true;
    }
  return false;
}

int bandOrder(BandType type) {
  switch (type) {
  // The page header ranks before the report title, although the enum lists the title first.
  case BandType::PageHeader: return 0;
  case BandType::ReportTitle: return 1;
  case BandType::ColumnHeader: return 2;
  case BandType::MasterData: return 3;
  case BandType::DataFooter: return 4;
  case BandType::Summary: return 5;
  case BandType::PageFooter: return 6;
  }
  return 7;
}

} // namespace Report
