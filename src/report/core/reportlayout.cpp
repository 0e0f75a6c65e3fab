/*
 * Turns a band template and its data into pages of positioned fills, frames, pictures and texts,
 * all in whole layout units. A document first runs the layouter without a page to record the
 * checkpoint where each page starts, then runs it again from a checkpoint to draw the pages asked
 * for. Both runs prepare bands the same way, so their breaks agree. Text is evaluated, put in its
 * printed form, then measured, wrapped or shrunk before its band is placed. The total page count
 * is written in last, and a band with too much text ends the whole document with an error.
 */
#include "report/core/reportlayout.h"

#include "report/core/reportexpr.h"

#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QHash>
#include <QTextLayout>
#include <QTextOption>
#include <cmath>
#include <limits>
#include <optional>

namespace Report {

namespace {

// A point is 1/72 inch and an inch 25.4 mm, so 12 points come to about 4.23 mm.
constexpr double kMmPerPoint = 25.4 / 72.0;

FontStyle styleOf(const ReportObject &o) {
  FontStyle s;
  s.family = o.fontFamily.isEmpty() ? QStringLiteral("Vazirmatn") : o.fontFamily;
  // The pixel size is in layout units, not screen pixels, so measured text widths compare directly
  // with cell widths from toUnits.
  s.pixelSize = qMax(1, int(std::lround(o.fontSize * kMmPerPoint * kUnitsPerMm)));
  s.bold = o.bold;
  s.italic = o.italic;
  return s;
}

// Measures and wraps text, keeping one cached entry per font style. The references it hands out
// point into a vector that may move when a new style is added, so don't hold one across a call
// with another style.
class Measurer {
public:
  // A report uses a handful of fonts: a short list beats hashing a key per text.
  const QFont &font(const FontStyle &style) { return entry(style).font; }
  int lineHeight(const FontStyle &style) { return entry(style).lineHeight; }
  double advance(const QString &text, const FontStyle &style) { return entry(style).metrics.horizontalAdvance(text); }
  // Whether the text surely fits the width, without shaping it: the letters'
  // own widths with a margin (joined letters are no wider than standing alone).
  bool surelyFits(const QString &text, const FontStyle &style, double width) {
    Entry &e = entry(style);
    double sum = 0;
    for (QChar c : text) {
      // Control characters, directional isolates and joiners take no width of their own and are
      // left out of the sum.
      const ushort u = c.unicode();
      if (u < 0x20 || (u >= 0x2066 && u <= 0x2069) || u == 0x200C || u == 0x200D)
        continue;
      auto it = e.charWidths.constFind(u);
      if (it == e.charWidths.constEnd())
        it = e.charWidths.insert(u, e.metrics.horizontalAdvance(c));
      // With a width of 100, a sum of 86 passes (98.9) and 87 fails (100.05). False means only
      // that the caller has to measure the shaped text.
      sum += *it;
      if (sum * 1.15 > width)
        return false;
    }
    return true;
  }

  // The text broken into lines no wider than width (explicit line breaks kept).
  QStringList wrap(const QString &text, const FontStyle &style, int width, bool rtl, int maxLines) {
    QStringList lines;
    // Empty parts are kept, so "a\n\nb" gives three lines with a blank one in the middle.
    const QStringList paragraphs = text.split(u'\n');
    QTextOption option;
    // A word longer than the line is broken inside, so a long code without spaces still stays
    // within its cell.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
    for (const QString &paragraph : paragraphs) {
      if (paragraph.isEmpty()) {
        lines << QString();
        continue;
      }
      QTextLayout layout(paragraph, font(style));
      layout.setTextOption(option);
      layout.beginLayout();
      for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // Padding can use up the whole cell and leave a zero or negative width, hence the minimum
        // of 1.
        line.setLineWidth(qMax(1, width));
        QString part = paragraph.mid(line.textStart(), line.textLength());
        // The space at which a line breaks belongs to that line's length; it is dropped so that it
        // does not count as text when the line is aligned.
        while (part.endsWith(u' '))
          part.chop(1);
        lines << part;
        if (lines.size() > maxLines)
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
    // QFontMetricsF has no default constructor; this placeholder lets an Entry be made before its
    // real font is known.
    QFontMetricsF metrics{QFont()};
    int lineHeight = 0;
    QHash<ushort, double> charWidths;
  };
  QVector<Entry> m_entries;
  // Index of the entry used last, -1 before the first. An index stays right when the vector grows,
  // where a pointer would not.
  int m_last = -1;

  // Tries the last entry, then searches the list, then appends. Neighbouring cells mostly share a
  // style, so the first test usually ends the search.
  Entry &entry(const FontStyle &style) {
    if (m_last >= 0 && m_entries.at(m_last).style == style)
      return m_entries[m_last];
    for (int i = 0; i < m_entries.size(); ++i)
      if (m_entries.at(i).style == style) {
        m_last = i;
        return m_entries[i];
      }
    Entry e;
    e.style = style;
    e.font = fontFor(style);
    e.metrics = QFontMetricsF(e.font);
    // The face's own line spacing is loose for Persian; lines of a wrapped text
    // sit at 1.45 of the font size, which still keeps marks above and below apart.
    e.lineHeight = int(std::ceil(qMin(e.metrics.height(), style.pixelSize * 1.45)));
    m_entries.append(e);
    m_last = m_entries.size() - 1;
    return m_entries.last();
  }
};

// A visible object evaluated and measured but not yet emitted. A text is in one of three states:
// text empty, single set, or lines filled. The pointer refers into the template, which has to
// outlive it.
struct PreparedObject {
  const ReportObject *object = nullptr;
  QString text;
  QStringList lines;
  bool single = false; // one line, kept in text
  FontStyle style;     // the object's font, smaller when a long amount was shrunk to fit
  int top = 0;         // units within the band, after the rows above grew
  int height = 0;      // units, after growing
};

// The result holds for the row and page number that were current in prepare(); after a change of
// either the band has to be prepared again.
struct PreparedBand {
  const Band *band = nullptr;
  int height = 0;
  QVector<PreparedObject> objects;
};

// Where the layout stands between two pages: enough to lay out any page again.
enum class Stage { Title, ColumnHeader, Rows, Footer, Summary, Done };
// The row counts only in the Rows stage, where it is the zero-based row to print next: {Rows, 40}
// starts a page with the 41st row.
struct Checkpoint {
  Stage stage = Stage::Title;
  int row = 0;
};

// Thrown by prepare() when a band holds too much text. Both callers of layPage() catch it and turn
// it into the document's error.
struct Refused {};

// Smallest share of its font a text that does not fit may shrink to before it wraps.
constexpr double kMinShrink = 0.55;

// Places bands from top to bottom, one page per layPage() call. What a page holds depends on the
// checkpoint and page number passed in, not on the page laid before, so pages can be laid again in
// any order. It keeps references to the template, data and image lists, which have to stay alive
// and in place.
class Layouter {
public:
  Layouter(const ReportTemplate &tpl, const ReportData &data, const LayoutLimits &limits, QVector<QImage> *images,
           QHash<const ReportObject *, int> *imageIndex)
      : m_tpl(tpl), m_data(data), m_limits(limits), m_images(images), m_imageIndex(imageIndex) {
    m_ctx.data = &data;
    m_ctx.tpl = &tpl;
    m_ctx.isolateValues = true;
    m_left = toUnits(tpl.page.left);
    m_top = toUnits(tpl.page.top);
    m_pageSize = QSize(toUnits(tpl.page.width), toUnits(tpl.page.height));
    // A roll has no bottom edge. Half of int's range acts as endless and leaves room to add a
    // band's height without overflow.
    m_pageBottom = tpl.page.roll ? std::numeric_limits<int>::max() / 2 : m_pageSize.height() - toUnits(tpl.page.bottom);
    m_title = visibleBand(BandType::ReportTitle);
    m_pageHeader = visibleBand(BandType::PageHeader);
    m_pageFooter = visibleBand(BandType::PageFooter);
    m_columnHeader = visibleBand(BandType::ColumnHeader);
    m_master = visibleBand(BandType::MasterData);
    m_footer = visibleBand(BandType::DataFooter);
    m_summary = visibleBand(BandType::Summary);
    m_dataset = m_master ? data.dataset(m_master->dataset) : nullptr;
    // Without a master band or its dataset there are no rows, and the Rows stage passes straight
    // on to the footer.
    m_rows = m_dataset ? m_dataset->rowCount() : 0;
    // On a sheet limit() holds this height back from the content. A roll reserves nothing because
    // its footer is put after the content.
    m_footerHeight = m_pageFooter && !tpl.page.roll ? toUnits(m_pageFooter->height) : 0;
  }

  // Lays out the page that starts at `at` and moves `at` to the next one; false
  // when this was the last page. With no page given, only the breaks are found.
  bool layPage(Checkpoint &at, int pageNumber, LaidPage *page, int *pageHeight) {
    m_page = page;
    m_ctx.page = pageNumber;
    m_y = m_top;
    // The page header is evaluated with the row that starts the page as its current row, so its
    // fields can follow the data from page to page.
    if (at.stage == Stage::Rows && at.row < m_rows)
      setRow(at.row);
    else
      clearRow();
    if (m_pageHeader)
      put(prepare(*m_pageHeader));
    // The header is repeated only on pages that start among the rows. A page that starts at the
    // ColumnHeader stage gets it from that stage below, and would otherwise have it twice.
    if (at.stage == Stage::Rows && m_columnHeader)
      put(prepare(*m_columnHeader));
    // While m_y is still here, fits() accepts a band of any height. Without this a band taller
    // than the page would move to a new page forever.
    m_contentTop = m_y;
    bool more = true;
    // A stage or row moves on only after its band was put. An early return therefore leaves `at`
    // on the band that did not fit, which opens the next page's content.
    while (more) {
      switch (at.stage) {
      case Stage::Title:
        if (m_title && !place(*m_title))
          return finish(pageHeight, true);
        at.stage = Stage::ColumnHeader;
        break;
      case Stage::ColumnHeader: {
        if (m_columnHeader) {
          // The header never stands alone at the foot of a page.
          PreparedBand header = prepare(*m_columnHeader);
          int needed = header.height;
          if (m_rows > 0) {
            // The first row is measured with its own data because its text may make it grow. The
            // header is already prepared, so its fields are not affected by this row.
            setRow(0);
            needed += prepare(*m_master).height;
          }
          if (!fits(needed))
            return finish(pageHeight, true);
          put(header);
        }
        at.stage = Stage::Rows;
        at.row = 0;
        break;
      }
      case Stage::Rows: {
        if (at.row >= m_rows) {
          // Footer and summary are evaluated without a current row, otherwise their fields would
          // show the last row printed.
          clearRow();
          at.stage = Stage::Footer;
          break;
        }
        setRow(at.row);
        PreparedBand band = prepare(*m_master);
        int needed = band.height;
        // With a row of 60 units, a footer of 80 and a summary of 120, both kept together, the
        // last row needs 260 free units. Only the row is put here; the other two follow in their
        // own stages.
        if (at.row == m_rows - 1) {
          // A kept-together footer or summary takes the last row along to its page.
          clearRow();
          if (m_footer && m_footer->keepTogether)
            needed += prepare(*m_footer).height;
          if (m_summary && m_summary->keepTogether)
            needed += prepare(*m_summary).height;
          // If the page breaks here, finish() evaluates the page footer next, so the last row is
          // made current again as for any other row.
          setRow(at.row);
        }
        if (!fits(needed))
          return finish(pageHeight, true);
        put(band);
        ++at.row;
        break;
      }
      case Stage::Footer:
        if (m_footer && !place(*m_footer))
          return finish(pageHeight, true);
        at.stage = Stage::Summary;
        break;
      case Stage::Summary:
        if (m_summary && !place(*m_summary))
          return finish(pageHeight, true);
        at.stage = Stage::Done;
        break;
      case Stage::Done:
        more = false;
        break;
      }
    }
    return finish(pageHeight, false);
  }

  QSize pageSize() const { return m_pageSize; }

private:
  const ReportTemplate &m_tpl;
  const ReportData &m_data;
  const LayoutLimits m_limits;
  QVector<QImage> *m_images;
  QHash<const ReportObject *, int> *m_imageIndex;
  EvalContext m_ctx;
  Measurer m_measure;
  const Band *m_title = nullptr, *m_pageHeader = nullptr, *m_pageFooter = nullptr, *m_columnHeader = nullptr;
  const Band *m_master = nullptr, *m_footer = nullptr, *m_summary = nullptr;
  const ReportDataset *m_dataset = nullptr;
  int m_rows = 0;
  QSize m_pageSize;
  int m_left = 0, m_top = 0, m_pageBottom = 0, m_footerHeight = 0;
  int m_y = 0;
  int m_contentTop = 0; // below the page header (and the repeated column header)
  LaidPage *m_page = nullptr;
  // Keyed by the object's address in the template, so the template must not change while the
  // layouter lives.
  QHash<const ReportObject *, CompiledText> m_compiled;

  // Needs a dataset; callers make sure of it by checking first that there is a row. The printed
  // line number starts at 1.
  void setRow(int row) {
    m_ctx.currentRow.insert(m_dataset->name(), row);
    m_ctx.line = row + 1;
  }
  void clearRow() {
    if (m_dataset)
      m_ctx.currentRow.remove(m_dataset->name());
    m_ctx.line = 0;
  }

  const CompiledText &compiled(const ReportObject &o) {
    auto it = m_compiled.find(&o);
    if (it == m_compiled.end())
      it = m_compiled.insert(&o, compileText(o.text));
    return *it;
  }

  // Takes the first visible band of the type; further bands of the same type are not laid out.
  const Band *visibleBand(BandType type) const {
    for (const Band &band : m_tpl.bands)
      if (band.type == type && band.visible)
        return &band;
    return nullptr;
  }

  int limit() const { return m_pageBottom - m_footerHeight; }
  // A band that does not fit goes to a new page, unless the page is still empty.
  bool fits(int height) const { return m_y + height <= limit() || m_y <= m_contentTop; }

  // On false nothing was put and m_y has not moved, so the caller can end the page and try the
  // same band on the next one.
  bool place(const Band &band) {
    PreparedBand prepared = prepare(band);
    if (!fits(prepared.height))
      return false;
    put(prepared);
    return true;
  }

  bool finish(int *pageHeight, bool more) {
    if (m_pageFooter) {
      PreparedBand band = prepare(*m_pageFooter);
      // On a roll the footer follows the content; on a sheet it sits on the bottom margin.
      m_y = m_tpl.page.roll ? m_y : m_pageSize.height() - toUnits(m_tpl.page.bottom) - band.height;
      put(band);
    }
    // A roll is as long as its content, footer and bottom margin, but never shorter than the
    // template's page height.
    if (pageHeight)
      *pageHeight = m_tpl.page.roll ? qMax(m_pageSize.height(), m_y + toUnits(m_tpl.page.bottom)) : m_pageSize.height();
    return more;
  }

  // Evaluates and measures a band in the current context without moving m_y, so it also serves
  // just to learn a height. Rows of cells grow to hold their wrapped text, and what lies below
  // them shifts down.
  PreparedBand prepare(const Band &band) {
    PreparedBand p;
    p.band = &band;
    p.height = toUnits(band.height);
    p.objects.reserve(band.objects.size());
    int work = 0;
    // Growth of each row of cells, a row being the objects of one top and height.
    QVector<QPair<QPair<int, int>, int>> rowGrowth;
    auto grow = [&](int top, int height, int by) {
      for (auto &r : rowGrowth)
        if (r.first.first == top && r.first.second == height) {
          // Cells side by side share one growth, the largest: if one needs 20 units more and
          // another 50, the row grows by 50.
          r.second = qMax(r.second, by);
          return;
        }
      rowGrowth.append({{top, height}, by});
    };
    for (const ReportObject &o : band.objects) {
      if (!o.visible)
        continue;
      PreparedObject po;
      po.object = &o;
      po.top = toUnits(o.y);
      po.height = toUnits(o.h);
      if (o.kind == ObjectKind::Text) {
        bool holdsData = false;
        if (o.text.contains(u'[')) {
          const CompiledText &c = compiled(o);
          holdsData = c.holdsData;
          po.text = evaluateCompiled(c, o.format, m_ctx);
          // A line whose field is empty ("[Name]\n[Details]" without details) adds no room.
          while (holdsData && po.text.endsWith(u'\n'))
            po.text.chop(1);
        } else {
          po.text = o.text;
        }
        // This comes before measuring, so widths are those of the digits and letters really
        // printed.
        po.text = printedForm(std::move(po.text), m_tpl.digits);
        po.style = styleOf(o);
        const int pad = toUnits(o.padding);
        const int width = toUnits(o.w) - 2 * pad;
        // Stored data is never cut: it wraps inside its cell (the row grows), and an
        // amount or a one-line label too wide for its cell is set smaller instead.
        const bool mayWrap = o.wordWrap || (holdsData && o.format.isEmpty());
        if (!po.text.isEmpty()) {
          // The sum runs over the whole band and is checked before the text is shaped, which is
          // the costly step.
          work += po.text.size();
          if (work > m_limits.maxBandText)
            throw Refused();
        }
        if (po.text.isEmpty()) {
        } else if (o.wordWrap || po.text.contains(u'\n')) {
          po.lines = mayWrap ? m_measure.wrap(po.text, po.style, width, o.rightToLeft, m_limits.maxTextLines)
                             : po.text.split(u'\n');
        } else {
          // Zero stands for "surely fits" and spares the shaping of most short texts.
          const double advance = m_measure.surelyFits(po.text, po.style, width) ? 0 : m_measure.advance(po.text, po.style);
          if (advance <= width) {
            po.single = true;
          } else if (!mayWrap) {
            // An amount (or a label) keeps to one line in a smaller size; an amount
            // too long even for that breaks rather than lose a digit.
            const int shrunk = int(po.style.pixelSize * width / advance);
            // At size 40 with a text 120 wide, a cell of 90 gives size 30, above the limit of 22,
            // and the text is shrunk. A cell of 60 would give 20, so the text wraps at its full
            // size instead.
            if (shrunk >= po.style.pixelSize * kMinShrink) {
              po.style.pixelSize = qMax(1, shrunk);
              // Rounding of glyph advances: step down until it really fits.
              while (po.style.pixelSize > 1 && m_measure.advance(po.text, po.style) > width)
                --po.style.pixelSize;
              po.single = true;
            }
          }
          if (!po.single)
            po.lines = m_measure.wrap(po.text, po.style, width, o.rightToLeft, m_limits.maxTextLines);
        }
        if (!po.lines.isEmpty()) {
          // Three lines of 20 units with a padding of 5 need 70, so a cell 50 high asks its row to
          // grow by 20.
          const int needed = int(po.lines.size()) * m_measure.lineHeight(po.style) + 2 * pad;
          if (needed > po.height)
            grow(po.top, po.height, needed - po.height);
        }
      }
      p.objects.append(std::move(po));
    }
    if (!rowGrowth.isEmpty()) {
      // Whatever lies below a row that grew moves down by its growth; whatever
      // spans it (its own cells, a frame around a block) grows with it.
      auto below = [&](int y) {
        // Adds up the growth of the rows that end at or above y, in positions from before any
        // growth. The one unit of slack counts edges that meet but were rounded apart.
        int shift = 0;
        for (const auto &r : rowGrowth)
          if (r.first.first + r.first.second <= y + 1)
            shift += r.second;
        return shift;
      };
      // Say a row at 0 to 50 grows by 20. Its cells become 70 high, an object at 50 to 100 moves
      // to 70 and keeps its height, and a frame at 0 to 100 becomes 120 high.
      for (PreparedObject &po : p.objects) {
        const int bottom = po.top + po.height;
        const int top = po.top + below(po.top);
        po.height = bottom + below(bottom) - top;
        po.top = top;
      }
      p.height += below(p.height);
    }
    return p;
  }

  void put(const PreparedBand &band) {
    const int top = m_y;
    // The position moves on before the early return below, so counting and drawing pass through
    // the same positions and break at the same bands.
    m_y = top + band.height;
    if (!m_page)
      return; // counting pages only
    LaidPage &page = *m_page;
    for (const PreparedObject &po : band.objects) {
      const ReportObject &o = *po.object;
      const QRect rect(m_left + toUnits(o.x), top + po.top, toUnits(o.w), po.height);
      switch (o.kind) {
      case ObjectKind::Line: {
        Primitive line;
        line.kind = Primitive::Line;
        line.objectName = o.name;
        line.p1 = QPoint(m_left + toUnits(o.x), top + po.top);
        // The line runs from the top left to the bottom right corner of its box: no height makes
        // it horizontal, no width vertical. It gets longer when a row it spans grows.
        line.p2 = QPoint(m_left + toUnits(o.x + o.w), top + po.top + po.height);
        line.color = o.frameColor;
        line.lineWidth = qMax(1, toUnits(o.frameWidth));
        page.items.append(std::move(line));
        break;
      }
      case ObjectKind::Rect:
        emitFill(page, o, rect);
        emitFrame(page, o, rect, o.frameSides);
        break;
      case ObjectKind::Picture:
        emitFill(page, o, rect);
        emitPicture(page, o, rect);
        emitFrame(page, o, rect, o.frameSides);
        break;
      case ObjectKind::Text:
        // Fill, content and frame are appended in this order, so painting the list from its start
        // leaves the text above its background.
        emitFill(page, o, rect);
        emitText(page, o, po, rect);
        emitFrame(page, o, rect, o.frameSides);
        break;
      }
    }
  }

  void emitFill(LaidPage &page, const ReportObject &o, const QRect &rect) {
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
      // A 200 by 100 picture in a 100 by 100 box becomes 100 by 50, centred in the box.
      QSize size = o.picture.size();
      size.scale(rect.size(), Qt::KeepAspectRatio);
      target = QRect(QPoint(0, 0), size);
      target.moveCenter(rect.center());
    }
    // A picture is stored once per object, however many pages or rows show it. Primitives hold its
    // index, which stays right because the list is only appended to.
    auto it = m_imageIndex->find(&o);
    if (it == m_imageIndex->end()) {
      it = m_imageIndex->insert(&o, m_images->size());
      m_images->append(o.picture);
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
    const int pad = toUnits(o.padding);
    const QRect inner = rect.adjusted(pad, pad, -pad, -pad);
    const int lineHeight = m_measure.lineHeight(po.style);
    // With 100 units inside the padding and two lines of 20, centred text starts 30 down and
    // bottom text 60 down. QRect::bottom() is the last unit inside the rectangle, hence the + 1
    // below.
    const int total = (po.single ? 1 : int(po.lines.size())) * lineHeight;
    int y = inner.top();
    if (o.vAlign == VAlign::Center)
      y = inner.top() + (inner.height() - total) / 2;
    else if (o.vAlign == VAlign::Bottom)
      y = inner.bottom() + 1 - total;
    Primitive p;
    p.kind = Primitive::Text;
    p.objectName = o.name;
    p.rect = rect;
    // The whole text is kept even when lines are filled; textsOf(), pageTexts() and the search for
    // the page count mark read it.
    p.text = po.text;
    p.font = po.style;
    p.color = o.color;
    p.hAlign = o.hAlign;
    p.rightToLeft = o.rightToLeft;
    if (po.single) {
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
};

// The layouter leaves totalPages at -1, so counting and drawing measure the same text with the
// mark in it. The number goes in only after the page is laid out, without breaking lines again.
void resolveTotalPages(LaidPage &page, const QString &total) {
  for (Primitive &p : page.items) {
    if (p.kind != Primitive::Text || !p.text.contains(kTotalPagesMark))
      continue;
    p.text.replace(kTotalPagesMark, total);
    for (TextLine &line : p.lines)
      line.text.replace(kTotalPagesMark, total);
  }
}

} // namespace

QFont fontFor(const FontStyle &style) {
  QFont font(style.family);
  font.setFamilies({style.family, QStringLiteral("Vazirmatn")});
  font.setPixelSize(qMax(1, style.pixelSize));
  font.setBold(style.bold);
  font.setItalic(style.italic);
  // Unhinted glyph widths grow evenly with the size, which suits a layout measured in its own
  // units and drawn at other scales.
  font.setHintingPreference(QFont::PreferNoHinting);
  return font;
}

// A negative page searches all pages. The pointers refer into this report's own pages and end with
// them.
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

QStringList LaidReport::pageTexts(int page) const {
  QStringList texts;
  if (page < 0 || page >= pages.size())
    return texts;
  for (const Primitive &p : pages.at(page).items)
    if (p.kind == Primitive::Text)
      texts << p.text;
  return texts;
}

QString heavyTemplateMessage() {
  return QStringLiteral("این قالب برای چاپ بیش از اندازه سنگین است (متن‌های بسیار بلند در یک باند) و چاپ نمی‌شود. "
                        "قالب را در طراحی سبک‌تر کنید.");
}

// Western, Persian and Arabic-Indic digits all become the chosen style: for Persian, both '5' and
// U+0665 become U+06F5. One character replaces one, so the length stays the same.
QString printedForm(QString text, DigitStyle digits) {
  const ushort zero = digits == DigitStyle::Persian ? 0x06F0 : u'0';
  for (QChar &c : text) {
    const ushort u = c.unicode();
    if (u == 0x064A)
      c = QChar(0x06CC); // Arabic yeh: Persian yeh
    else if (u == 0x0643)
      c = QChar(0x06A9); // Arabic kaf: keheh
    else if (u >= u'0' && u <= u'9')
      c = QChar(ushort(zero + (u - u'0')));
    else if (u >= 0x06F0 && u <= 0x06F9)
      c = QChar(ushort(zero + (u - 0x06F0)));
    else if (u >= 0x0660 && u <= 0x0669)
      c = QChar(ushort(zero + (u - 0x0660)));
  }
  return text;
}

// Works in one of two ways: with a layouter that counts and draws pages on demand, or with laid,
// whose finished pages are handed out as they are. With neither, the document has no pages.
struct ReportDocument::Private {
  std::shared_ptr<const ReportTemplate> tpl;
  std::shared_ptr<const ReportData> data;
  LayoutLimits limits;
  QVector<QImage> images;
  QHash<const ReportObject *, int> imageIndex;
  // Holds references to the template and data and pointers to images and imageIndex above. It is
  // declared after them so that it is destroyed first.
  std::unique_ptr<Layouter> layouter;
  QVector<Checkpoint> starts; // where each counted page starts
  Checkpoint next;            // where the page after the counted ones starts
  bool counted = false;
  QString error;
  std::optional<LaidReport> laid; // a document of pages laid out before

  // Needs tpl, data and limits to be set already. A missing or empty template, or missing data,
  // gives a finished document of zero pages and no layouter.
  void init() {
    if (!tpl || !data || tpl->isEmpty()) {
      counted = true;
      return;
    }
    layouter = std::make_unique<Layouter>(*tpl, *data, limits, &images, &imageIndex);
  }

  void refuse() {
    error = heavyTemplateMessage();
    // Pages counted before the heavy band was met are dropped too: a refused document has an error
    // and no pages.
    starts.clear();
    counted = true;
  }

  // One more page break; false at the end.
  bool countOne() {
    if (counted)
      return false;
    // layPage() moves next on, so the start is saved first. It is recorded only after the page
    // went through, and the last page is recorded too although the result is then false.
    const Checkpoint at = next;
    try {
      const bool more = layouter->layPage(next, starts.size() + 1, nullptr, nullptr);
      starts.append(at);
      if (!more)
        counted = true;
      return more;
    } catch (const Refused &) {
      refuse();
      return false;
    }
  }
};

ReportDocument::ReportDocument() : d(std::make_shared<Private>()) { d->counted = true; }

ReportDocument::ReportDocument(LaidReport laid) : d(std::make_shared<Private>()) {
  d->counted = true;
  d->error = laid.error;
  // Only the number of entries matters here; the checkpoints themselves are not used for a
  // document that was already laid out.
  d->starts.resize(laid.pages.size());
  d->laid = std::move(laid);
}

ReportDocument::ReportDocument(ReportTemplate tpl, ReportData data, const LayoutLimits &limits)
    : ReportDocument(std::make_shared<const ReportTemplate>(std::move(tpl)),
                     std::make_shared<const ReportData>(std::move(data)), limits) {}

ReportDocument::ReportDocument(std::shared_ptr<const ReportTemplate> tpl, std::shared_ptr<const ReportData> data,
                               const LayoutLimits &limits)
    : d(std::make_shared<Private>()) {
  d->tpl = std::move(tpl);
  d->data = std::move(data);
  d->limits = limits;
  d->init();
}

QString ReportDocument::title() const { return d->laid ? d->laid->title : d->tpl ? d->tpl->title : QString(); }
PageSetup ReportDocument::page() const { return d->laid ? d->laid->page : d->tpl ? d->tpl->page : PageSetup(); }
QString ReportDocument::error() const { return d->error; }
// Grows while pages are being counted and is the final number only once counted() is true.
int ReportDocument::countedPages() const { return d->starts.size(); }
bool ReportDocument::counted() const { return d->counted; }

// Counts at most one page, so asking is cheap even for a long report.
bool ReportDocument::isEmpty() {
  if (d->starts.isEmpty())
    d->countOne();
  return d->starts.isEmpty();
}

bool ReportDocument::countPages(int milliseconds) {
  QElapsedTimer timer;
  timer.start();
  // The time is checked after a page, so every call on an unfinished document makes progress, even
  // with 0 milliseconds. A negative limit counts to the end.
  while (d->countOne())
    if (milliseconds >= 0 && timer.elapsed() >= milliseconds)
      break;
  return d->counted;
}

int ReportDocument::pageCount() {
  countPages(-1);
  return d->starts.size();
}

LaidReport ReportDocument::pages(int first, int count) {
  LaidReport out;
  if (d->laid) {
    out = *d->laid;
    out.pages = out.pages.mid(qMax(0, first), count);
    return out;
  }
  if (d->tpl) {
    out.page = d->tpl->page;
    out.title = d->tpl->title;
    out.pageSize = QSize(toUnits(out.page.width), toUnits(out.page.height));
  }
  // Counts no further than the pages asked for, so the first pages of a long report can be shown
  // early.
  while (!d->counted && d->starts.size() < first + count)
    d->countOne();
  out.error = d->error;
  if (first < 0 || !d->tpl || !d->layouter)
    return out;
  // Until the end is known, [TotalPages#] prints as "…"; pages fetched after counting has finished
  // carry the number.
  const QString total = d->counted ? printedForm(QString::number(d->starts.size()), d->tpl->digits)
                                   : QStringLiteral("…");
  for (int i = first; i < qMin(first + count, int(d->starts.size())); ++i) {
    // A copy, because layPage() moves the checkpoint on and the recorded start is needed again for
    // the next request.
    Checkpoint at = d->starts.at(i);
    LaidPage page;
    int height = 0;
    try {
      d->layouter->layPage(at, i + 1, &page, &height);
    } catch (const Refused &) {
      d->refuse();
      out.error = d->error;
      out.pages.clear();
      return out;
    }
    resolveTotalPages(page, total);
    // One size serves the whole report, so on a roll it takes the height of the longest page
    // returned.
    out.pageSize.setHeight(qMax(out.pageSize.height(), height));
    out.pages.append(std::move(page));
  }
  // The full list goes along, with pictures met in earlier calls, because the primitives' indexes
  // count from its start.
  out.images = d->images;
  return out;
}

LaidReport layoutReport(const ReportTemplate &tpl, const ReportData &data, const LayoutLimits &limits) {
  // The caller keeps both alive for the call: no copy of a long dataset is made.
  ReportDocument document(std::shared_ptr<const ReportTemplate>(&tpl, [](const ReportTemplate *) {}),
                          std::shared_ptr<const ReportData>(&data, [](const ReportData *) {}), limits);
  // Counting comes first, so the pages carry the real total. A refused report counts zero pages
  // and comes back with its error alone.
  return document.pages(0, document.pageCount());
}

} // namespace Report
