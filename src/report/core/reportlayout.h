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

#include <memory>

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
  // Why the template was refused (too heavy to lay out); no page then.
  QString error;
  QVector<LaidPage> pages;
  QVector<QImage> images;

  int pageCount() const { return pages.size(); }
  // Text primitives of a page (every page when page < 0) whose object has that name.
  QVector<const Primitive *> textsOf(const QString &objectName, int page = -1) const;
  // Every text of a page, for checks and searches.
  QStringList pageTexts(int page) const;
};

// How much work one layout may take. A band whose texts to measure exceed
// maxBandText characters cannot be printed in any sensible time or on any page:
// the template is refused with a message rather than hanging the window.
struct LayoutLimits {
  int maxBandText = 20000;
  int maxTextLines = 2000;
};

// The message a refused template gives the user.
QString heavyTemplateMessage();

// A template with its data, laid out page by page on demand: the first page of
// a long list is ready at once, page breaks are counted as far as asked, and no
// more than the pages asked for are held. Copies share one layout.
class ReportDocument {
public:
  ReportDocument();
  ReportDocument(ReportTemplate tpl, ReportData data, const LayoutLimits &limits = {});
  ReportDocument(std::shared_ptr<const ReportTemplate> tpl, std::shared_ptr<const ReportData> data,
                 const LayoutLimits &limits = {});
  // Pages laid out already.
  explicit ReportDocument(LaidReport laid);

  QString title() const;
  PageSetup page() const;
  // Non-empty when the template was refused; the document has no page then.
  QString error() const;
  // No page: no template, or a refused one.
  bool isEmpty();
  // Page breaks counted so far, and whether the count reached the end.
  int countedPages() const;
  bool counted() const;
  // Counts on for about that many milliseconds (< 0: to the end); true at the end.
  bool countPages(int milliseconds = -1);
  // Every page (counts to the end first).
  int pageCount();
  // Pages [first, first + count) laid out; [TotalPages#] shows "…" until counted.
  LaidReport pages(int first, int count = 1);

private:
  struct Private;
  std::shared_ptr<Private> d;
};

// Every page at once, for short reports and tests.
LaidReport layoutReport(const ReportTemplate &tpl, const ReportData &data, const LayoutLimits &limits = {});

// A text as printed: Arabic yeh and kaf in their Persian forms, every digit in the
// document's style.
QString printedForm(QString text, DigitStyle digits);

// QFont of a style (pixel size in layout units, no hinting, so widths do not
// depend on the device).
QFont fontFor(const FontStyle &style);

} // namespace Report
