/*
 * Turns a report template into XML and back, both in memory and on disk. Loading goes from
 * loadTemplateFile through readTemplate into a Reader, which walks the document once from start to
 * end and checks sizes, counts and ranges as it goes. Saving goes from saveTemplateFile through
 * writeTemplate, with writeObject handling each object of a band. The two directions share no
 * table of names, so an element or attribute changed on one side must be changed on the other. The
 * template under construction reaches the caller only once the whole document has been accepted.
 */
#include "report/core/reportxml.h"

#include "common/errorlog.h"
#include "common/zverror.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <cmath>

namespace Report {

namespace {

// Written by writeTemplate and demanded by readDocument, so a different value here would make
// files already saved unreadable.
const QString kRoot = QStringLiteral("PelarinReport");

// Uses the fewest digits that still read back as the same double, so 0.1 is written as "0.1".
// QString::number ignores the user's locale, which keeps the decimal point that attrDouble
// expects.
QString num(double v) { return QString::number(v, 'g', QLocale::FloatingPointShortest); }

// Builds one letter per set bit in a fixed order: FrameLeft with FrameBottom gives "LB". No bits
// give an empty string. readObject turns the letters back into bits.
QString frameText(int sides) {
  QString s;
  if (sides & FrameLeft)
    s += u'L';
  if (sides & FrameTop)
    s += u'T';
  if (sides & FrameRight)
    s += u'R';
  if (sides & FrameBottom)
    s += u'B';
  return s;
}

// Alpha is written only when the colour is not opaque: solid red becomes "#ff0000", and red at
// alpha 128 becomes "#80ff0000", with alpha first. An invalid colour becomes an empty string,
// which attrColor reads back as invalid.
QString colorText(const QColor &c) {
  if (!c.isValid())
    return QString();
  return c.alpha() == 255 ? c.name(QColor::HexRgb) : c.name(QColor::HexArgb);
}

// The words must match those compared in readObject. The return after the switch covers a value
// outside the enumeration and gives the same side the reader assumes when the attribute is absent.
const char *hAlignText(HAlign a) {
  switch (a) {
  case HAlign::Left: return "left";
  case HAlign::Center: return "center";
  case HAlign::Right: return "right";
  }
  return "right";
}

// Follows the same scheme as hAlignText, with center as the fallback on both the writing and the
// reading side.
const char *vAlignText(VAlign a) {
  switch (a) {
  case VAlign::Top: return "top";
  case VAlign::Center: return "center";
  case VAlign::Bottom: return "bottom";
  }
  return "center";
}

// The element name is the only record of an object's kind in the file, and readObject picks the
// kind from it.
const char *kindElement(ObjectKind k) {
  switch (k) {
  case ObjectKind::Text: return "Text";
  case ObjectKind::Picture: return "Picture";
  case ObjectKind::Line: return "Line";
  case ObjectKind::Rect: return "Rect";
  }
  return "Text";
}

// Characters XML 1.0 cannot carry are dropped rather than written into a file
// that could not be read back.
QString xmlSafe(const QString &text) {
  QString out;
  out.reserve(text.size());
  for (QChar c : text) {
    const ushort u = c.unicode();
    // Tab, line feed and carriage return are the only characters below 0x20 that XML 1.0 permits,
    // so they stay.
    if (u < 0x20 && u != 0x09 && u != 0x0A && u != 0x0D)
      continue;
    if (u == 0xFFFE || u == 0xFFFF)
      continue;
    out += c;
  }
  return out;
}

// Attributes must all be written before any characters, because the stream writer can add them
// only while the start tag is still open. Several are left out when they hold the usual value; the
// reader then keeps what a fresh ReportObject starts with, so changing those defaults changes the
// meaning of saved files.
void writeObject(QXmlStreamWriter &w, const ReportObject &o) {
  w.writeStartElement(QLatin1String(kindElement(o.kind)));
  w.writeAttribute(QStringLiteral("name"), xmlSafe(o.name));
  w.writeAttribute(QStringLiteral("x"), num(o.x));
  w.writeAttribute(QStringLiteral("y"), num(o.y));
  w.writeAttribute(QStringLiteral("w"), num(o.w));
  w.writeAttribute(QStringLiteral("h"), num(o.h));
  if (!o.visible)
    w.writeAttribute(QStringLiteral("visible"), QStringLiteral("0"));
  // A line has no area to fill and no sides to frame, so neither attribute is written for it.
  if (o.kind != ObjectKind::Line && o.fill.isValid())
    w.writeAttribute(QStringLiteral("fill"), colorText(o.fill));
  if (o.kind != ObjectKind::Line && o.frameSides != FrameNone)
    w.writeAttribute(QStringLiteral("frame"), frameText(o.frameSides));
  w.writeAttribute(QStringLiteral("frameWidth"), num(o.frameWidth));
  w.writeAttribute(QStringLiteral("frameColor"), colorText(o.frameColor));
  switch (o.kind) {
  case ObjectKind::Text:
    w.writeAttribute(QStringLiteral("font"), xmlSafe(o.fontFamily));
    w.writeAttribute(QStringLiteral("size"), num(o.fontSize));
    if (o.bold)
      w.writeAttribute(QStringLiteral("bold"), QStringLiteral("1"));
    if (o.italic)
      w.writeAttribute(QStringLiteral("italic"), QStringLiteral("1"));
    w.writeAttribute(QStringLiteral("color"), colorText(o.color));
    w.writeAttribute(QStringLiteral("halign"), QLatin1String(hAlignText(o.hAlign)));
    w.writeAttribute(QStringLiteral("valign"), QLatin1String(vAlignText(o.vAlign)));
    w.writeAttribute(QStringLiteral("rtl"), o.rightToLeft ? QStringLiteral("1") : QStringLiteral("0"));
    if (o.wordWrap)
      w.writeAttribute(QStringLiteral("wrap"), QStringLiteral("1"));
    w.writeAttribute(QStringLiteral("padding"), num(o.padding));
    if (!o.format.isEmpty())
      w.writeAttribute(QStringLiteral("format"), xmlSafe(o.format));
    w.writeCharacters(xmlSafe(o.text));
    break;
  case ObjectKind::Picture:
    w.writeAttribute(QStringLiteral("keepAspect"), o.keepAspect ? QStringLiteral("1") : QStringLiteral("0"));
    // The picture is embedded as base64 text of a PNG. A null picture leaves the element empty,
    // and readObject then skips decoding.
    if (!o.picture.isNull()) {
      QByteArray png;
      QBuffer buffer(&png);
      buffer.open(QIODevice::WriteOnly);
      o.picture.save(&buffer, "PNG");
      w.writeCharacters(QString::fromLatin1(png.toBase64()));
    }
    break;
  case ObjectKind::Line:
  case ObjectKind::Rect:
    break;
  }
  w.writeEndElement();
}

// Each read function starts with the parser on its element's start tag and, on success, leaves it
// on the matching end tag. nextChild depends on this: were an end tag left unread, the parent's
// loop would take it for its own and stop early.
class Reader {
public:
  Reader(const QByteArray &xml, const ReadLimits &limits) : m_xml(xml), m_limits(limits) {}

  // Parses into a local template and moves it out only on success, so a failure leaves *out as it
  // was. When no check has recorded a message, the parser's own error and line are reported
  // instead.
  bool read(ReportTemplate *out, QString *error) {
    ReportTemplate tpl;
    const bool ok = readDocument(&tpl);
    if (!ok) {
      if (error)
        *error = m_error.isEmpty() ? QStringLiteral("the file is not a well-formed template (%1 at line %2)")
                                         .arg(m_xml.errorString())
                                         .arg(m_xml.lineNumber())
                                   : m_error;
      return false;
    }
    *out = std::move(tpl);
    return true;
  }

private:
  QXmlStreamReader m_xml;
  ReadLimits m_limits;
  // The first refusal, with its line; empty while no check has failed. A syntax error is held by
  // m_xml and does not appear here.
  QString m_error;
  // Counts objects over all bands together, so maxObjects limits the whole template and not a
  // single band.
  int m_objects = 0;

  // Keeps the first message only, so a caller that fails again on the way up cannot replace the
  // precise cause with a vaguer one. For example, a band type that is too long stays reported as
  // that, not as an unknown type. It returns false so that callers can return its result directly.
  bool fail(const QString &message) {
    if (m_error.isEmpty())
      m_error = QStringLiteral("%1 (line %2)").arg(message).arg(m_xml.lineNumber());
    return false;
  }

  // The next start element below the current one; false at its end or on an error.
  bool nextChild() {
    while (!m_xml.atEnd()) {
      // Comments, processing instructions and the XML declaration match none of the tests below
      // and are passed over.
      const auto token = m_xml.readNext();
      if (token == QXmlStreamReader::StartElement)
        return true;
      if (token == QXmlStreamReader::EndElement)
        return false;
      if (token == QXmlStreamReader::DTD || token == QXmlStreamReader::EntityReference) {
        fail(QStringLiteral("document type declarations and entities are not accepted"));
        return false;
      }
      // Whitespace between elements has to be let through, as writeTemplate indents its output.
      if (token == QXmlStreamReader::Characters && !m_xml.isWhitespace()) {
        fail(QStringLiteral("unexpected text"));
        return false;
      }
    }
    return false;
  }

  // A missing optional attribute leaves *out untouched, so the field keeps its default. Both
  // limits are inclusive.
  bool attrDouble(const char *name, double lo, double hi, double *out, bool required = true) {
    const QStringView v = m_xml.attributes().value(QLatin1String(name));
    if (v.isNull()) {
      if (required)
        return fail(QStringLiteral("attribute %1 is missing").arg(QLatin1String(name)));
      return true;
    }
    bool ok = false;
    const double d = v.toDouble(&ok);
    // The finiteness test is needed for NaN, which compares false with both limits and would
    // otherwise pass as in range.
    if (!ok || !std::isfinite(d) || d < lo || d > hi)
      return fail(QStringLiteral("attribute %1 is out of range").arg(QLatin1String(name)));
    *out = d;
    return true;
  }

  // An absent attribute is no error and leaves *out as it was, which is also how attrText and
  // attrColor behave.
  bool attrBool(const char *name, bool *out) {
    const QStringView v = m_xml.attributes().value(QLatin1String(name));
    if (v.isNull())
      return true;
    if (v == u"1" || v == u"true")
      *out = true;
    else if (v == u"0" || v == u"false")
      *out = false;
    else
      return fail(QStringLiteral("attribute %1 is not 0 or 1").arg(QLatin1String(name)));
    return true;
  }

  // The length is counted in UTF-16 units and checked before the text is copied.
  bool attrText(const char *name, QString *out, int maxLength = 256) {
    const QStringView v = m_xml.attributes().value(QLatin1String(name));
    if (v.isNull())
      return true;
    if (v.size() > maxLength)
      return fail(QStringLiteral("attribute %1 is too long").arg(QLatin1String(name)));
    *out = v.toString();
    return true;
  }

  bool attrColor(const char *name, QColor *out) {
    const QStringView v = m_xml.attributes().value(QLatin1String(name));
    if (v.isNull())
      return true;
    // Present but empty means "no colour" and overrides the default, unlike an absent attribute,
    // which keeps it.
    if (v.isEmpty()) {
      *out = QColor();
      return true;
    }
    // Nine characters fit the longest form, "#AARRGGBB". Requiring the # keeps out colour names
    // such as "red", which QColor would otherwise accept.
    if (v.size() > 9 || !v.startsWith(u'#'))
      return fail(QStringLiteral("attribute %1 is not a colour").arg(QLatin1String(name)));
    const QColor c = QColor::fromString(v);
    if (!c.isValid())
      return fail(QStringLiteral("attribute %1 is not a colour").arg(QLatin1String(name)));
    *out = c;
    return true;
  }

  // Page, Variables and Band may come in any order, but Page must occur exactly once. Bands keep
  // their order in the file.
  bool readDocument(ReportTemplate *tpl) {
    if (!nextChild())
      return fail(QStringLiteral("the file holds no template"));
    if (m_xml.name() != kRoot)
      return fail(QStringLiteral("the file is not a Pelarin report template"));
    const QStringView version = m_xml.attributes().value(QLatin1String("version"));
    bool ok = false;
    const int v = version.toInt(&ok);
    if (!ok || v < 1)
      return fail(QStringLiteral("the template has no valid format version"));
    // Checked before any other content, so a file in a later format gets this message rather than
    // a complaint about some element unknown here.
    if (v > kFormatVersion)
      return fail(QStringLiteral("the template was written by a newer version (format %1)").arg(v));
    if (!attrText("title", &tpl->title))
      return false;
    const QStringView digits = m_xml.attributes().value(QLatin1String("digits"));
    if (digits == u"latin")
      tpl->digits = DigitStyle::Latin;
    else if (!digits.isNull() && digits != u"persian")
      return fail(QStringLiteral("attribute digits is not persian or latin"));
    bool hasPage = false;
    while (nextChild()) {
      const QStringView name = m_xml.name();
      if (name == u"Page") {
        if (hasPage)
          return fail(QStringLiteral("more than one page setup"));
        hasPage = true;
        if (!readPage(&tpl->page))
          return false;
      } else if (name == u"Variables") {
        if (!readVariables(tpl))
          return false;
      } else if (name == u"Band") {
        // Tested before the band is read, so exactly maxBands are accepted and the one after them
        // is refused unread.
        if (tpl->bands.size() >= m_limits.maxBands)
          return fail(QStringLiteral("too many bands"));
        Band band;
        if (!readBand(&band))
          return false;
        tpl->bands.append(std::move(band));
      } else {
        return fail(QStringLiteral("unexpected element %1").arg(name.left(64)));
      }
    }
    // nextChild returns false at the end tag as well as on a refusal or a syntax error, so the
    // loop ending proves nothing by itself. This is also where syntax errors met inside pages,
    // variables and bands are caught, since those functions look only at m_error.
    if (!m_error.isEmpty() || m_xml.hasError())
      return false;
    // Nothing may follow the root element, and the document must be complete.
    while (!m_xml.atEnd()) {
      const auto token = m_xml.readNext();
      if (token == QXmlStreamReader::StartElement)
        return fail(QStringLiteral("content after the template"));
    }
    if (m_xml.hasError() && m_xml.error() != QXmlStreamReader::PrematureEndOfDocumentError)
      return false;
    if (!hasPage)
      return fail(QStringLiteral("the template has no page setup"));
    return true;
  }

  // Width and height are required; margins that are absent keep the defaults of PageSetup and
  // still take part in the check below.
  bool readPage(PageSetup *page) {
    if (!attrDouble("width", 10, 5000, &page->width) || !attrDouble("height", 10, 5000, &page->height) ||
        !attrDouble("left", 0, 1000, &page->left, false) || !attrDouble("top", 0, 1000, &page->top, false) ||
        !attrDouble("right", 0, 1000, &page->right, false) ||
        !attrDouble("bottom", 0, 1000, &page->bottom, false) || !attrBool("roll", &page->roll))
      return false;
    // More than one unit must remain between opposite margins. With width 210 and left 100, a
    // right margin of 109 is refused (209 >= 209), while 108 is accepted.
    if (page->left + page->right >= page->width - 1 || page->top + page->bottom >= page->height - 1)
      return fail(QStringLiteral("the margins leave no room on the page"));
    if (nextChild())
      return fail(QStringLiteral("unexpected element in the page setup"));
    return m_error.isEmpty();
  }

  // Appends to the template's list, so if the element occurs more than once the entries add up and
  // maxVariables applies to their total.
  bool readVariables(ReportTemplate *tpl) {
    while (nextChild()) {
      if (m_xml.name() != u"Variable")
        return fail(QStringLiteral("unexpected element among the variables"));
      if (tpl->variables.size() >= m_limits.maxVariables)
        return fail(QStringLiteral("too many variables"));
      VariableDecl decl;
      if (!attrText("name", &decl.name) || !attrText("default", &decl.defaultValue, m_limits.maxTextLength))
        return false;
      if (decl.name.isEmpty())
        return fail(QStringLiteral("a variable without a name"));
      tpl->variables.append(decl);
      // This call also consumes the variable's end tag; without it the loop would take that tag
      // for the end of the whole list.
      if (nextChild())
        return fail(QStringLiteral("unexpected element in a variable"));
      if (!m_error.isEmpty())
        return false;
    }
    return m_error.isEmpty();
  }

  bool readBand(Band *band) {
    QString type;
    // The type has to be known for the band to be accepted; an absent attribute leaves the name
    // empty and is looked up like any other.
    if (!attrText("type", &type) || !bandTypeFromName(type, &band->type))
      return fail(QStringLiteral("a band of unknown type"));
    if (!attrText("name", &band->name) || !attrDouble("height", 0, 5000, &band->height) ||
        !attrBool("stretch", &band->stretch) || !attrBool("keepTogether", &band->keepTogether) ||
        !attrBool("visible", &band->visible) || !attrText("dataset", &band->dataset))
      return false;
    while (nextChild()) {
      // Incremented before the comparison, so maxObjects itself is still allowed and the next
      // object is refused.
      if (++m_objects > m_limits.maxObjects)
        return fail(QStringLiteral("too many objects"));
      ReportObject object;
      if (!readObject(&object))
        return false;
      band->objects.append(std::move(object));
    }
    return m_error.isEmpty();
  }

  // Reads the attributes common to all kinds first, then those of the kind, and finally the
  // content. The attributes must be taken before readContent or nextChild moves the parser off the
  // start tag.
  bool readObject(ReportObject *o) {
    const QStringView element = m_xml.name();
    if (element == u"Text")
      o->kind = ObjectKind::Text;
    else if (element == u"Picture")
      o->kind = ObjectKind::Picture;
    else if (element == u"Line")
      o->kind = ObjectKind::Line;
    else if (element == u"Rect")
      o->kind = ObjectKind::Rect;
    else
      return fail(QStringLiteral("unexpected element %1 in a band").arg(element.left(64)));
    // Only a line may have a negative w or h, which lets it run in either direction; the other
    // kinds start from 0.
    const double lo = o->kind == ObjectKind::Line ? -5000 : 0;
    if (!attrText("name", &o->name) || !attrDouble("x", -1000, 5000, &o->x) ||
        !attrDouble("y", -1000, 5000, &o->y) || !attrDouble("w", lo, 5000, &o->w) ||
        !attrDouble("h", lo, 5000, &o->h) || !attrBool("visible", &o->visible) || !attrColor("fill", &o->fill) ||
        !attrDouble("frameWidth", 0, 50, &o->frameWidth, false) || !attrColor("frameColor", &o->frameColor))
      return false;
    QString frame;
    if (!attrText("frame", &frame, 8))
      return false;
    // Cleared whatever the default is, because the writer leaves the attribute out for an object
    // without a frame.
    o->frameSides = FrameNone;
    // Letters may come in any order, and a repeated one sets the same bit again: "LBL" gives left
    // and bottom.
    for (QChar c : frame) {
      if (c == u'L')
        o->frameSides |= FrameLeft;
      else if (c == u'T')
        o->frameSides |= FrameTop;
      else if (c == u'R')
        o->frameSides |= FrameRight;
      else if (c == u'B')
        o->frameSides |= FrameBottom;
      else
        return fail(QStringLiteral("attribute frame is not made of L, T, R and B"));
    }
    if (o->kind == ObjectKind::Text) {
      QString halign, valign;
      if (!attrText("font", &o->fontFamily, 100) || !attrDouble("size", 1, 400, &o->fontSize, false) ||
          !attrBool("bold", &o->bold) || !attrBool("italic", &o->italic) || !attrColor("color", &o->color) ||
          !attrText("halign", &halign, 16) || !attrText("valign", &valign, 16) ||
          !attrBool("rtl", &o->rightToLeft) || !attrBool("wrap", &o->wordWrap) ||
          !attrDouble("padding", 0, 100, &o->padding, false) || !attrText("format", &o->format, 64))
        return false;
      // An empty colour attribute yields an invalid colour; text gets black instead, so its colour
      // is valid after loading.
      if (!o->color.isValid())
        o->color = QColor(Qt::black);
      if (halign == u"left")
        o->hAlign = HAlign::Left;
      else if (halign == u"center")
        o->hAlign = HAlign::Center;
      else if (halign.isEmpty() || halign == u"right")
        o->hAlign = HAlign::Right;
      else
        return fail(QStringLiteral("attribute halign is not left, center or right"));
      if (valign == u"top")
        o->vAlign = VAlign::Top;
      else if (valign == u"bottom")
        o->vAlign = VAlign::Bottom;
      else if (valign.isEmpty() || valign == u"center")
        o->vAlign = VAlign::Center;
      else
        return fail(QStringLiteral("attribute valign is not top, center or bottom"));
      return readContent(&o->text, m_limits.maxTextLength);
    }
    if (o->kind == ObjectKind::Picture) {
      if (!attrBool("keepAspect", &o->keepAspect))
        return false;
      QString data;
      // Limits the base64 text before it is decoded. Every 3 bytes take 4 characters, and the
      // extra 4 cover a last incomplete group: for a limit of 10 bytes, 10 / 3 * 4 + 4 = 16,
      // exactly the length of 10 encoded bytes.
      if (!readContent(&data, m_limits.maxPictureBytes / 3 * 4 + 4))
        return false;
      if (!data.trimmed().isEmpty())
        return decodePicture(data, &o->picture);
      return true;
    }
    // Lines and rectangles carry no content, so this call is expected to return false at their end
    // tag.
    if (nextChild())
      return fail(QStringLiteral("unexpected element in an object"));
    return m_error.isEmpty();
  }

  // The element's text up to its end tag, refusing child elements and long text.
  bool readContent(QString *out, int maxLength) {
    // The parser may deliver one text in several pieces, for instance around a comment, so they
    // are collected here and the limit is tested against the sum before each piece is added.
    // Whitespace is kept.
    QString text;
    while (!m_xml.atEnd()) {
      const auto token = m_xml.readNext();
      if (token == QXmlStreamReader::Characters) {
        if (text.size() + m_xml.text().size() > maxLength)
          return fail(QStringLiteral("a text is too long"));
        text += m_xml.text();
      } else if (token == QXmlStreamReader::EndElement) {
        *out = text;
        return true;
      } else if (token == QXmlStreamReader::StartElement) {
        return fail(QStringLiteral("unexpected element inside a text"));
      } else if (token == QXmlStreamReader::EntityReference || token == QXmlStreamReader::DTD) {
        return fail(QStringLiteral("document type declarations and entities are not accepted"));
      }
    }
    // Reached when the parser stops before the end tag. No message is recorded, so read() reports
    // the parser's own error.
    return false;
  }

  // Checks in order of cost: the decoded byte count, then the dimensions, then the pixels. *out is
  // set only when all three pass.
  bool decodePicture(const QString &base64, QImage *out) {
    const QByteArray bytes = QByteArray::fromBase64(base64.toLatin1());
    if (bytes.isEmpty() || bytes.size() > m_limits.maxPictureBytes)
      return fail(QStringLiteral("a picture is too large or empty"));
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "PNG");
    // The size comes from the image header, without decoding the pixels. A small file can declare
    // huge dimensions, so they must be checked before read() allocates the image.
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > 4096 || size.height() > 4096)
      return fail(QStringLiteral("a picture is not a PNG of at most 4096 x 4096 pixels"));
    QImage image;
    if (!reader.read(&image))
      return fail(QStringLiteral("a picture cannot be read"));
    *out = image;
    return true;
  }
};

} // namespace

// The size is checked before a parser is created. On failure *out is unchanged, and error may be
// null.
bool readTemplate(const QByteArray &xml, ReportTemplate *out, QString *error, const ReadLimits &limits) {
  if (xml.size() > limits.maxBytes) {
    if (error)
      *error = QStringLiteral("the file is larger than %1 bytes").arg(limits.maxBytes);
    return false;
  }
  return Reader(xml, limits).read(out, error);
}

// Produces the format readDocument accepts, always marked with the current kFormatVersion. Text
// passes through xmlSafe, so characters XML cannot hold are lost on saving.
QByteArray writeTemplate(const ReportTemplate &tpl) {
  QByteArray out;
  QXmlStreamWriter w(&out);
  w.setAutoFormatting(true);
  w.setAutoFormattingIndent(1);
  w.writeStartDocument();
  w.writeStartElement(kRoot);
  w.writeAttribute(QStringLiteral("version"), QString::number(kFormatVersion));
  if (!tpl.title.isEmpty())
    w.writeAttribute(QStringLiteral("title"), xmlSafe(tpl.title));
  if (tpl.digits == DigitStyle::Latin)
    w.writeAttribute(QStringLiteral("digits"), QStringLiteral("latin"));
  w.writeStartElement(QStringLiteral("Page"));
  w.writeAttribute(QStringLiteral("width"), num(tpl.page.width));
  w.writeAttribute(QStringLiteral("height"), num(tpl.page.height));
  w.writeAttribute(QStringLiteral("left"), num(tpl.page.left));
  w.writeAttribute(QStringLiteral("top"), num(tpl.page.top));
  w.writeAttribute(QStringLiteral("right"), num(tpl.page.right));
  w.writeAttribute(QStringLiteral("bottom"), num(tpl.page.bottom));
  if (tpl.page.roll)
    w.writeAttribute(QStringLiteral("roll"), QStringLiteral("1"));
  w.writeEndElement();
  if (!tpl.variables.isEmpty()) {
    w.writeStartElement(QStringLiteral("Variables"));
    for (const VariableDecl &v : tpl.variables) {
      // An empty element closes itself, so it has no writeEndElement of its own; the attributes
      // that follow still belong to it.
      w.writeEmptyElement(QStringLiteral("Variable"));
      w.writeAttribute(QStringLiteral("name"), xmlSafe(v.name));
      w.writeAttribute(QStringLiteral("default"), xmlSafe(v.defaultValue));
    }
    w.writeEndElement();
  }
  for (const Band &band : tpl.bands) {
    w.writeStartElement(QStringLiteral("Band"));
    w.writeAttribute(QStringLiteral("type"), bandTypeName(band.type));
    w.writeAttribute(QStringLiteral("name"), xmlSafe(band.name));
    w.writeAttribute(QStringLiteral("height"), num(band.height));
    if (band.stretch)
      w.writeAttribute(QStringLiteral("stretch"), QStringLiteral("1"));
    if (band.keepTogether)
      w.writeAttribute(QStringLiteral("keepTogether"), QStringLiteral("1"));
    if (!band.visible)
      w.writeAttribute(QStringLiteral("visible"), QStringLiteral("0"));
    if (!band.dataset.isEmpty())
      w.writeAttribute(QStringLiteral("dataset"), xmlSafe(band.dataset));
    for (const ReportObject &o : band.objects)
      writeObject(w, o);
    w.writeEndElement();
  }
  w.writeEndElement();
  w.writeEndDocument();
  return out;
}

// *out is reset first, so unlike readTemplate this leaves an empty template on any result but
// Loaded. A file that does not exist gives Missing without a message or a log entry; every other
// failure is logged and gives Invalid.
LoadResult loadTemplateFile(const QString &path, ReportTemplate *out, QString *error, const ReadLimits &limits) {
  *out = ReportTemplate();
  QFile file(path);
  if (!QFileInfo::exists(path))
    return LoadResult::Missing;
  QString reason;
  if (QFileInfo(path).size() > limits.maxBytes)
    reason = QStringLiteral("the file is larger than %1 bytes").arg(limits.maxBytes);
  else if (!file.open(QIODevice::ReadOnly))
    reason = file.errorString();
  else {
    // Asks for one byte more than allowed. If the file has grown since its size was checked, the
    // extra byte makes readTemplate refuse it, rather than parse a text cut off at the limit.
    const QByteArray bytes = file.read(limits.maxBytes + 1);
    ReportTemplate tpl;
    if (readTemplate(bytes, &tpl, &reason, limits)) {
      *out = std::move(tpl);
      return LoadResult::Loaded;
    }
  }
  // The reason comes from the size check, the failed open or the parser. The log entry is written
  // even when the caller passes no error string.
  const QString message = QStringLiteral("Report template %1 was not loaded: %2").arg(path, reason);
  ErrorLog::append(ErrorLog::formatLine(ZvError(QStringLiteral("EReportError"), message), QString(), QString()));
  if (error)
    *error = message;
  return LoadResult::Invalid;
}

// QSaveFile writes to a temporary file and puts it in place of the target on commit, so a failed
// save leaves the previous template intact.
bool saveTemplateFile(const QString &path, const ReportTemplate &tpl, QString *error) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) {
    if (error)
      *error = file.errorString();
    return false;
  }
  const QByteArray bytes = writeTemplate(tpl);
  // A short write skips the commit through the short-circuit. The error text is taken before
  // cancelWriting, which then discards the temporary file.
  if (file.write(bytes) != bytes.size() || !file.commit()) {
    if (error)
      *error = file.errorString();
    file.cancelWriting();
    return false;
  }
  return true;
}

} // namespace Report
