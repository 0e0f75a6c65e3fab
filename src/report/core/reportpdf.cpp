// Our own PDF writer for laid-out pages. Glyphs come from the same shaping the
// screen uses and are drawn as shapes; over them lies the text itself, invisible,
// each character in the font's plain glyph for it at the place it is printed. So
// copying or extracting gives back the printed words even where the font draws a
// letter with contextual glyphs that no character maps to. The font is embedded
// whole for that text layer; pages are written one by one as they are laid out.
#include "report/core/reportpdf.h"

#include "report/core/reportpaint.h"

#include <QBuffer>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QHash>
#include <QMap>
#include <QPainterPath>
#include <QRawFont>
#include <QSaveFile>
#include <QTextLayout>
#include <QtEndian>
#include <algorithm>

namespace Report {

namespace {

// Layout units to PDF points: 2540 units make 72 points, so a page 21000 units wide is about
// 595.276 points.
constexpr double kPtPerUnit = 72.0 / (25.4 * kUnitsPerMm);

// PDF numbers have no exponent form, hence the fixed notation with three decimals. Trailing zeros
// go, then a bare point: 12.500 gives 12.5 and 100.000 gives 100. The first test also keeps a tiny
// negative value from printing as -0.
QByteArray num(double v) {
  if (std::fabs(v) < 0.0005)
    return "0";
  QByteArray s = QByteArray::number(v, 'f', 3);
  while (s.endsWith('0'))
    s.chop(1);
  if (s.endsWith('.'))
    s.chop(1);
  return s;
}

// A PDF text string in UTF-16BE, opened by its byte order mark. Adding 0x10000 forces five hex
// digits, of which the last four keep the leading zeros: U+0041 becomes 10041, then 0041.
QByteArray hex16(const QString &text) {
  QByteArray out = "<FEFF";
  for (QChar c : text)
    out += QByteArray::number(c.unicode() + 0x10000, 16).right(4).toUpper();
  return out + '>';
}

QByteArray deflate(const QByteArray &data) {
  // qCompress puts the length in front of a zlib stream; FlateDecode wants the stream.
  return qCompress(data, 6).mid(4);
}

QByteArray colorOp(const QColor &c, bool stroke) {
  return num(c.redF()) + ' ' + num(c.greenF()) + ' ' + num(c.blueF()) + (stroke ? " RG\n" : " rg\n");
}

// Direction and join controls (and the page-count mark) carry no letter of their own.
bool carriesNoLetter(QChar c) {
  const ushort u = c.unicode();
  return u == 0x200C || u == 0x200D || u == 0x200E || u == 0x200F || (u >= 0x202A && u <= 0x202E) ||
         (u >= 0x2066 && u <= 0x2069) || u == 0xE000;
}

// Must agree with the mapping paintPage uses, or a line would stand elsewhere in the PDF than on
// screen.
Qt::Alignment alignmentOf(HAlign a) {
  switch (a) {
  case HAlign::Left:
    return Qt::AlignLeft | Qt::AlignAbsolute;
  case HAlign::Center:
    return Qt::AlignHCenter;
  case HAlign::Right:
    return Qt::AlignRight | Qt::AlignAbsolute;
  }
  return Qt::AlignRight | Qt::AlignAbsolute;
}

struct FontEntry {
  // Object number of the font, reserved at first use so that pages can refer to it long before
  // writeFonts writes the object.
  int fontId = 0;
  QRawFont raw;
  QString postscriptName;
  QMap<quint32, QString> glyphText; // a glyph's characters, where the font's map tells them
  // Glyphs the text layer has used so far; writeFonts takes the width table and the character map
  // from them.
  QSet<quint32> used;
};

// A font file rebuilt from the tables the font engine hands out.
QByteArray sfntOf(const QRawFont &font, bool *cff) {
  // The tags stand in ascending byte order, capitals first, because a font file's table directory
  // must be sorted by tag. Tables the font lacks come back empty and are skipped below.
  static const char *const kTags[] = {"CFF ", "OS/2", "cmap", "cvt ", "fpgm", "gasp", "glyf", "head",
                                      "hhea", "hmtx", "loca", "maxp", "name", "post", "prep"};
  QVector<QPair<QByteArray, QByteArray>> tables;
  for (const char *tag : kTags) {
    const QByteArray data = font.fontTable(tag);
    if (!data.isEmpty())
      tables.append({QByteArray(tag, 4), data});
  }
  *cff = false;
  for (const auto &t : tables)
    if (t.first == "CFF ")
      *cff = true;
  QByteArray out;
  auto u16 = [&](quint16 v) {
    v = qToBigEndian(v);
    out.append(reinterpret_cast<const char *>(&v), 2);
  };
  auto u32 = [&](quint32 v) {
    v = qToBigEndian(v);
    out.append(reinterpret_cast<const char *>(&v), 4);
  };
  const quint16 n = quint16(tables.size());
  quint16 power = 1, log = 0;
  // Finds the largest power of two not above n, for the directory's search fields. With 13 tables,
  // power is 8 and log 3, so the fields written are 128, 3 and 208 - 128 = 80.
  while (power * 2 <= n) {
    power *= 2;
    ++log;
  }
  // The file's version tag tells readers which outlines to expect: OTTO for CFF, 1.0 for TrueType.
  u32(*cff ? 0x4F54544F : 0x00010000);
  u16(n);
  u16(power * 16);
  u16(log);
  u16(n * 16 - power * 16);
  // Table data starts after the 12-byte header and 16 bytes per directory entry: at byte 220 for
  // 13 tables.
  quint32 offset = 12 + 16 * n;
  for (const auto &t : tables) {
    quint32 sum = 0;
    // The checksum runs over whole 32-bit words, so it needs the zero padding, while the directory
    // records the unpadded length. The offset moves on by the padded size, which the second loop
    // reproduces when it writes the data.
    QByteArray padded = t.second;
    while (padded.size() % 4)
      padded.append('\0');
    for (int i = 0; i < padded.size(); i += 4)
      sum += qFromBigEndian<quint32>(reinterpret_cast<const uchar *>(padded.constData() + i));
    out.append(t.first);
    u32(sum);
    u32(offset);
    u32(quint32(t.second.size()));
    offset += quint32(padded.size());
  }
  for (const auto &t : tables) {
    out.append(t.second);
    while (out.size() % 4)
      out.append('\0');
  }
  return out;
}

} // namespace

// Each glyph's outline once, as a form the pages draw where the glyph stands.
struct GlyphShapes {
  QRawFont raw; // at the size of its design units
  // Object number of the form by glyph; 0 records a glyph without an outline, such as a space, so
  // it is not looked up again.
  QHash<quint32, int> forms;
  // A template because PdfWriter::Private is defined further down; the writer needs just reserve()
  // and stream(). The form is written to the file at once, which is possible because the page's
  // own content is still held in memory.
  template <typename W> int form(W *writer, quint32 glyph) {
    auto it = forms.find(glyph);
    if (it != forms.end())
      return *it;
    const QPainterPath path = raw.pathForGlyph(glyph);
    int id = 0;
    if (!path.isEmpty()) {
      QByteArray ops;
      for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.isMoveTo()) {
          if (i > 0)
            ops += "h\n";
          // Qt's y axis points down and PDF's points up, so every y is negated, here and in the
          // box below.
          ops += num(e.x) + ' ' + num(-e.y) + " m\n";
        } else if (e.isLineTo()) {
          ops += num(e.x) + ' ' + num(-e.y) + " l\n";
        } else if (e.type == QPainterPath::CurveToElement && i + 2 < path.elementCount()) {
          // QPainterPath stores a cubic curve as three elements: e is the first control point and
          // the next two are the second control point and the end. Hence the skip of two
          // afterwards.
          const QPainterPath::Element c2 = path.elementAt(i + 1), end = path.elementAt(i + 2);
          ops += num(e.x) + ' ' + num(-e.y) + ' ' + num(c2.x) + ' ' + num(-c2.y) + ' ' + num(end.x) + ' ' +
                 num(-end.y) + " c\n";
          i += 2;
        }
      }
      ops += path.fillRule() == Qt::OddEvenFill ? "h f*\n" : "h f\n";
      // The negation swaps top and bottom: an outline from -700 to 0 in Qt gets a box from -1 to
      // 701. The margin of one unit on each side keeps edges from being clipped by rounding.
      const QRectF box = path.boundingRect();
      id = writer->reserve();
      writer->stream(id,
                     "/Type /XObject /Subtype /Form /BBox [" + num(box.left() - 1) + ' ' +
                         num(-box.bottom() - 1) + ' ' + num(box.right() + 1) + ' ' + num(-box.top() + 1) +
                         ']',
                     ops);
    }
    forms.insert(glyph, id);
    return id;
  }
};

// Writes the file's numbered objects in sequence. reserve() hands out a number, which other
// objects may mention straight away; object() or stream() later writes the body under it and notes
// the byte offset for the cross-reference table.
struct PdfWriter::Private {
  QHash<QString, GlyphShapes> shapes;
  GlyphShapes &shapesFor(const QRawFont &raw) {
    // The key leaves out the size: outlines are taken at the design size, so texts of different
    // sizes share one set of forms.
    const QString key = raw.familyName() + u'|' + raw.styleName() + u'|' + QString::number(raw.weight());
    auto it = shapes.find(key);
    if (it == shapes.end()) {
      GlyphShapes g;
      g.raw = raw;
      g.raw.setPixelSize(raw.unitsPerEm());
      it = shapes.insert(key, g);
    }
    return *it;
  }

  QSaveFile file;
  // Bytes written so far, the source of the offsets in the cross-reference table. Output must
  // therefore go through write(); a direct file.write() would shift the offsets of what follows.
  qint64 position = 0;
  // An entry is -1 from reserve() until its object is written.
  QVector<qint64> offsets; // by object number - 1
  QVector<int> pageIds;
  QString title;
  // Set by the first short write and not cleared; later writes then do nothing and finish()
  // refuses to commit.
  bool failed = false;
  QHash<QString, FontEntry> fonts; // by family and style
  QHash<qint64, int> images;       // by the picture's cache key
  int nextFontNumber = 1;

  int reserve() {
    offsets.append(-1);
    // The size after appending is the number, so the first object is 1; number 0 belongs to the
    // head of the free list.
    return offsets.size();
  }
  void write(const QByteArray &bytes) {
    if (failed)
      return;
    if (file.write(bytes) != bytes.size())
      failed = true;
    position += bytes.size();
  }
  void object(int id, const QByteArray &body) {
    offsets[id - 1] = position;
    write(QByteArray::number(id) + " 0 obj\n" + body + "\nendobj\n");
  }
  void stream(int id, const QByteArray &dict, const QByteArray &data) {
    // Compressed first because the dictionary in front of the data states the packed length. The
    // caller's dict must not hold /Filter or /Length itself.
    const QByteArray packed = deflate(data);
    offsets[id - 1] = position;
    write(QByteArray::number(id) + " 0 obj\n<<" + dict + " /Filter /FlateDecode /Length " +
          QByteArray::number(packed.size()) + ">>\nstream\n");
    write(packed);
    write("\nendstream\nendobj\n");
  }

  FontEntry &fontFor(const QRawFont &raw) {
    const QString key = raw.familyName() + u'|' + raw.styleName() + u'|' + QString::number(raw.weight());
    auto it = fonts.find(key);
    if (it == fonts.end()) {
      FontEntry e;
      // The number is taken now and the object written in finish(), since the glyphs used are
      // known only after the last page. The reference returned points into the hash, so it should
      // not be kept across another fontFor call.
      e.fontId = reserve();
      e.raw = raw;
      e.raw.setPixelSize(raw.unitsPerEm());
      QString name =
          raw.familyName() + u'-' + (raw.styleName().isEmpty() ? QStringLiteral("Regular") : raw.styleName());
      // A space would end a PDF name early.
      name.remove(u' ');
      e.postscriptName = name;
      it = fonts.insert(key, e);
    }
    return *it;
  }

  int imageFor(const QImage &picture) {
    // Copies of a QImage that share their data have the same cache key, so a logo repeated on
    // pages from such copies is embedded once.
    auto it = images.find(picture.cacheKey());
    if (it != images.end())
      return *it;
    // RGBA8888 fixes the byte order as red, green, blue, alpha on every platform, so the first
    // three bytes and the fourth can be copied apart.
    const QImage rgba = picture.convertToFormat(QImage::Format_RGBA8888);
    QByteArray rgb, alpha;
    rgb.reserve(rgba.width() * rgba.height() * 3);
    bool hasAlpha = false;
    for (int y = 0; y < rgba.height(); ++y) {
      const uchar *line = rgba.constScanLine(y);
      for (int x = 0; x < rgba.width(); ++x) {
        rgb.append(reinterpret_cast<const char *>(line + 4 * x), 3);
        alpha.append(char(line[4 * x + 3]));
        hasAlpha = hasAlpha || line[4 * x + 3] != 255;
      }
    }
    const QByteArray size =
        " /Width " + QByteArray::number(rgba.width()) + " /Height " + QByteArray::number(rgba.height());
    int mask = 0;
    // PDF keeps transparency in a separate grey image. It is written when at least one pixel is
    // not opaque; mask stays 0 otherwise, which no real object has as its number.
    if (hasAlpha) {
      mask = reserve();
      stream(mask, "/Type /XObject /Subtype /Image /ColorSpace /DeviceGray /BitsPerComponent 8" + size,
             alpha);
    }
    const int id = reserve();
    stream(id,
           "/Type /XObject /Subtype /Image /ColorSpace /DeviceRGB /BitsPerComponent 8" + size +
               (mask ? " /SMask " + QByteArray::number(mask) + " 0 R" : QByteArray()),
           rgb);
    images.insert(picture.cacheKey(), id);
    return id;
  }

  // One line of text: its glyphs where the screen draws them, marked with its words.
  void text(QByteArray &out, const QString &line, const QRect &box, const Primitive &p, double pageHeight,
            QSet<int> *pageFonts, QSet<int> *pageForms) {
    if (line.isEmpty())
      return;
    // Font, alignment, direction and no wrapping are set as in paintPage, so that shaping gives
    // the glyphs and positions the painter gets.
    QTextLayout layout(line, ::Report::fontFor(p.font));
    QTextOption option(alignmentOf(p.hAlign));
    option.setWrapMode(QTextOption::NoWrap);
    option.setTextDirection(p.rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine tl = layout.createLine();
    if (!tl.isValid()) {
      layout.endLayout();
      return;
    }
    tl.setLineWidth(box.width());
    tl.setPosition(QPointF(0, 0));
    layout.endLayout();
    // Centres the line vertically as the painter does: a 400-unit line in a 500-unit box starts 50
    // units down. The horizontal place comes from the layout, which was given the box's width.
    const QPointF origin(box.left(), box.top() + (box.height() - tl.height()) / 2.0);
    // Glyphs are drawn as shapes; the text is laid over them, invisible, one
    // character at a time where that character stands on the page, in the font's
    // own glyph for it. So every letter comes back from the file whatever
    // contextual glyphs the shaping chose, and readers put right-to-left runs in
    // reading order as they do for any page.
    out += colorOp(p.color, false);
    for (const QGlyphRun &run : layout.glyphRuns()) {
      const QRawFont raw = run.rawFont();
      const double scale = raw.pixelSize() / raw.unitsPerEm() * kPtPerUnit;
      GlyphShapes &shapes = shapesFor(raw);
      const QList<quint32> glyphs = run.glyphIndexes();
      const QList<QPointF> positions = run.positions();
      for (int i = 0; i < glyphs.size(); ++i) {
        const int form = shapes.form(this, glyphs.at(i));
        if (!form)
          continue;
        // Remembered for the page's resources, without which a reader could not find the form by
        // name.
        pageForms->insert(form);
        const QPointF at = origin + positions.at(i);
        out += "q " + num(scale) + " 0 0 " + num(scale) + ' ' + num(at.x() * kPtPerUnit) + ' ' +
               num(pageHeight - at.y() * kPtPerUnit) + " cm /G" + QByteArray::number(form) + " Do Q\n";
      }
    }
    // Leaves before BT is written, so no text object stays open.
    const QList<QGlyphRun> runs = layout.glyphRuns();
    if (runs.isEmpty())
      return;
    // The first run's face carries the invisible text of the whole line, whichever fonts drew the
    // visible glyphs.
    FontEntry &font = fontFor(runs.first().rawFont());
    pageFonts->insert(font.fontId);
    const double size = runs.first().rawFont().pixelSize() * kPtPerUnit;
    // Invisible characters share one baseline: the top of the centred line plus its ascent.
    const double baseline = origin.y() + tl.ascent();
    // Text rendering mode 3 neither fills nor strokes, so the characters can be selected and
    // searched but do not show.
    out += "BT 3 Tr /F" + QByteArray::number(font.fontId) + ' ' + num(size) + " Tf\n";
    // Left to right as they stand on the page, as readers expect a page's text:
    // each character where its own glyphs are (a ligature's characters share its
    // width in reading order).
    struct Place {
      // Position of the character in the line, needed again after the sort has changed the order.
      int index;
      double left, width;
      bool rtl;
    };
    QVector<Place> places;
    for (int i = 0; i < line.size(); ++i) {
      const QChar c = line.at(i);
      if (carriesNoLetter(c))
        continue;
      double left = 0, right = 0;
      bool found = false, rtl = p.rightToLeft;
      // Asks for the glyphs of this one character and joins their extents from leftmost to
      // rightmost edge. The direction comes from the run and not from the paragraph, so a Latin
      // word inside a Persian line keeps its own.
      for (const QGlyphRun &run : layout.glyphRuns(i, 1)) {
        const QList<quint32> g = run.glyphIndexes();
        const QList<QPointF> at = run.positions();
        const QList<QPointF> advances = run.rawFont().advancesForGlyphIndexes(g);
        rtl = run.isRightToLeft();
        for (int k = 0; k < g.size(); ++k) {
          const double l = at.at(k).x(), r = l + advances.value(k).x();
          left = found ? qMin(left, l) : l;
          right = found ? qMax(right, r) : r;
          found = true;
        }
      }
      if (found)
        places.append({i, left, right - left, rtl});
    }
    // Characters drawn by one glyph split its width.
    for (int i = 0; i < places.size();) {
      int j = i + 1;
      // Neighbours with exactly the same left edge and width are taken as drawn by one glyph.
      // Exact comparison works because both values then come from the same calculation.
      while (j < places.size() && places.at(j).left == places.at(i).left &&
             places.at(j).width == places.at(i).width)
        ++j;
      const int n = j - i;
      if (n > 1) {
        const double part = places.at(i).width / n;
        for (int k = i; k < j; ++k) {
          // In a right-to-left run the first character gets the rightmost slot. Two letters
          // sharing a glyph at left 100, width 60, get 130 and 100, each 30 wide.
          const int slot = places.at(k).rtl ? j - 1 - k : k - i;
          places[k].left += part * slot;
          places[k].width = part;
        }
      }
      i = j;
    }
    // Stable, so characters with equal left edges keep their order in the text.
    std::stable_sort(places.begin(), places.end(),
                     [](const Place &a, const Place &b) { return a.left < b.left; });
    for (const Place &place : places) {
      const QChar c = line.at(place.index);
      // Looks the character up in the font's character map without shaping, which gives its plain
      // glyph.
      const QList<quint32> nominal = font.raw.glyphIndexesForString(QString(c));
      if (nominal.size() != 1 || nominal.first() == 0) // not in this face: left out
        continue;
      const quint32 g = nominal.first();
      font.used.insert(g);
      // The first character seen for a glyph is the one the file maps it back to.
      if (!font.glyphText.contains(g))
        font.glyphText.insert(g, QString(c));
      const double advance =
          font.raw.advancesForGlyphIndexes(QList<quint32>{g}).value(0).x() * size / font.raw.unitsPerEm();
      const double width = place.width * kPtPerUnit;
      // Horizontal scaling in percent, which fits the plain glyph to the width printed: 3 points
      // of room for a glyph 6 points wide gives 50. Marks with next to no width keep 100, which
      // avoids a division by zero and a scale of nothing.
      const double stretch = advance > 0.01 && width > 0.01 ? 100.0 * width / advance : 100.0;
      // Each character gets its own absolute text matrix, so its place does not depend on the
      // advances before it. The code shown is the glyph index as four hex digits, as Identity-H
      // reads it.
      out += num(stretch) + " Tz 1 0 0 1 " + num((origin.x() + place.left) * kPtPerUnit) + ' ' +
             num(pageHeight - baseline * kPtPerUnit) + " Tm <" +
             QByteArray::number(g + 0x10000, 16).right(4) + "> Tj\n";
    }
    out += "ET\n";
  }

  // Called once from finish(), after the pages, because the width table and character map need the
  // complete set of used glyphs.
  void writeFonts() {
    for (FontEntry &f : fonts) {
      bool cff = false;
      const QByteArray program = sfntOf(f.raw, &cff);
      const int fileId = reserve();
      // Length1 is the size of the TrueType program before compression; an OpenType program with
      // CFF outlines is marked by its subtype instead, and the descriptor refers to it as
      // FontFile3.
      stream(fileId,
             cff ? QByteArray("/Subtype /OpenType") : "/Length1 " + QByteArray::number(program.size()),
             program);
      const double em = f.raw.unitsPerEm();
      // PDF font metrics are in thousandths of the em: 1024 in a font of 2048 units per em gives
      // 500.
      auto scaled = [&](double v) { return num(v * 1000.0 / em); };
      QByteArray bbox = "[-500 -500 1500 1200]";
      const QByteArray head = f.raw.fontTable("head");
      // The font's bounding box is four signed 16-bit numbers at bytes 36 to 43 of the head table,
      // so 44 bytes are needed; with less, the default box above stays.
      if (head.size() >= 44) {
        auto s16 = [&](int at) {
          return double(
              qint16(qFromBigEndian<quint16>(reinterpret_cast<const uchar *>(head.constData() + at))));
        };
        bbox = '[' + scaled(s16(36)) + ' ' + scaled(s16(38)) + ' ' + scaled(s16(40)) + ' ' + scaled(s16(42)) +
               ']';
      }
      const QByteArray name = f.postscriptName.toLatin1();
      const int descriptor = reserve();
      // Qt reports the descent as a positive depth, PDF wants it negative below the baseline.
      object(descriptor, "<</Type /FontDescriptor /FontName /" + name + " /Flags 4 /FontBBox " + bbox +
                             " /ItalicAngle 0 /Ascent " + scaled(f.raw.ascent()) + " /Descent " +
                             scaled(-f.raw.descent()) + " /CapHeight " + scaled(f.raw.capHeight()) +
                             " /StemV 80 " + (cff ? "/FontFile3 " : "/FontFile2 ") +
                             QByteArray::number(fileId) + " 0 R>>");
      QList<quint32> glyphs(f.used.begin(), f.used.end());
      // A QSet has no fixed order; sorting makes the width and character tables ascend by glyph.
      std::sort(glyphs.begin(), glyphs.end());
      const QList<QPointF> advances = f.raw.advancesForGlyphIndexes(glyphs);
      QByteArray widths = "[";
      for (int i = 0; i < glyphs.size(); ++i)
        widths += QByteArray::number(glyphs.at(i)) + " [" + scaled(advances.value(i).x()) + "] ";
      widths += ']';
      const int cid = reserve();
      object(cid,
             "<</Type /Font /Subtype /CIDFontType2 /BaseFont /" + name +
                 " /CIDSystemInfo <</Registry (Adobe) /Ordering (Identity) /Supplement 0>> /FontDescriptor " +
                 QByteArray::number(descriptor) + " 0 R /CIDToGIDMap /Identity /DW 500 /W " + widths + ">>");
      QByteArray cmap = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                        "/CIDSystemInfo <</Registry (Adobe) /Ordering (UCS) /Supplement 0>> def\n"
                        "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                        "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
      QList<quint32> mapped;
      for (quint32 g : glyphs)
        if (f.glyphText.contains(g))
          mapped << g;
      // A bfchar block may hold at most 100 entries, so 250 mapped glyphs go out as blocks of 100,
      // 100 and 50.
      for (int i = 0; i < mapped.size(); i += 100) {
        const int n = qMin(100, int(mapped.size()) - i);
        cmap += QByteArray::number(n) + " beginbfchar\n";
        // The byte order mark hex16 adds is cut off again, since the targets in a character map
        // are bare UTF-16BE.
        for (int k = i; k < i + n; ++k)
          cmap += '<' + QByteArray::number(mapped.at(k) + 0x10000, 16).right(4) + "> " +
                  hex16(f.glyphText.value(mapped.at(k))).replace("<FEFF", "<") + '\n';
        cmap += "endbfchar\n";
      }
      cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
      const int toUnicode = reserve();
      stream(toUnicode, QByteArray(), cmap);
      // Written under the number reserved in fontFor, the one the pages' resources already name.
      object(f.fontId, "<</Type /Font /Subtype /Type0 /BaseFont /" + name +
                           " /Encoding /Identity-H /DescendantFonts [" + QByteArray::number(cid) +
                           " 0 R] /ToUnicode " + QByteArray::number(toUnicode) + " 0 R>>");
    }
  }
};

PdfWriter::PdfWriter(const QString &path, const QString &title) : d(std::make_unique<Private>()) {
  d->file.setFileName(path);
  d->title = title;
  // These must stay the first three reservations, in this order: pages name their parent as object
  // 2, and finish() writes 1, 2 and 3 by number.
  d->reserve(); // 1: catalogue
  d->reserve(); // 2: page tree
  d->reserve(); // 3: information
}

// Defined here, where Private is complete, as unique_ptr requires. Destroying a QSaveFile that was
// not committed discards its temporary file, so a writer dropped halfway leaves the target as it
// was.
PdfWriter::~PdfWriter() = default;

bool PdfWriter::open(QString *error) {
  if (!d->file.open(QIODevice::WriteOnly)) {
    if (error)
      *error = d->file.errorString();
    return false;
  }
  // The comment line of bytes above 127 marks the file as binary for programs that would treat it
  // as text. It goes through write() so that offsets count from the start of the file.
  d->write("%PDF-1.7\n%\xE2\xE3\xCF\xD3\n");
  return true;
}

// Collects the drawing operators in memory while the three sets gather the objects they mention.
// Images and glyph forms met on the way are written to the file at once, the content stream and
// page object after them, so no object lands inside another.
void PdfWriter::addPage(const LaidReport &sheet, int page) {
  if (page < 0 || page >= sheet.pages.size())
    return;
  const double width = sheet.pageSize.width() * kPtPerUnit;
  const double height = sheet.pageSize.height() * kPtPerUnit;
  QByteArray out;
  QSet<int> fonts;
  QSet<int> images;
  QSet<int> forms;
  // PDF measures upwards from the bottom edge, the layout downwards from the top.
  auto y = [&](double units) { return height - units * kPtPerUnit; };
  auto rect = [&](const QRect &r) {
    // A PDF rectangle starts at its lower-left corner, hence top plus height for y.
    return num(r.left() * kPtPerUnit) + ' ' + num(y(r.top() + r.height())) + ' ' +
           num(r.width() * kPtPerUnit) + ' ' + num(r.height() * kPtPerUnit) + " re";
  };
  for (const Primitive &p : sheet.pages.at(page).items) {
    switch (p.kind) {
    case Primitive::Fill:
      out += colorOp(p.color, false) + rect(p.rect) + " f\n";
      break;
    case Primitive::Frame: {
      out += colorOp(p.color, true) + num(p.lineWidth * kPtPerUnit) + " w 0 J 0 j\n";
      const QRect &r = p.rect;
      if (p.sides == FrameAll) {
        out += rect(r) + " S\n";
        break;
      }
      // Left plus width, because QRect::right() is one unit less.
      const double l = r.left() * kPtPerUnit, rr = (r.left() + r.width()) * kPtPerUnit;
      const double t = y(r.top()), b = y(r.top() + r.height());
      if (p.sides & FrameTop)
        out += num(l) + ' ' + num(t) + " m " + num(rr) + ' ' + num(t) + " l S\n";
      if (p.sides & FrameBottom)
        out += num(l) + ' ' + num(b) + " m " + num(rr) + ' ' + num(b) + " l S\n";
      if (p.sides & FrameLeft)
        out += num(l) + ' ' + num(t) + " m " + num(l) + ' ' + num(b) + " l S\n";
      if (p.sides & FrameRight)
        out += num(rr) + ' ' + num(t) + " m " + num(rr) + ' ' + num(b) + " l S\n";
      break;
    }
    case Primitive::Line:
      out += colorOp(p.color, true) + num(p.lineWidth * kPtPerUnit) + " w 0 J\n" +
             num(p.p1.x() * kPtPerUnit) + ' ' + num(y(p.p1.y())) + " m " + num(p.p2.x() * kPtPerUnit) + ' ' +
             num(y(p.p2.y())) + " l S\n";
      break;
    case Primitive::Image:
      if (p.image >= 0 && p.image < sheet.images.size()) {
        const int id = d->imageFor(sheet.images.at(p.image));
        images.insert(id);
        // An image fills a square of side 1 in PDF; the matrix stretches it to the box and moves
        // it to the lower-left corner. q and Q confine the matrix to this image.
        out += "q " + num(p.rect.width() * kPtPerUnit) + " 0 0 " + num(p.rect.height() * kPtPerUnit) + ' ' +
               num(p.rect.left() * kPtPerUnit) + ' ' + num(y(p.rect.top() + p.rect.height())) + " cm /Im" +
               QByteArray::number(id) + " Do Q\n";
      }
      break;
    case Primitive::Text:
      if (p.lines.isEmpty())
        d->text(out, p.text, p.singleLine, p, height, &fonts, &forms);
      for (const TextLine &line : p.lines)
        d->text(out, line.text, line.rect, p, height, &fonts, &forms);
      break;
    }
  }
  const int content = d->reserve();
  d->stream(content, QByteArray(), out);
  QByteArray resources = "<</Font <<";
  // The names combine a letter prefix with the object number, such as /F7 for object 7, and must
  // match those written into the content stream.
  for (int id : fonts)
    resources += "/F" + QByteArray::number(id) + ' ' + QByteArray::number(id) + " 0 R ";
  resources += ">> /XObject <<";
  for (int id : images)
    resources += "/Im" + QByteArray::number(id) + ' ' + QByteArray::number(id) + " 0 R ";
  for (int id : forms)
    resources += "/G" + QByteArray::number(id) + ' ' + QByteArray::number(id) + " 0 R ";
  resources += ">>>>";
  const int pageId = d->reserve();
  d->object(pageId, "<</Type /Page /Parent 2 0 R /MediaBox [0 0 " + num(width) + ' ' + num(height) +
                        "] /Resources " + resources + " /Contents " + QByteArray::number(content) + " 0 R>>");
  // The page tree lists the pages in this order, so pages must be added in reading order.
  d->pageIds.append(pageId);
}

int PdfWriter::pageCount() const {
  return d->pageIds.size();
}

bool PdfWriter::finish(QString *error) {
  if (d->pageIds.isEmpty()) {
    // Drops the temporary file, so an existing file at the path survives.
    d->file.cancelWriting();
    if (error)
      *error = QStringLiteral("the report has no page");
    return false;
  }
  d->writeFonts();
  QByteArray kids;
  for (int id : d->pageIds)
    kids += QByteArray::number(id) + " 0 R ";
  d->object(2, "<</Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(d->pageIds.size()) + ">>");
  d->object(1, "<</Type /Catalog /Pages 2 0 R /Lang (fa-IR) /MarkInfo <</Marked true>>>>");
  d->object(3, "<</Title " + hex16(d->title) + " /Creator (Pelarin) /Producer (Pelarin)>>");
  // Taken after the last object, because startxref must give the byte where the table begins.
  const qint64 xref = d->position;
  // One entry more than there are objects, for entry 0, the head of the free list.
  QByteArray table = "xref\n0 " + QByteArray::number(d->offsets.size() + 1) + "\n0000000000 65535 f \n";
  // Each entry must be exactly 20 bytes: ten digits, a space, five digits, a space, n, a space and
  // the newline. Offset 15 is written as 0000000015.
  for (qint64 offset : d->offsets)
    table += QByteArray::number(qMax<qint64>(0, offset)).rightJustified(10, '0') + " 00000 n \n";
  d->write(table);
  d->write("trailer\n<</Size " + QByteArray::number(d->offsets.size() + 1) +
           " /Root 1 0 R /Info 3 0 R>>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n");
  // The failure flag is tested first, so a file with a short write is not committed. commit() is
  // what puts the finished file in place of the target.
  if (d->failed || !d->file.commit()) {
    if (error)
      *error = d->file.errorString();
    return false;
  }
  return true;
}

} // namespace Report
