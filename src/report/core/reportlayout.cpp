/*
 * Places a template's bands on pages and turns their objects into primitives with fixed positions.
 * Each band goes through two steps: prepare evaluates its texts and works out its height, then put
 * emits its primitives at the current vertical position and moves that position down. Between the
 * two, the height is tested against the page, and a band that moves to a new page is prepared
 * again because its texts may show the page number. The page count is known only at the end, so
 * marks left in the texts are replaced after the last page is finished.
 */
#include "report/core/reportlayout.h"

#include "report/core/reportexpr.h"

#include <QFontMetricsF>
#include <QHash>
#include <QTextLayout>
#include <QTextOption>
#include <cmath>

namespace Report {

namespace {

// A point is 1/72 inch and an inch is 25.4 mm.
constexpr double kMmPerPoint = 25.4 / 72.0;

FontStyle styleOf(const ReportObject &o) {
  FontStyle s;
  s.family = o.fontFamily.isEmpty() ? QStringLiteral("Vazirmatn") : o.fontFamily;
  // Font sizes are turned into layout units, so texts are measured on the same scale as the boxes
  // around them. The minimum of 1 is there because QFont does not accept a pixel size of 0.
  s.pixelSize = qMax(1, int(std::lround(o.fontSize * kMmPerPoint * kUnitsPerMm)));
  s.bold = o.bold;
  s.italic = o.italic;
  return s;
}

// Keeps one font and line height per style for the length of a layout. The references it returns
// point into m_entries, and asking for a new style may move that storage, so use them at once.
class Measurer {
public:
  // A report uses a handful of fonts: a short list beats hashing a key per text.
  const QFont &font(const FontStyle &style) { return entry(style).font; }
  int lineHeight(const FontStyle &style) { return entry(style).lineHeight; }

  // The text broken into lines no wider than width (explicit line breaks kept).
  QStringList wrap(const QString &text, const FontStyle &style, int width, bool rtl) {
    QStringList lines;
    const QStringList paragraphs = text.split(u'\n');
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
    for (const QString &paragraph : paragraphs) {
      // An empty paragraph still takes up a line, so blank lines in the text keep their height.
      if (paragraph.isEmpty()) {
        lines << QString();
        continue;
      }
      QTextLayout layout(paragraph, font(style));
      layout.setTextOption(option);
      layout.beginLayout();
      for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // Padding wider than the box makes the width zero or negative; breaking then goes on with
        // 1 unit.
        line.setLineWidth(qMax(1, width));
        QString part = paragraph.mid(line.textStart(), line.textLength());
        // A line's range includes the spaces at its break; left in, they could shift text that is
        // aligned to that side.
        while (part.endsWith(u' '))
          part.chop(1);
        lines << part;
        // Bounds the work on huge texts: the paragraph is broken no further once the list has
        // passed 10000 lines.
        if (lines.size() > 10000)
          break;
      }
      layout.endLayout();
    }
    return lines;
  }

private:
  struct Entry {
    FontStyle style;
    QFont font;
    int lineHeight = 0;
  };
  QVector<Entry> m_entries;
  int m_last = -1;

  const Entry &entry(const FontStyle &style) {
    // Neighbouring objects often share a style, so the last match is tried before the search.
    if (m_last >= 0 && m_entries.at(m_last).style == style)
      return m_entries.at(m_last);
    for (int i = 0; i < m_entries.size(); ++i)
      if (m_entries.at(i).style == style) {
        m_last = i;
        return m_entries.at(i);
      }
    Entry e;
    e.style = style;
    e.font = fontFor(style);
    e.lineHeight = int(std::ceil(QFontMetricsF(e.font).height()));
    m_entries.append(e);
    m_last = m_entries.size() - 1;
    return m_entries.last();
  }
};

// An object with its text evaluated and measured but not yet placed. The pointer leads into the
// template, which must outlive it.
struct PreparedObject {
  const ReportObject *object = nullptr;
  QString text;
  QStringList lines;
  bool single = false; // one line, kept in text
  int height = 0; // units, after stretching
};

struct PreparedBand {
  const Band *band = nullptr;
  int height = 0;
  QVector<PreparedObject> objects;
};

// Holds the state of one layout: the output, the evaluation context and the vertical position m_y.
// Use it for a single run, since run() moves the output out and does not reset the rest.
class Layouter {
public:
  Layouter(const ReportTemplate &tpl, const ReportData &data) : m_tpl(tpl), m_data(data) {
    m_ctx.data = &data;
    m_ctx.tpl = &tpl;
    m_ctx.isolateValues = true;
  }

  LaidReport run() {
    m_out.page = m_tpl.page;
    m_out.title = m_tpl.title;
    m_out.pageSize = QSize(toUnits(m_tpl.page.width), toUnits(m_tpl.page.height));
    // An empty template gives a report with its page size but no pages.
    if (m_tpl.isEmpty())
      return m_out;
    m_left = toUnits(m_tpl.page.left);
    m_top = toUnits(m_tpl.page.top);
    m_pageBottom = m_out.pageSize.height() - toUnits(m_tpl.page.bottom);

    const Band *title = visibleBand(BandType::ReportTitle);
    m_pageHeader = visibleBand(BandType::PageHeader);
    m_pageFooter = visibleBand(BandType::PageFooter);
    m_columnHeader = visibleBand(BandType::ColumnHeader);
    const Band *master = visibleBand(BandType::MasterData);
    const Band *footer = visibleBand(BandType::DataFooter);
    const Band *summary = visibleBand(BandType::Summary);
    m_footerHeight = m_pageFooter ? toUnits(m_pageFooter->height) : 0;

    startPage();
    if (title)
      place(title);

    const ReportDataset *dataset = master ? m_data.dataset(master->dataset) : nullptr;
    const int rows = dataset ? dataset->rowCount() : 0;
    if (m_columnHeader) {
      // The header never stands alone at the foot of a page.
      int needed = prepare(*m_columnHeader).height;
      // The first row is prepared here only for its height, and needs its row and line number set
      // because its text can decide that height. Without rows, the header is tested alone.
      if (rows > 0) {
        m_ctx.currentRow.insert(dataset->name(), 0);
        m_ctx.line = 1;
        needed += prepare(*master).height;
      }
      if (!fits(needed))
        newPage();
      place(m_columnHeader);
    }
    // Set only after the column header is placed. Set earlier, a page break inside place() would
    // print the header through newPage() and then a second time.
    m_inData = true;
    for (int row = 0; row < rows; ++row) {
      m_ctx.currentRow.insert(dataset->name(), row);
      m_ctx.line = row + 1;
      PreparedBand band = prepare(*master);
      int needed = band.height;
      // For example, with a row of 50 units, a footer of 80 and 100 left, the row would fit alone,
      // but 130 does not, so row and footer start the next page together.
      if (row == rows - 1) {
        // A kept-together footer or summary takes the last row along to its page.
        if (footer && footer->keepTogether)
          needed += prepare(*footer).height;
        if (summary && summary->keepTogether)
          needed += prepare(*summary).height;
      }
      if (!fits(needed)) {
        newPage();
        // The first preparation was made for the old page; the text and height are worked out
        // again with the new page number.
        band = prepare(*master);
      }
      put(band);
    }
    // Cleared before the footer and summary, so a page started for them does not repeat the column
    // header.
    m_inData = false;
    // With the entry gone, fields in the bands that follow read the dataset's first row, not its
    // last.
    if (dataset)
      m_ctx.currentRow.remove(dataset->name());
    m_ctx.line = 0;
    if (footer)
      place(footer);
    if (summary)
      place(summary);
    // The last page needs its footer before the count is filled in, as that footer may hold a page
    // count mark too.
    finishPage();
    resolveTotalPages();
    return std::move(m_out);
  }

private:
  const ReportTemplate &m_tpl;
  const ReportData &m_data;
  LaidReport m_out;
  EvalContext m_ctx;
  Measurer m_measure;
  const Band *m_pageHeader = nullptr;
  const Band *m_pageFooter = nullptr;
  const Band *m_columnHeader = nullptr;
  int m_left = 0, m_top = 0, m_pageBottom = 0, m_footerHeight = 0;
  int m_y = 0;
  int m_contentTop = 0; // below the page header (and the repeated column header)
  bool m_inData = false;
  // Maps a picture's cacheKey to its position in m_out.images.
  QHash<qint64, int> m_imageIndex;
  // Keyed by the object's address in the template, so the template must not change during a run.
  QHash<const ReportObject *, CompiledText> m_compiled;

  // Texts are split into parts once and evaluated on every band they print in.
  QString textOf(const ReportObject &o) {
    if (!o.text.contains(u'['))
      return o.text;
    auto it = m_compiled.find(&o);
    if (it == m_compiled.end())
      it = m_compiled.insert(&o, compileText(o.text));
    return evaluateCompiled(*it, o.format, m_ctx);
  }

  // The first visible band of the type is used; further ones of that type are ignored.
  const Band *visibleBand(BandType type) const {
    for (const Band &band : m_tpl.bands)
      if (band.type == type && band.visible)
        return &band;
    return nullptr;
  }

  // The lowest position content may reach, with the footer's height kept free on each page.
  int limit() const { return m_pageBottom - m_footerHeight; }
  // A band that does not fit goes to a new page, unless the page is still empty.
  bool fits(int height) const { return m_y + height <= limit() || m_y <= m_contentTop; }

  void startPage() {
    m_out.pages.append(LaidPage());
    // Set before the header is prepared, so that [Page#] in it shows the new page; numbering
    // starts at 1.
    m_ctx.page = m_out.pages.size();
    m_y = m_top;
    if (m_pageHeader)
      put(prepare(*m_pageHeader));
    m_contentTop = m_y;
  }

  void finishPage() {
    if (m_pageFooter) {
      PreparedBand band = prepare(*m_pageFooter);
      // The footer is placed from the bottom margin upwards, wherever the content ended. This
      // moves m_y, so nothing more may be put on the page afterwards.
      m_y = m_pageBottom - band.height;
      put(band);
    }
  }

  void newPage() {
    finishPage();
    startPage();
    if (m_inData && m_columnHeader) {
      put(prepare(*m_columnHeader));
      // The repeated column header counts as part of an empty page. A row too tall for the page is
      // therefore printed below it instead of being moved on again.
      m_contentTop = m_y;
    }
  }

  void place(const Band *band) {
    PreparedBand prepared = prepare(*band);
    if (!fits(prepared.height)) {
      newPage();
      prepared = prepare(*band);
    }
    put(prepared);
  }

  // Evaluates and measures a band without emitting anything or moving m_y, so it can also be
  // called just to learn a height. The result depends on m_ctx: page, line and current row must be
  // set first.
  PreparedBand prepare(const Band &band) {
    PreparedBand p;
    p.band = &band;
    p.height = toUnits(band.height);
    p.objects.reserve(band.objects.size());
    for (const ReportObject &o : band.objects) {
      if (!o.visible)
        continue;
      PreparedObject po;
      po.object = &o;
      po.height = toUnits(o.h);
      if (o.kind == ObjectKind::Text) {
        po.text = textOf(o);
        const FontStyle style = styleOf(o);
        const int pad = toUnits(o.padding);
        if (o.wordWrap)
          po.lines = m_measure.wrap(po.text, style, toUnits(o.w) - 2 * pad, o.rightToLeft);
        else if (po.text.contains(u'\n'))
          po.lines = po.text.split(u'\n');
        else if (!po.text.isEmpty())
          po.single = true;
        // Only wrapped texts make a band grow. Three lines of 40 units with a padding of 5 need
        // 130; at 10 units below the band's top they raise the band to at least 140.
        if (band.stretch && o.wordWrap) {
          const int needed = int(po.lines.size()) * m_measure.lineHeight(style) + 2 * pad;
          po.height = qMax(po.height, needed);
          p.height = qMax(p.height, toUnits(o.y) + po.height);
        }
      }
      p.objects.append(std::move(po));
    }
    // This needs the band's final height, hence the second pass. If a band of 100 has grown to
    // 140, a cell at 20 with height 80 reaches the old foot and becomes 120 high.
    if (band.stretch) {
      // Objects that reach the band's foot grow with it, so a table row stays even.
      const int base = toUnits(band.height);
      for (PreparedObject &po : p.objects)
        if (po.object->kind != ObjectKind::Line && toUnits(po.object->y + po.object->h) >= base)
          po.height = qMax(po.height, p.height - toUnits(po.object->y));
    }
    return p;
  }

  // Emits the objects in template order. It never starts a page itself, which keeps the reference
  // to the last page valid throughout; the caller must have checked the fit.
  void put(const PreparedBand &band) {
    LaidPage &page = m_out.pages.last();
    const int top = m_y;
    for (const PreparedObject &po : band.objects) {
      const ReportObject &o = *po.object;
      const QRect rect(m_left + toUnits(o.x), top + toUnits(o.y), toUnits(o.w), po.height);
      switch (o.kind) {
      case ObjectKind::Line: {
        Primitive line;
        line.kind = Primitive::Line;
        line.objectName = o.name;
        // Lines take their ends from the template, so a stretched band does not change their
        // length or slope.
        line.p1 = QPoint(m_left + toUnits(o.x), top + toUnits(o.y));
        line.p2 = QPoint(m_left + toUnits(o.x + o.w), top + toUnits(o.y + o.h));
        line.color = o.frameColor;
        line.lineWidth = qMax(1, toUnits(o.frameWidth));
        page.items.append(std::move(line));
        break;
      }
      case ObjectKind::Rect:
        // The order is fill, content, frame, so the frame is listed last and the fill does not
        // cover the content.
        emitFill(page, o, rect);
        emitFrame(page, o, rect, o.frameSides);
        break;
      case ObjectKind::Picture:
        emitFill(page, o, rect);
        emitPicture(page, o, rect);
        emitFrame(page, o, rect, o.frameSides);
        break;
      case ObjectKind::Text:
        emitFill(page, o, rect);
        emitText(page, o, po, rect);
        emitFrame(page, o, rect, o.frameSides);
        break;
      }
    }
    m_y = top + band.height;
  }

  void emitFill(LaidPage &page, const ReportObject &o, const QRect &rect) {
    // Without a visible colour no primitive is made.
    if (!o.fill.isValid() || o.fill.alpha() == 0)
      return;
    Primitive p;
    p.kind = Primitive::Fill;
    p.objectName = o.name;
    p.rect = rect;
    p.color = o.fill;
    page.items.append(std::move(p));
  }

  void emitFrame(LaidPage &page, const ReportObject &o, const QRect &rect, int sides) {
    if (sides == FrameNone)
      return;
    Primitive p;
    p.kind = Primitive::Frame;
    p.objectName = o.name;
    p.rect = rect;
    p.sides = sides;
    p.color = o.frameColor;
    p.lineWidth = qMax(1, toUnits(o.frameWidth));
    page.items.append(std::move(p));
  }

  void emitPicture(LaidPage &page, const ReportObject &o, const QRect &rect) {
    if (o.picture.isNull() || rect.width() <= 0 || rect.height() <= 0)
      return;
    QRect target = rect;
    if (o.keepAspect) {
      QSize size = o.picture.size();
      // Scales the picture to the largest size that fits: one of 200 by 100 in a square of 100
      // becomes 100 by 50, then is centred.
      size.scale(rect.size(), Qt::KeepAspectRatio);
      target = QRect(QPoint(0, 0), size);
      target.moveCenter(rect.center());
    }
    // Pictures sharing a cacheKey are stored once, so a logo in the header of 20 pages adds one
    // image and 20 primitives pointing to it.
    auto it = m_imageIndex.find(o.picture.cacheKey());
    if (it == m_imageIndex.end()) {
      it = m_imageIndex.insert(o.picture.cacheKey(), m_out.images.size());
      m_out.images.append(o.picture);
    }
    Primitive p;
    p.kind = Primitive::Image;
    p.objectName = o.name;
    p.rect = target;
    p.image = *it;
    page.items.append(std::move(p));
  }

  void emitText(LaidPage &page, const ReportObject &o, const PreparedObject &po, const QRect &rect) {
    if (po.text.isEmpty())
      return;
    const FontStyle style = styleOf(o);
    const int pad = toUnits(o.padding);
    const QRect inner = rect.adjusted(pad, pad, -pad, -pad);
    const int lineHeight = m_measure.lineHeight(style);
    const int total = (po.single ? 1 : int(po.lines.size())) * lineHeight;
    int y = inner.top();
    // With 100 units inside and 60 of text, the first line starts 20 down. Text taller than the
    // box gives a negative offset and sticks out evenly above and below.
    if (o.vAlign == VAlign::Center)
      y = inner.top() + (inner.height() - total) / 2;
    else if (o.vAlign == VAlign::Bottom)
      y = inner.bottom() + 1 - total;
    Primitive p;
    p.kind = Primitive::Text;
    p.objectName = o.name;
    p.rect = rect;
    p.text = po.text;
    p.font = style;
    p.color = o.color;
    p.hAlign = o.hAlign;
    p.rightToLeft = o.rightToLeft;
    if (po.single) {
      // A single line keeps its text in p.text and leaves p.lines empty.
      p.singleLine = QRect(inner.left(), y, inner.width(), lineHeight);
      page.items.append(std::move(p));
      return;
    }
    p.lines.reserve(po.lines.size());
    for (const QString &line : po.lines) {
      p.lines.append(TextLine{line, QRect(inner.left(), y, inner.width(), lineHeight)});
      y += lineHeight;
    }
    page.items.append(std::move(p));
  }

  // Replaces the marks in the whole text and in its separate lines, which hold their own copies.
  // Lines are not broken again: the count goes in where the mark was measured.
  void resolveTotalPages() {
    const QString total = QString::number(m_out.pages.size());
    for (LaidPage &page : m_out.pages)
      for (Primitive &p : page.items) {
        if (p.kind != Primitive::Text || !p.text.contains(kTotalPagesMark))
          continue;
        p.text.replace(kTotalPagesMark, total);
        for (TextLine &line : p.lines)
          line.text.replace(kTotalPagesMark, total);
      }
  }
};

} // namespace

QFont fontFor(const FontStyle &style) {
  QFont font(style.family);
  // Vazirmatn follows as the fallback for a missing family or for characters the first one lacks.
  font.setFamilies({style.family, QStringLiteral("Vazirmatn")});
  font.setPixelSize(qMax(1, style.pixelSize));
  font.setBold(style.bold);
  font.setItalic(style.italic);
  // Hinting would fit glyphs to a pixel grid, and text widths would then no longer scale evenly
  // between devices.
  font.setHintingPreference(QFont::PreferNoHinting);
  return font;
}

// Pages count from 0 here, unlike [Page#], and a negative page searches them all. The pointers
// lead into this report and last only while its pages are unchanged.
QVector<const Primitive *> LaidReport::textsOf(const QString &objectName, int page) const {
  QVector<const Primitive *> found;
  for (int i = 0; i < pages.size(); ++i) {
    if (page >= 0 && i != page)
      continue;
    for (const Primitive &p : pages.at(i).items)
      if (p.kind == Primitive::Text && p.objectName == objectName)
        found.append(&p);
  }
  return found;
}

// A page number out of range, counted from 0, gives an empty list.
QStringList LaidReport::pageTexts(int page) const {
  QStringList texts;
  if (page < 0 || page >= pages.size())
    return texts;
  for (const Primitive &p : pages.at(page).items)
    if (p.kind == Primitive::Text)
      texts << p.text;
  return texts;
}

// Template and data are held by reference during the run, so neither may change until it returns.
LaidReport layoutReport(const ReportTemplate &tpl, const ReportData &data) {
  return Layouter(tpl, data).run();
}

} // namespace Report
