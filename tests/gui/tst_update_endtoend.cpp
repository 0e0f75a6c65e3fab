// The whole update path with the real program file: Pelarin's main window sees
// a newer version on the loopback server, its update label starts the updater
// and Pelarin closes; the updater's window installs the signed update (the
// real Pelarin program file of the new version) and upgrades the database with
// the shipped upgrade scripts; its "start Pelarin" button starts the installed
// program, whose caption shows the new version.
#include "common/appvalues.h"
#include "common/connection.h"
#include "common/programfolder.h"
#include "core/novarel_fixture.h"
#include "core/testdb.h"
#include "gui/modaldriver.h"
#include "gui/shell_fixture.h"
#include "common/versioncheck.h"
#include "shell/mainform.h"
#include "common/settings.h"
#include "updater/core/fileversion.h"
#include "updater/core/updatepack.h"
#include "updater/novarelform.h"
#include "windowservices/dialogservices.h"
#include "windowservices/seams.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSqlQuery>
#include <QtTest>

namespace {

QByteArray readFile(const QString &path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &data, bool executable = false) {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(data) != data.size())
    return false;
  file.close();
  return !executable || file.setPermissions(file.permissions() | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
}

QString builtProgram(const QString &name) { return QDir(QStringLiteral(PELARIN_PROGRAM_DIR)).filePath(name); }

} // namespace

class TstUpdateEndToEnd : public QObject {
  Q_OBJECT

private slots:
  void initTestCase() {
    QVERIFY(m_settings.install());
    Seams::setTestMode(true);
  }

  void labelToNewCaption() {
    if (!VersionCheck::IsOnline())
      QSKIP("the machine reports no network connection");
    const QByteArray program = readFile(builtProgram(QStringLiteral("Pelarin")));
    const QString installed = FileVersion::FromBytes(program);
    QVERIFY2(!installed.isEmpty(), "the built Pelarin carries no version marker");
    QStringList parts = installed.split(QLatin1Char('.'));
    parts.last() = QString::number(parts.last().toInt() + 1);
    const QString newer = parts.join(QLatin1Char('.'));
    if (newer.size() != installed.size())
      QSKIP("the next version's text is longer than this one's");
    // The new program file: the same program with the new version in its marker.
    QByteArray newProgram = program;
    QCOMPARE(newProgram.count(FileVersion::MarkerText(installed)), 1);
    newProgram.replace(FileVersion::MarkerText(installed), FileVersion::MarkerText(newer));

    TestDb db(false);
    const QDir root(db.folder());
    ProgramFolder::setPath(root.path());
    LoopbackHttp server(LoopbackHttp::Mode::Reply);
    const QString serverUrl = server.baseUrl().toString();
    QVERIFY(writeFile(root.filePath(QStringLiteral("Pelarin")), program, true));
    QVERIFY(writeFile(root.filePath(QStringLiteral("Setting.ini")), NovarelFixture::settingsText(serverUrl, QStringLiteral("installed")).toUtf8()));
    QVERIFY(QFile::copy(builtProgram(QStringLiteral("Update/DB.sqlite")), root.filePath(QStringLiteral("Update/DB.sqlite"))) ||
            (QDir().mkpath(root.filePath(QStringLiteral("Update"))) &&
             QFile::copy(builtProgram(QStringLiteral("Update/DB.sqlite")), root.filePath(QStringLiteral("Update/DB.sqlite")))));
    // What the label starts: here a stand-in that notes it was started, as the
    // updater's window below runs in this process.
    const QString started = root.filePath(QStringLiteral("updater-started"));
    QVERIFY(writeFile(root.filePath(QStringLiteral("Novarel")), QStringLiteral("#!/bin/sh\ntouch '%1'\n").arg(started).toUtf8(), true));
    // A database as the older program left it: no customer search index.
    TConnectionForm::open(db.databasePath());
    for (const char *sql : {"DROP TRIGGER TR_PersonSearch_Insert", "DROP TRIGGER TR_PersonSearch_Delete",
                            "DROP TRIGGER TR_PersonSearch_Update", "DROP TABLE PersonSearch"})
      QVERIFY(QSqlQuery(SQLConn()).exec(QString::fromLatin1(sql)));
    TConnectionForm::close();

    // The maker publishes the update: version file, archive, signature.
    QTemporaryDir update;
    QVERIFY(writeFile(QDir(update.path()).filePath(QStringLiteral("Pelarin")), newProgram, true));
    QVERIFY(QDir().mkpath(QDir(update.path()).filePath(QStringLiteral("Update"))));
    QVERIFY(QFile::copy(builtProgram(QStringLiteral("Update/DB.sqlite")), QDir(update.path()).filePath(QStringLiteral("Update/DB.sqlite"))));
    QTemporaryDir work;
    QString error;
    const QString archive = work.filePath(QStringLiteral("pelarin.zip"));
    QVERIFY2(UpdatePack::PackFolder(update.path(), archive, &error), qPrintable(error));
    const QByteArray archiveBytes = readFile(archive);
    server.setRoute(QStringLiteral("/app/Zerovan/Pelarin/version.txt"), 200, newer.toUtf8() + "\n");
    server.setRoute(NovarelFixture::archivePath(), 200, archiveBytes);
    server.setRoute(NovarelFixture::archivePath() + QStringLiteral(".sig"), 200, NovarelFixture::sign(archiveBytes));

    // Pelarin: the newer version shows the label; a click starts the updater and closes.
    TLib::SaveSetting(QLatin1String(VersionCheck::kServerSetting), serverUrl);
    TConnectionForm::open(db.databasePath());
    CurrentVersion = installed;
    AskBackupOnExit = true;
    MainForm = new TMainForm;
    MainForm->show();
    QVERIFY(waitUntil([] { return DockedWindow != nullptr; }));
    auto *label = MainForm->findChild<QLabel *>(QStringLiteral("UpdateLabel"));
    QTRY_VERIFY_WITH_TIMEOUT(label->isVisible(), 10000);
    QCOMPARE(LatestVersion, newer);
    QTest::mouseClick(label, Qt::LeftButton);
    QVERIFY(!MainForm->isVisible());
    QVERIFY(!TConnectionForm::isOpen());
    QVERIFY(waitUntil([&] { return QFile::exists(started); }, 5000));
    destroyMainForm();

    // Novarel's window: installs and upgrades by itself once shown.
    UpdateSequence::Options options = NovarelFixture().options();
    options.root = root.path();
    TNovarelForm form(options);
    QStringList informed;
    form.inform = [&informed](const QString &text) { informed << text; };
    form.askContinue = [](const QString &) { return false; };
    form.show();
    QTRY_COMPARE_WITH_TIMEOUT(form.runs(), 1, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!form.isRunning(), 60000);
    const QString log = form.findChild<QPlainTextEdit *>(QStringLiteral("UpdateMemo"))->toPlainText();
    QVERIFY2(log.contains(QStringLiteral("بروزرسانی با موفقیت انجام شد")), qPrintable(log));
    QVERIFY(log.contains(QStringLiteral("اسکریپت ارتقای پایگاه داده با موفقیت انجام شد")));
    QCOMPARE(informed.size(), 1);
    QCOMPARE(FileVersion::Read(root.filePath(QStringLiteral("Pelarin"))), newer);
    QCOMPARE(FileVersion::Read(root.filePath(QStringLiteral("old/Pelarin_old"))), installed);
    TConnectionForm::open(db.databasePath());
    QSqlQuery query(SQLConn());
    QVERIFY(query.exec(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'PersonSearch'")) && query.next());
    QCOMPARE(query.value(0).toInt(), 1);
    query.finish();
    TConnectionForm::close();

    // "Start Pelarin" starts the installed program; its caption has the new version.
    QString caption;
    form.startProgram = [&caption](const QString &path) {
      QProcess pelarin;
      pelarin.start(path, {QStringLiteral("--version")});
      if (!pelarin.waitForFinished(30000))
        return false;
      caption = QString::fromUtf8(pelarin.readAllStandardOutput()).trimmed();
      return pelarin.exitCode() == 0;
    };
    form.findChild<QPushButton *>(QStringLiteral("StartPelarinButton"))->click();
    QVERIFY2(caption.contains(QStringLiteral(" - Ver.") + newer + QStringLiteral(" - ")), qPrintable(caption));
    QVERIFY(!form.isVisible());
    ProgramFolder::setPath(QString());
  }

private:
  ShellTestSettings m_settings;
};

QTEST_MAIN(TstUpdateEndToEnd)
#include "tst_update_endtoend.moc"
