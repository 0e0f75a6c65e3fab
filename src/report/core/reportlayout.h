// Layout: a template and its data become pages of positioned primitives, once.
// Everything is measured in one device-independent unit (1/100 mm); the same
// result is painted on screen, printer, PDF and PNG, so they paginate alike.
#pragma once

#include "report/core/reportdata.h"
#include "report/core/reportmodel.h"

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QVector>

namespace Report {

inline constexpr int kUnitsPerMm = 100;
inline int toUnits(double mm) { return qRound(mm * kUnitsPerMm); }

struct FontStyle {
  QString family;
  int pixelSize = 0; // in layout units
  bool bold = false;
  bool italic = false;
  bool operator==(const FontStyle &o) const {
    return family == o.family && pixelSize == o.pixelSize && bold == o.bold && italic == o.italic;
  }
};

struct TextLine {
  QString text;
  QRect rect; // the line's box; the text is aligned inside it
};

struct Primitive {
  enum Kind { Fill, Frame, Line, Text, Image };
  Kind kind = Fill;
  QString objectName;
  QRect rect;
  QColor color;
  int lineWidth = 0; // Frame, Line
  int sides = 0;     // Frame
  QPoint p1, p2;     // Line
  // Text
  QString text; // the whole evaluated text, as printed
  // Broken lines of a wrapped or multi-line text; a one-line text keeps none and
  // is printed in singleLine.
  QVector<TextLine> lines;
  QRect singleLine;
  FontStyle font;
  HAlign hAlign = HAlign::Right;
  bool rightToLeft = true;
  // Image
  int image = -1; // index into LaidReport::images
};

struct LaidPage {
  QVector<Primitive> items;
};

struct LaidReport {
  QSize pageSize; // in units
  PageSetup page;
  QString title;
  QVector<LaidPage> pages;
  QVector<QImage> images;

  int pageCount() const { return pages.size(); }
  // Text primitives of a page (every page when page < 0) whose object has that name.
  QVector<const Primitive *> textsOf(const QString &objectName, int page = -1) const;
  // Every text of a page, for checks and searches.
  QStringList pageTexts(int page) const;
};

LaidReport layoutReport(const ReportTemplate &tpl, const ReportData &data);

// QFont of a style (pixel size in layout units, no hinting, so widths do not
// depend on the device).
QFont fontFor(const FontStyle &style);

} // namespace Report
