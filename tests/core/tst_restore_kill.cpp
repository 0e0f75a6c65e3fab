// pelarin-admin restore killed at each of its renames and links: right after
// the kill DB/Pelarin.db is a whole database, either the one it replaced or the
// archive's, and the next run of the program leaves nothing of the stopped
// restore behind. The archive lies in a read-only folder: nothing is ever
// written beside it.
#include "common/connection.h"
#include "common/records.h"
#include "common/settings.h"
#include "common/snapshot.h"
#include "core/killrun.h"
#include "core/testdb.h"
#include "core/ziptestfiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QString adminPath() { return QDir(QStringLiteral(PELARIN_PROGRAM_DIR)).filePath(QStringLiteral("pelarin-admin")); }

QString taxOf(const QString &database) {
  TConnectionForm::open(database);
  const QString tax = TLib::ReadSetting("TaxValue");
  TConnectionForm::close();
  return tax;
}

void setTax(const QString &database, const QString &tax) {
  TConnectionForm::open(database);
  QVERIFY(TLib::WriteSetting("TaxValue", tax));
  TConnectionForm::close();
}

} // namespace

class TstRestoreKill : public QObject {
  Q_OBJECT

private slots:
  void killedAtEachRename() {
    const QString why = KillRun::Unavailable();
    if (!why.isEmpty())
      QSKIP(qPrintable(why));
    TestDb db(false);
    const QString database = db.databasePath();
    // The archive holds tax 11; the database it replaces holds 99.
    setTax(database, "11");
    QTemporaryDir stick;
    const QString archive = stick.filePath("backup.zip");
    QVERIFY(writeZip(archive, {{"Pelarin.db", fileBytes(database)}}));
    QVERIFY(QFile::setPermissions(stick.path(), QFile::ReadOwner | QFile::ExeOwner));
    setTax(database, "99");
    const QByteArray current = fileBytes(database);

    int kills = 0;
    for (const QString &call : KillRun::NameCalls()) {
      for (int n = 1;; ++n) {
        QDir(db.folder()).removeRecursively();
        QVERIFY(QDir().mkpath(QFileInfo(database).path()));
        QVERIFY(writeFileWithMode(database, current));
        const KillRun::Result run =
            KillRun::Run(call, n, adminPath(), {QStringLiteral("--folder"), db.folder(), QStringLiteral("restore"), archive});
        QVERIFY2(run.started, qPrintable(call));
        const QString at = QStringLiteral("killed at %1 #%2").arg(call).arg(n);
        if (!run.killed) {
          QVERIFY2(run.exitCode == 0, qPrintable(at + QStringLiteral(": exit %1 ").arg(run.exitCode) + run.output));
          QCOMPARE(taxOf(database), QStringLiteral("11"));
          break;
        }
        ++kills;
        QCOMPARE(QDir(stick.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"backup.zip"});
        QString error;
        QVERIFY2(Snapshot::CheckIntegrity(database, &error), qPrintable(at + ": " + error));
        const QString tax = taxOf(database);
        QVERIFY2(tax == "99" || tax == "11", qPrintable(at + ": tax " + tax));
        // The next run (any command) finishes the restore and clears what it left.
        QProcess next;
        next.start(adminPath(), {QStringLiteral("--folder"), db.folder(), QStringLiteral("backup")});
        QVERIFY(next.waitForFinished(60000));
        QVERIFY2(next.exitCode() == 0, next.readAllStandardError().constData());
        QCOMPARE(taxOf(database), tax);
        QStringList left = everythingBelow(db.folder());
        left.removeIf([](const QString &path) {
          return path == "BackUp" || (path.startsWith("BackUp/DatabaseBackup_") && path.endsWith(".zip"));
        });
        QVERIFY2(left == (QStringList{"DB", "DB/Pelarin.db"}), qPrintable(at + ": " + left.join(", ")));
      }
    }
    QVERIFY(QFile::setPermissions(stick.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QVERIFY(kills >= 2);
    qInfo("restore: %d renames and links, each one killed", kills);
  }
};

QTEST_GUILESS_MAIN(TstRestoreKill)
#include "tst_restore_kill.moc"
