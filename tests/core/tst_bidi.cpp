// Left-to-right pieces inside Persian text: laid out right to left as a window
// or a page lays them out, an isolated card number, phone, IBAN, path or file
// name reads in its own order; without the isolation the card number and the
// path come out reordered (the check would see it).
#include "common/bidi.h"

#include <QGlyphRun>
#include <QGuiApplication>
#include <QTextLayout>
#include <QtTest>
#include <algorithm>

namespace {

// The characters of the text that draw a glyph, from the left edge to the right.
QString visualOrder(const QString &text) {
  QTextLayout layout(text, QFont(QStringLiteral("DejaVu Sans"), 12));
  QTextOption option;
  option.setTextDirection(Qt::RightToLeft);
  layout.setTextOption(option);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  line.setLineWidth(4000);
  layout.endLayout();
  QVector<QPair<qreal, QChar>> placed;
  for (int i = 0; i < text.size(); ++i) {
    if (text.at(i).isSpace() || TLib::WithoutDirectionMarks(QString(text.at(i))).isEmpty())
      continue;
    qreal x = 1e12;
    for (const QGlyphRun &run : layout.glyphRuns(i, 1))
      for (const QPointF &p : run.positions())
        x = std::min(x, p.x());
    placed.append({x, text.at(i)});
  }
  std::stable_sort(placed.begin(), placed.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
  QString out;
  for (const auto &p : placed)
    out += p.second;
  return out;
}

} // namespace

class TestBidi : public QObject {
  Q_OBJECT

private slots:
  void piecesKeepTheirOrder_data() {
    QTest::addColumn<QString>("piece");
    QTest::addColumn<bool>("isolated");
    QTest::addColumn<bool>("keepsOrder");
    QTest::newRow("card number") << "6037-9912-3456-7893" << true << true;
    QTest::newRow("card number, not isolated") << "6037-9912-3456-7893" << false << false;
    QTest::newRow("phone") << "021-88776655" << true << true;
    QTest::newRow("IBAN") << TLib::IbanText("820540102680020817909002") << true << true;
    QTest::newRow("path") << "/media/usb/BackUp" << true << true;
    QTest::newRow("path, not isolated") << "/media/usb/BackUp" << false << false;
    QTest::newRow("archive name") << "DatabaseBackup_Zerovan_Pelarin_1405_10_12_163000.zip" << true << true;
    QTest::newRow("size") << "38 KiB" << true << true;
  }
  void piecesKeepTheirOrder() {
    QFETCH(QString, piece);
    QFETCH(bool, isolated);
    QFETCH(bool, keepsOrder);
    const QString before = QStringLiteral("شماره ");
    const QString after = QStringLiteral(" ثبت شد");
    const QString text = before + (isolated ? TLib::IsolateLtr(piece) : piece) + after;
    // Right to left: the words after the piece stand at its left, the words before at its right.
    const QString shown = visualOrder(text);
    const QString expected = visualOrder(after) + QString(piece).remove(u' ') + visualOrder(before);
    QCOMPARE(shown == expected, keepsOrder);
  }

  void texts() {
    QCOMPARE(TLib::IsolateLtr(QString()), QString());
    QCOMPARE(TLib::IsolateLtr("A4"), QString(QChar(0x2066)) + "A4" + QChar(0x2069));
    QCOMPARE(TLib::WithoutDirectionMarks(TLib::IsolateLtr("A4") + QChar(0x200F)), QStringLiteral("A4"));
    QCOMPARE(TLib::IbanText(" 820540102680020817909002 "), QStringLiteral("IR820540102680020817909002"));
    QCOMPARE(TLib::IbanText("IR820540102680020817909002"), QStringLiteral("IR820540102680020817909002"));
    QCOMPARE(TLib::IbanText("12345"), QStringLiteral("12345"));
    QCOMPARE(TLib::IbanText(""), QString());
  }
};

QTEST_MAIN(TestBidi)
#include "tst_bidi.moc"
