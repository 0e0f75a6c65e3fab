// The report template: page, variables, bands and their objects. Every length is
// in millimetres; horizontal alignment is absolute (never mirrored by direction).
#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <QVector>

namespace Report {

enum class BandType { ReportTitle, PageHeader, ColumnHeader, MasterData, DataFooter, Summary, PageFooter };
enum class ObjectKind { Text, Picture, Line, Rect };
enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Center, Bottom };
enum FrameSide { FrameNone = 0, FrameLeft = 1, FrameTop = 2, FrameRight = 4, FrameBottom = 8, FrameAll = 15 };

struct ReportObject {
  ObjectKind kind = ObjectKind::Text;
  QString name;
  double x = 0, y = 0, w = 10, h = 5; // within the band; a line runs from (x, y) to (x + w, y + h)
  bool visible = true;

  // Text
  QString text;
  QString fontFamily = QStringLiteral("Vazirmatn");
  double fontSize = 9; // points
  bool bold = false;
  bool italic = false;
  QColor color = QColor(Qt::black);
  QColor fill; // invalid: no fill
  int frameSides = FrameNone;
  double frameWidth = 0.2;
  QColor frameColor = QColor(Qt::black);
  HAlign hAlign = HAlign::Right;
  VAlign vAlign = VAlign::Center;
  bool rightToLeft = true;
  bool wordWrap = false;
  double padding = 1;
  QString format; // display format of numbers, e.g. "#,##0"

  // Picture: drawn into the frame, keeping its aspect when asked; nothing when empty.
  QImage picture;
  bool keepAspect = true;

  bool operator==(const ReportObject &o) const;
};

struct Band {
  BandType type = BandType::MasterData;
  QString name;
  double height = 10;
  bool stretch = false;      // grows to fit its word-wrapped texts
  bool keepTogether = false; // footer/summary: printed on the page of the last data row
  bool visible = true;
  QString dataset;           // master data band: one band per row of this dataset
  QVector<ReportObject> objects;

  bool operator==(const Band &o) const;
};

struct PageSetup {
  double width = 210; // as printed (landscape: the larger side is the width)
  double height = 297;
  double left = 10, top = 10, right = 10, bottom = 10;
  // A roll (receipt paper): one page as long as its content; height is the least.
  bool roll = false;
  bool landscape() const { return !roll && width > height; }
  bool operator==(const PageSetup &o) const;
};

struct VariableDecl {
  QString name;
  QString defaultValue;
  bool operator==(const VariableDecl &o) const { return name == o.name && defaultValue == o.defaultValue; }
};

// The digits every printed text is written in.
enum class DigitStyle { Persian, Latin };

class ReportTemplate {
public:
  QString title;
  DigitStyle digits = DigitStyle::Persian;
  PageSetup page;
  QVector<VariableDecl> variables;
  QVector<Band> bands;

  // No band: the report prints no page.
  bool isEmpty() const { return bands.isEmpty(); }
  // The object of that name in any band, or nullptr.
  ReportObject *findObject(const QString &name);
  const ReportObject *findObject(const QString &name) const;
  const Band *findBand(BandType type) const;
  const VariableDecl *findVariable(const QString &name) const;

  // Program hooks by object name; a missing object is skipped (false).
  bool setObjectVisible(const QString &name, bool visible);
  bool setObjectText(const QString &name, const QString &text);
  bool setPicture(const QString &name, const QImage &picture);

  // Every object name in use, and a new unique one starting with the prefix.
  QStringList objectNames() const;
  QString uniqueObjectName(const QString &prefix) const;

  bool operator==(const ReportTemplate &o) const;
};

QString bandTypeName(BandType type);
bool bandTypeFromName(const QString &name, BandType *type);
// Bands in the order the layout uses them.
int bandOrder(BandType type);

} // namespace Report
