// The database backup: name, contents, replacement within one second, and no
// half archive or working folder left behind after a failure.
#include "common/appvalues.h"
#include "common/clock.h"
#include "common/connection.h"
#include "core/testdb.h"
#include "maintenance/core/backup.h"

#include <QDir>
#include <QFile>
#include <QtTest>
#include <zip.h>

namespace {
struct Entry {
  QString name;
  QByteArray data;
  int method = -1;
};

QList<Entry> readArchive(const QString &path) {
  QList<Entry> entries;
  int error = 0;
  zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
  if (!archive)
    return entries;
  for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
    zip_stat_t st;
    zip_stat_index(archive, zip_uint64_t(i), 0, &st);
    Entry e;
    e.name = QString::fromUtf8(st.name);
    e.method = st.comp_method;
    e.data.resize(qsizetype(st.size));
    zip_file_t *file = zip_fopen_index(archive, zip_uint64_t(i), 0);
    zip_fread(file, e.data.data(), st.size);
    zip_fclose(file);
    entries << e;
  }
  zip_close(archive);
  return entries;
}

QByteArray fileBytes(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

class TstBackup : public QObject {
  Q_OBJECT
private slots:
  void initTestCase();
  void stamp_data();
  void stamp();
  void exitBackupWritesOneArchive();
  void sameSecondReplacesTheArchive();
  void missingDatabase();
  void failedArchiveLeavesNoHalfFile();
};

void TstBackup::initTestCase() {
  TodayDate = QStringLiteral("1403/02/11");
  Clock::setSource([] { return QDateTime(QDate(2024, 4, 30), QTime(9, 5, 7)); });
}

void TstBackup::stamp_data() {
  QTest::addColumn<QString>("date");
  QTest::addColumn<QTime>("time");
  QTest::addColumn<QString>("stamp");
  QTest::newRow("morning") << "1403/02/11" << QTime(9, 5, 7) << "Zerovan_Pelarin_1403_02_11_090507";
  QTest::newRow("24-hour") << "1399/12/30" << QTime(23, 59, 59) << "Zerovan_Pelarin_1399_12_30_235959";
}

void TstBackup::stamp() {
  QFETCH(QString, date);
  QFETCH(QTime, time);
  QFETCH(QString, stamp);
  QCOMPARE(Backup::stamp(date, time), stamp);
  QCOMPARE(Backup::archiveFileName(stamp), "DatabaseBackup_" + stamp + ".zip");
}

void TstBackup::exitBackupWritesOneArchive() {
  TestDb db;
  TConnectionForm::close(); // the exit backup runs with the connection closed
  QVERIFY(Backup::ExitBackup(db.folder()));
  const QDir folder(Backup::backupFolder(db.folder()));
  QCOMPARE(folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
           QStringList{"DatabaseBackup_Zerovan_Pelarin_1403_02_11_090507.zip"});
  const QList<Entry> entries =
      readArchive(folder.filePath("DatabaseBackup_Zerovan_Pelarin_1403_02_11_090507.zip"));
  QCOMPARE(entries.size(), 1);
  QCOMPARE(entries[0].name, QStringLiteral("Pelarin.db"));
  QCOMPARE(entries[0].method, int(ZIP_CM_DEFLATE));
  QVERIFY(entries[0].data == fileBytes(db.databasePath()));
}

void TstBackup::sameSecondReplacesTheArchive() {
  TestDb db;
  const Backup::Result first = Backup::MakeDatabaseBackup(db.folder()); // connection open, as the window does
  QVERIFY(first.ok());
  TConnectionForm::close();
  {
    QFile f(db.databasePath());
    QVERIFY(f.open(QIODevice::Append));
    f.write("changed");
  }
  const Backup::Result second = Backup::MakeDatabaseBackup(db.folder());
  QVERIFY(second.ok());
  QCOMPARE(second.archivePath, first.archivePath);
  QCOMPARE(QDir(Backup::backupFolder(db.folder())).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(),
           1);
  QVERIFY(readArchive(second.archivePath).value(0).data.endsWith("changed"));
}

void TstBackup::missingDatabase() {
  TestDb db(false);
  QVERIFY(QFile::remove(db.databasePath()));
  const Backup::Result result = Backup::MakeDatabaseBackup(db.folder());
  QCOMPARE(result.outcome, Backup::Outcome::DatabaseMissing);
  QVERIFY(!Backup::ExitBackup(db.folder()));
  // Neither an archive nor a working folder is left.
  QVERIFY(QDir(Backup::backupFolder(db.folder())).isEmpty());
}

void TstBackup::failedArchiveLeavesNoHalfFile() {
  TestDb db;
  TConnectionForm::close();
  QVERIFY(Backup::ExitBackup(db.folder()));
  const QDir folder(Backup::backupFolder(db.folder()));
  const QString archive = folder.filePath("DatabaseBackup_Zerovan_Pelarin_1403_02_11_090507.zip");
  const QByteArray earlier = fileBytes(archive);

  // The archive cannot be written where it should be: the earlier archive survives whole.
  QVERIFY(folder.mkdir("DatabaseBackup_Zerovan_Pelarin_1403_02_11_090507.zip.part"));
  const Backup::Result result = Backup::MakeDatabaseBackup(db.folder());
  QCOMPARE(result.outcome, Backup::Outcome::ArchiveFailed);
  QVERIFY(!result.errorText.isEmpty());
  QVERIFY(fileBytes(archive) == earlier);
  QVERIFY(!folder.exists("Zerovan_Pelarin_1403_02_11_090507")); // the working folder is gone

  // A backup folder that cannot be created fails as a whole.
  TestDb other;
  TConnectionForm::close();
  QFile blocker(Backup::backupFolder(other.folder()));
  QVERIFY(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  QVERIFY(!Backup::ExitBackup(other.folder()));
}

QTEST_GUILESS_MAIN(TstBackup)
#include "tst_backup.moc"
