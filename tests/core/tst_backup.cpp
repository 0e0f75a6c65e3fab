// The database backup: the archive's name from the clock at that moment, its
// one entry a checked snapshot, replacement within one second, and no half
// archive or working folder left behind after a failure.
#include "common/appvalues.h"
#include "common/clock.h"
#include "common/connection.h"
#include "common/records.h"
#include "core/testdb.h"
#include "core/ziptestfiles.h"
#include "maintenance/core/backup.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>
#include <zip.h>

namespace {

const QString kArchive = QStringLiteral("DatabaseBackup_Zerovan_Pelarin_1403_02_11_090507.zip");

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

// The TaxValue stored in a database held as bytes.
QString taxIn(const QByteArray &database) {
  QTemporaryDir dir;
  const QString path = dir.filePath("x.db");
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly))
    return {};
  file.write(database);
  file.close();
  QString value;
  {
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "read");
    db.setDatabaseName(path);
    if (db.open()) {
      QSqlQuery query(db);
      if (query.exec("SELECT SettingValue FROM Setting WHERE SettingName = 'TaxValue'") && query.next())
        value = query.value(0).toString();
    }
  }
  QSqlDatabase::removeDatabase("read");
  return value;
}

QStringList backupFolderEntries(const QString &programFolder) {
  return QDir(Backup::backupFolder(programFolder)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
}

} // namespace

class TstBackup : public QObject {
  Q_OBJECT
private slots:
  void init() {
    TodayDate = QStringLiteral("1403/02/11");
    Clock::setSource([] { return QDateTime(QDate(2024, 4, 30), QTime(9, 5, 7)); });
  }

  void stamp_data() {
    QTest::addColumn<QString>("date");
    QTest::addColumn<QTime>("time");
    QTest::addColumn<QString>("stamp");
    QTest::newRow("morning") << "1403/02/11" << QTime(9, 5, 7) << "Zerovan_Pelarin_1403_02_11_090507";
    QTest::newRow("24-hour") << "1399/12/30" << QTime(23, 59, 59) << "Zerovan_Pelarin_1399_12_30_235959";
  }

  void stamp() {
    QFETCH(QString, date);
    QFETCH(QTime, time);
    QFETCH(QString, stamp);
    QCOMPARE(Backup::stamp(date, time), stamp);
    QCOMPARE(Backup::archiveFileName(stamp), "DatabaseBackup_" + stamp + ".zip");
  }

  void exitBackupWritesOneArchive() {
    TestDb db;
    TLib::ExecSql("UPDATE Setting SET SettingValue = '9.5' WHERE SettingName = 'TaxValue'");
    TConnectionForm::close(); // the exit backup runs with the connection closed
    QVERIFY(Backup::ExitBackup(db.folder()));
    QCOMPARE(backupFolderEntries(db.folder()), QStringList{kArchive});
    const QList<Entry> entries = readArchive(QDir(Backup::backupFolder(db.folder())).filePath(kArchive));
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries[0].name, QStringLiteral("Pelarin.db"));
    QCOMPARE(entries[0].method, int(ZIP_CM_DEFLATE));
    QCOMPARE(taxIn(entries[0].data), QStringLiteral("9.5"));
  }

  // A program started yesterday and left open: the archive carries today's date.
  void nameTakesTheDateOfThisMoment() {
    TestDb db;
    TodayDate = QStringLiteral("1403/02/10");
    const Backup::Result result = Backup::MakeDatabaseBackup(db.folder());
    QVERIFY2(result.ok(), qPrintable(result.errorText));
    QCOMPARE(QFileInfo(result.archivePath).fileName(), kArchive);
  }

  // Two backups within one second never lose the first: the second gets a counter.
  void sameSecondKeepsBothArchives() {
    TestDb db;
    const Backup::Result first = Backup::MakeDatabaseBackup(db.folder()); // connection open, as the window does
    QVERIFY(first.ok());
    TLib::ExecSql("UPDATE Setting SET SettingValue = '7' WHERE SettingName = 'TaxValue'");
    const Backup::Result second = Backup::MakeDatabaseBackup(db.folder());
    QVERIFY(second.ok());
    const QString secondName = QString(kArchive).replace(".zip", "_2.zip");
    QCOMPARE(QFileInfo(second.archivePath).fileName(), secondName);
    QCOMPARE(backupFolderEntries(db.folder()), (QStringList{kArchive, secondName}));
    QVERIFY(taxIn(readArchive(first.archivePath).value(0).data) != QStringLiteral("7"));
    QCOMPARE(taxIn(readArchive(second.archivePath).value(0).data), QStringLiteral("7"));
  }

  void missingDatabase() {
    TestDb db(false);
    QVERIFY(QFile::remove(db.databasePath()));
    const Backup::Result result = Backup::MakeDatabaseBackup(db.folder());
    QCOMPARE(result.outcome, Backup::Outcome::DatabaseMissing);
    QVERIFY(!Backup::ExitBackup(db.folder()));
    QVERIFY(!QFileInfo::exists(db.databasePath())); // not created by the attempt
    QVERIFY(backupFolderEntries(db.folder()).isEmpty());
  }

  // A damaged database is not archived as if it were a backup; nothing is left.
  void damagedDatabaseIsRefused() {
    TestDb db(false);
    QByteArray bytes = fileBytes(db.databasePath());
    for (int i = 2 * 4096; i < 6 * 4096 && i < bytes.size(); ++i)
      bytes[i] = char(i * 37);
    QFile file(db.databasePath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    const Backup::Result result = Backup::MakeDatabaseBackup(db.folder());
    QVERIFY(result.outcome == Backup::Outcome::DatabaseDamaged || result.outcome == Backup::Outcome::CopyFailed);
    QVERIFY(!result.errorText.isEmpty());
    QVERIFY(backupFolderEntries(db.folder()).isEmpty());
  }

  void failedArchiveLeavesNoHalfFile() {
    TestDb db;
    // What has the archive's name (here a folder) stays as it was; the archive
    // takes the next name, and neither a partial archive nor a working folder is left.
    const QDir folder(Backup::backupFolder(db.folder()));
    QVERIFY(folder.mkpath(kArchive));
    QFile inside(folder.filePath(kArchive + "/keep"));
    QVERIFY(inside.open(QIODevice::WriteOnly));
    inside.write("kept");
    inside.close();
    const Backup::Result result = Backup::MakeDatabaseBackup(db.folder());
    QVERIFY2(result.ok(), qPrintable(result.errorText));
    const QString next = QString(kArchive).replace(".zip", "_2.zip");
    QCOMPARE(backupFolderEntries(db.folder()), (QStringList{kArchive, next}));
    QCOMPARE(fileBytes(folder.filePath(kArchive + "/keep")), QByteArray("kept"));

    // A backup folder that cannot be created fails as a whole.
    TestDb other;
    QFile blocker(Backup::backupFolder(other.folder()));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QVERIFY(!Backup::ExitBackup(other.folder()));
  }
};

QTEST_GUILESS_MAIN(TstBackup)
#include "tst_backup.moc"
