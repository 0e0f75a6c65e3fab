// The updater's backups: which kind the files folder's size chooses, what the
// archives hold, that a second run of the day keeps the first run's archives,
// and that a failure leads to the question whose answer decides.
#include "common/connection.h"
#include "core/testdb.h"
#include "updater/core/updaterbackup.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <zip.h>

namespace {

// The 64-bit type matters for the products below: 2500 * kMiB is 2621440000, more than a 32-bit
// int can hold.
const qint64 kMiB = 1048576;

// A sparse file of the size: costs no disk.
void sizedFile(const QString &path, qint64 bytes) {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  // A failing QVERIFY returns from this helper alone. The failure is recorded, but the calling
  // test goes on with its next statement.
  QVERIFY(file.open(QIODevice::WriteOnly));
  QVERIFY(file.resize(bytes));
}

void writeFile(const QString &path, const QByteArray &data) {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write(data);
}

// The names are sorted, so comparisons do not depend on the order inside the archive. An archive
// that cannot be opened gives a marker entry instead of an empty list, which keeps it apart from
// an empty archive.
QStringList entries(const QString &archive) {
  int code = 0;
  zip_t *zip = zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY, &code);
  if (!zip)
    return {QStringLiteral("<unreadable>")};
  QStringList names;
  for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i)
    names << QString::fromUtf8(zip_get_name(zip, zip_uint64_t(i), 0));
  // Closes the archive without writing and frees the strings zip_get_name pointed to, which is why
  // the names are copied into the list first.
  zip_discard(zip);
  names.sort();
  return names;
}

// The clock is fixed so that the archive names can be predicted: 15 December 2026, 14:30:05
// appears in them as 1405_09_24_143005, in the Persian calendar.
UpdaterBackup::Context context(const TestDb &db) {
  UpdaterBackup::Context c;
  c.root = db.folder();
  c.dbName = QStringLiteral("Pelarin");
  c.dbPath = db.databasePath();
  c.now = QDateTime(QDate(2026, 12, 15), QTime(14, 30, 5));
  return c;
}

QStringList archives(const TestDb &db) {
  return QDir(QDir(db.folder()).filePath(QStringLiteral("BackUp"))).entryList({QStringLiteral("*.zip")}, QDir::Files, QDir::Name);
}

} // namespace

class TstUpdaterBackup : public QObject {
  Q_OBJECT

private slots:
  // The size is rounded to whole MiB, a half going to the even neighbour, and a rounded value of
  // 100 is enough to choose the database-only backup. That is why 99.5 MiB changes the choice
  // while 99.49 MiB does not.
  void sizeRuleChoosesTheBackup_data() {
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<qint64>("mib");
    QTest::addColumn<bool>("databaseOnly");
    // The -1 tells the test to create no folder at all. A missing folder counts as 0 bytes and so
    // leads to the full backup.
    QTest::newRow("missing folder") << qint64(-1) << qint64(0) << false;
    QTest::newRow("99.49 MiB") << qint64(99 * kMiB + kMiB * 49 / 100) << qint64(99) << false;
    QTest::newRow("99.5 MiB rounds to the even 100") << qint64(99 * kMiB + kMiB / 2) << qint64(100) << true;
    QTest::newRow("98.5 MiB rounds to the even 98") << qint64(98 * kMiB + kMiB / 2) << qint64(98) << false;
    // The choice would be the same if halves were rounded up to 101, so here it is the mib column
    // that tells the two ways of rounding apart.
    QTest::newRow("100.5 MiB rounds to the even 100") << qint64(100 * kMiB + kMiB / 2) << qint64(100) << true;
    // The byte count no longer fits a signed 32-bit integer.
    QTest::newRow("above 2 GiB") << qint64(2500 * kMiB) << qint64(2500) << true;
  }
  void sizeRuleChoosesTheBackup() {
    QFETCH(qint64, bytes);
    QFETCH(qint64, mib);
    QFETCH(bool, databaseOnly);
    QTemporaryDir dir;
    const QString files = dir.filePath(QStringLiteral("Files"));
    if (bytes >= 0) {
      // Split over a sub-folder; a hidden folder's size does not count.
      sizedFile(files + QStringLiteral("/a.bin"), bytes / 2);
      // Taking the difference instead of a second half keeps the total exact when the byte count
      // is odd.
      sizedFile(files + QStringLiteral("/Reports/b.bin"), bytes - bytes / 2);
      // If this were counted, the 99.49 MiB row would come to about 599 MiB and choose the other
      // backup.
      sizedFile(files + QStringLiteral("/.cache/big.bin"), 500 * kMiB);
    }
    QCOMPARE(UpdaterBackup::RoundedMiB(UpdaterBackup::FolderBytes(files)), mib);
    QCOMPARE(UpdaterBackup::DatabaseOnly(files), databaseOnly);
  }

  void fullBackupTwiceInADayKeepsBoth() {
    TestDb db(false);
    const QDir root(db.folder());
    writeFile(root.filePath(QStringLiteral("Pelarin")), "the program");
    writeFile(root.filePath(QStringLiteral("Files/Reports/Invoice.fr3")), "a layout");
    QStringList log;
    const auto say = [&log](const QString &line) { log << line; };
    // The small Files folder leads to the full backup. Without a function to ask, a failure could
    // not be answered with yes, so a true result means that the backup itself worked.
    QVERIFY(UpdaterBackup::Run(context(db), root.filePath(QStringLiteral("Files")), say, nullptr));
    QVERIFY(log.contains(QStringLiteral("پشتیبان‌گیری کامل با موفقیت انجام شد")));
    QCOMPARE(archives(db), (QStringList{"DatabaseBackup_Pelarin_1405_09_24_143005.zip", "FullBackup_Pelarin_1405_09_24_143005.zip"}));
    QCOMPARE(entries(root.filePath(QStringLiteral("BackUp/DatabaseBackup_Pelarin_1405_09_24_143005.zip"))), QStringList{"Pelarin.db"});
    // Folders have entries of their own, ending in a slash. Neither the database nor the BackUp
    // folder is in this archive; the database has the archive checked above.
    QCOMPARE(entries(root.filePath(QStringLiteral("BackUp/FullBackup_Pelarin_1405_09_24_143005.zip"))),
             (QStringList{"Files/", "Files/Reports/", "Files/Reports/Invoice.fr3", "Pelarin"}));
    // The same second again: nothing of the first run is replaced.
    QVERIFY(UpdaterBackup::Run(context(db), root.filePath(QStringLiteral("Files")), say, nullptr));
    // Each run adds two archives. Since the clock is fixed, the second run's names would collide
    // with the first's and have to be made different.
    QCOMPARE(archives(db).size(), 4);
    // No working folder or half archive is left.
    QCOMPARE(QDir(root.filePath(QStringLiteral("BackUp"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size(), 4);
  }

  void failureAsksWhetherToGoOn_data() {
    QTest::addColumn<QString>("missing");
    QTest::addColumn<bool>("large");
    QTest::newRow("database, database backup") << QStringLiteral("database") << true;
    QTest::newRow("database, full backup") << QStringLiteral("database") << false;
    // The database archive can be complete before the main program is found missing, so the check
    // at the end of the test lets DatabaseBackup_ files remain in this row alone.
    QTest::newRow("main program, full backup") << QStringLiteral("program") << false;
  }
  void failureAsksWhetherToGoOn() {
    QFETCH(QString, missing);
    QFETCH(bool, large);
    TestDb db(false);
    const QDir root(db.folder());
    if (missing != QLatin1String("program"))
      writeFile(root.filePath(QStringLiteral("Pelarin")), "the program");
    if (missing == QLatin1String("database"))
      QVERIFY(QFile::remove(db.databasePath()));
    // 120 MiB is over the size limit, which makes Run take the database-only path.
    if (large)
      sizedFile(root.filePath(QStringLiteral("Files/big.bin")), 120 * kMiB);
    // Both answers are tried on the same broken folder, and Run has to return the answer it was
    // given.
    for (const bool answer : {false, true}) {
      QStringList log;
      QStringList asked;
      const bool goOn = UpdaterBackup::Run(
          context(db), root.filePath(QStringLiteral("Files")), [&log](const QString &line) { log << line; },
          [&asked, answer](const QString &question) {
            asked << question;
            return answer;
          });
      QCOMPARE(goOn, answer);
      // The question comes once per run, even where a run has two archives to make.
      QCOMPARE(asked, QStringList{UpdaterBackup::QuestionText()});
      // The message follows the kind of backup chosen, not the thing that is missing: a lost
      // database is logged as a failed full backup when the folder is small.
      QVERIFY(log.contains(large ? QStringLiteral("خطا در گرفتن فایل پشتیبان از پایگاه داده")
                                 : QStringLiteral("خطا در گرفتن فایل پشتیبان کامل")));
    }
    // Without anyone to ask (unattended) the update stops.
    QVERIFY(!UpdaterBackup::Run(context(db), root.filePath(QStringLiteral("Files")), [](const QString &) {}, nullptr));
    // A failed backup leaves no archive of its own behind, and no working folder.
    for (const QString &name : QDir(root.filePath(QStringLiteral("BackUp"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
      QVERIFY2(missing == QLatin1String("program") && name.startsWith(QLatin1String("DatabaseBackup_")), qPrintable(name));
  }
};

QTEST_GUILESS_MAIN(TstUpdaterBackup)
#include "tst_updater_backup.moc"
