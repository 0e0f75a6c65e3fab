// The publishing tool's pack, run as the maker runs it: with the update folder
// named relative to the working folder or absolute, the archive holds the
// folder's contents at its root; an archive the updater would refuse is never
// written.
#include "common/safeextract.h"
#include "core/novarel_fixture.h"
#include "core/updatetestkey.h"
#include "updater/core/updatepack.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Creates missing parent folders first, so a nested name such as "Update/DB.sqlite" needs no setup
// by the caller. A short write counts as failure.
bool writeFile(const QString &path, const QByteArray &data) {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// An exitCode of -1 stands for a tool that did not exit normally, which keeps a crash apart from
// the tool's own codes.
struct Packed {
  int exitCode = -1;
  QString error;
};

// Runs the tool with workingFolder as its current directory. The relative key name "maker.key" is
// looked up there, so a caller must write the key into that folder first.
Packed pack(const QString &workingFolder, const QString &folder, const QString &archive) {
  QProcess tool;
  tool.setWorkingDirectory(workingFolder);
  tool.start(QStringLiteral(PELARIN_PUBLISH_TOOL),
             {QStringLiteral("pack"), folder, archive, QStringLiteral("1.1.0.0"), QStringLiteral("maker.key")});
  // Blocks for up to 60 seconds; the exit status and the error text are read only after this wait.
  tool.waitForFinished(60000);
  return {tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1,
          QString::fromUtf8(tool.readAllStandardError())};
}

} // namespace

class TstPublishTool : public QObject {
  Q_OBJECT

private slots:
  void packLaysTheFolderAtTheRoot_data() {
    QTest::addColumn<QString>("folder");
    QTest::newRow("relative, as the README writes it") << QStringLiteral("update-folder/");
    QTest::newRow("relative") << QStringLiteral("./update-folder");
    QTest::newRow("absolute") << QStringLiteral("@/update-folder");
  }
  void packLaysTheFolderAtTheRoot() {
    QFETCH(QString, folder);
    QTemporaryDir work;
    // The temporary path is unknown when the data rows are built, so "@" holds its place.
    // "@/update-folder" becomes an absolute path here, while the two relative rows contain no "@"
    // and pass unchanged.
    folder.replace(QLatin1Char('@'), work.path());
    QVERIFY(QDir(work.path()).mkpath("out"));
    QVERIFY(writeFile(work.filePath("maker.key"), kUpdateTestSecretKeyHex));
    QVERIFY(writeFile(work.filePath("update-folder/Pelarin"), NovarelFixture::programBytes("new", "1.1.0.0")));
    QVERIFY(writeFile(work.filePath("update-folder/Update/DB.sqlite"), "scripts"));
    const Packed packed = pack(work.path(), folder, QStringLiteral("out/pelarin.zip"));
    QVERIFY2(packed.exitCode == 0, qPrintable(packed.error));
    SafeExtract::Archive archive;
    QVERIFY(archive.open(work.filePath("out/pelarin.zip")).ok());
    QStringList names;
    for (const SafeExtract::Entry &entry : archive.entries())
      names << entry.name;
    // The order counts too, and the folder "Update" has an entry of its own before its file. No
    // name carries the "update-folder/" prefix.
    QCOMPARE(names, (QStringList{"Pelarin", "Update", "Update/DB.sqlite"}));
    QVERIFY(QFileInfo::exists(work.filePath("out/pelarin.zip.sig")));
    QVERIFY(QFileInfo::exists(work.filePath("out/version.txt")));
  }

  // A name the updater refuses (a backslash) makes no archive at all.
  void refusedLayoutWritesNothing() {
    QTemporaryDir work;
    QVERIFY(QDir(work.path()).mkpath("out"));
    QVERIFY(writeFile(work.filePath("maker.key"), kUpdateTestSecretKeyHex));
    QVERIFY(writeFile(work.filePath("update-folder/Pelarin"), NovarelFixture::programBytes("new", "1.1.0.0")));
    // On Linux a backslash is an ordinary character in a file name, so this creates one file
    // directly in update-folder.
    QVERIFY(writeFile(work.filePath("update-folder/Files\\evil.txt"), "x"));
    const Packed packed = pack(work.path(), "update-folder", "out/pelarin.zip");
    // Exactly 1 is expected: a crash would give -1 and must not pass as a refusal.
    QCOMPARE(packed.exitCode, 1);
    QVERIFY2(packed.error.contains("unsafe"), qPrintable(packed.error));
    // The out folder exists and stays empty, so neither the archive nor its signature nor
    // version.txt was left behind.
    QCOMPARE(QDir(work.filePath("out")).entryList(QDir::Files), QStringList());
  }
};

QTEST_GUILESS_MAIN(TstPublishTool)
#include "tst_publish_tool.moc"
