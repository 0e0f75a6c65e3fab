// The compiled-in pictures and pictures read from the database into a control.
#include "common/records.h"
#include "core/pictures_encode.h"
#include "core/testdb.h"
#include "windowservices/messagedialog.h"
#include "windowservices/picturecontrols.h"
#include "windowservices/seams.h"

#include <QImage>
#include <QLabel>
#include <QtTest>

// Loads pictures into a QLabel from the compiled-in set and from a database field, then judges the
// outcome by the size of the pixmap the label holds. The database test is driven by rows that pair
// a stored value with the expected size and with whether an error is shown. Messages are collected
// by Seams in test mode instead of being looked for on screen.
class TstPictureControls : public QObject {
  Q_OBJECT

private slots:
  void initTestCase() { Seams::setTestMode(true); }

  void compiledInPicture() {
    QLabel label;
    QVERIFY(TLib::LoadJPEGFromRes(QStringLiteral("NoUser"), &label)); // names compare without case
    QCOMPARE(label.pixmap().size(), QSize(150, 200));
    const QImage image = label.pixmap().toImage();
    // One point near the corner must be background, and one at half the width (75 of 150) must be
    // darker than 200, so a blank picture fails.
    QCOMPARE(QColor(image.pixel(2, 2)), QColor(Qt::white)); // a grey figure on white
    QVERIFY(qGray(image.pixel(75, 68)) < 200);

    // An unknown name returns false and leaves the earlier 150x200 picture in place.
    QVERIFY(!TLib::LoadJPEGFromRes(QStringLiteral("NOSUCH"), &label));
    QCOMPARE(label.pixmap().size(), QSize(150, 200));
  }

  void pngFromTheDatabase_data() {
    QTest::addColumn<QVariant>("stored"); // the BINARYVALUE of the CompanyLogo row
    QTest::addColumn<QSize>("shown");     // 0x0: the control was cleared
    QTest::addColumn<bool>("reported");
    // The same size as the pixmap set before loading, so an untouched label (7x7) differs from a
    // loaded one (3x2) and a cleared one (0x0).
    const QSize kept(7, 7);
    QTest::newRow("png") << QVariant(encodedPicture("PNG", Qt::red, QSize(3, 2))) << QSize(3, 2) << false;
    QTest::newRow("empty value clears") << QVariant(QByteArray("", 0)) << QSize(0, 0) << false;
    QTest::newRow("NULL leaves the control alone") << QVariant() << kept << false;
    QTest::newRow("a JPEG is reported, control kept")
        << QVariant(encodedPicture("JPEG", Qt::red, QSize(3, 2))) << kept << true;
  }

  void pngFromTheDatabase() {
    QFETCH(QVariant, stored);
    QFETCH(QSize, shown);
    QFETCH(bool, reported);
    TestDb db;
    // An invalid QVariant stands for NULL in the test rows; it is bound as a null of byte array
    // type so the parameter still has a type.
    TLib::ExecSql(QStringLiteral("UPDATE Setting SET BINARYVALUE = ? WHERE SettingName = 'CompanyLogo'"),
                  {stored.isValid() ? stored : QVariant(QMetaType(QMetaType::QByteArray))});
    QLabel label;
    label.setPixmap(QPixmap(7, 7));
    Seams::clear();
    TLib::LoadPicPNG(QStringLiteral("Setting"), QStringLiteral("BINARYVALUE"), QStringLiteral("SettingName"),
                     QStringLiteral("CompanyLogo"), &label);
    QCOMPARE(label.pixmap().size(), shown);
    QCOMPARE(Seams::shownTexts().size(), reported ? 1 : 0);
    if (reported)
      QVERIFY(Seams::shownTexts().first().startsWith(QLatin1String("Error: ")));
  }
};

QTEST_MAIN(TstPictureControls)
#include "tst_picturecontrols.moc"
