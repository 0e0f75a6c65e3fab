// Safe extraction from real ZIP archives: every hostile entry refuses the
// archive as a whole and writes nothing; the caps hold on the bytes actually
// inflated; a good archive comes out whole with permission bits only.
#include "common/safeextract.h"
#include "core/ziptestfiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

// Lets QTest::addColumn and QFETCH carry these types through the data tables.
Q_DECLARE_METATYPE(SafeExtract::Error)
Q_DECLARE_METATYPE(ZipItem)

namespace {

// Every file below the folder, relative, sorted.
QStringList filesBelow(const QString &folder) {
  // Hidden and system entries are included so that a leftover temporary file shows up too. The
  // iterator promises no order, hence the sort before lists are compared.
  QStringList files;
  QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
  while (it.hasNext())
    files << QDir(folder).relativeFilePath(it.next());
  files.sort();
  return files;
}

} // namespace

// Archives are built with writeZip and, where the library would not write the wanted damage,
// altered afterwards with patchFile. The tests work in temporary folders of their own, so a file
// list shows exactly what an extraction left behind.
class TstSafeExtract : public QObject {
  Q_OBJECT

private slots:
  void hostileArchivesAreRefused_data() {
    QTest::addColumn<QList<ZipItem>>("items");
    QTest::addColumn<SafeExtract::Error>("error");
    using E = SafeExtract::Error;
    const QByteArray data("data");
    const ZipItem good{"Pelarin.db", data};
    auto file = [&](const char *name) { return ZipItem{name, data}; };
    // The harmless entry comes first, so writing entries one by one until the bad one is met would
    // leave a file and fail the test.
    QTest::newRow("parent") << QList<ZipItem>{good, file("../Pelarin.db")} << E::UnsafeName;
    // One step down and two up ends above the target folder, although the name does not begin with
    // dots.
    QTest::newRow("inner parent") << QList<ZipItem>{file("a/../../x")} << E::UnsafeName;
    QTest::newRow("absolute") << QList<ZipItem>{file("/tmp/Pelarin.db")} << E::UnsafeName;
    // Backslashes and drive letters are refused on every platform, since these rows have no
    // platform condition.
    QTest::newRow("backslash parent") << QList<ZipItem>{file("..\\Pelarin.db")} << E::UnsafeName;
    QTest::newRow("drive letter") << QList<ZipItem>{file("C:Pelarin.db")} << E::UnsafeName;
    QTest::newRow("empty component") << QList<ZipItem>{file("a//Pelarin.db")} << E::UnsafeName;
    QTest::newRow("dot component") << QList<ZipItem>{file("./Pelarin.db")} << E::UnsafeName;
    QTest::newRow("control character") << QList<ZipItem>{file("a\nb")} << E::UnsafeName;
    QTest::newRow("not UTF-8") << QList<ZipItem>{file("\xff\xfe.db")} << E::NotUtf8;
    // The content of a link entry is its target, here a path outside the folder.
    QTest::newRow("symlink") << QList<ZipItem>{ZipItem{"Pelarin.db", "/etc/passwd", ZipItem::Symlink}}
                             << E::Link;
    QTest::newRow("device") << QList<ZipItem>{ZipItem{"Pelarin.db", "", ZipItem::Device}} << E::Device;
    QTest::newRow("encrypted") << QList<ZipItem>{ZipItem{"Pelarin.db", data, ZipItem::File, true}} << E::Encrypted;
    // The names differ only in case and would be one file on a file system that ignores case.
    QTest::newRow("same name by case") << QList<ZipItem>{good, file("PELARIN.DB")} << E::Duplicate;
  }

  void hostileArchivesAreRefused() {
    QFETCH(QList<ZipItem>, items);
    QFETCH(SafeExtract::Error, error);
    QTemporaryDir dir;
    const QString zip = dir.filePath("a.zip");
    QVERIFY(writeZip(zip, items));
    const QString out = dir.filePath("out");
    // The folder exists, so a missing folder cannot be the reason why extractAll fails below.
    QVERIFY(QDir().mkpath(out));
    SafeExtract::Archive archive;
    const SafeExtract::Result result = archive.open(zip);
    QCOMPARE(result.error, error);
    QVERIFY(!result.text.isEmpty());
    // A refused archive cannot be extracted, in part or in whole.
    QCOMPARE(archive.extractAll(out, {}).error, SafeExtract::Error::Open);
    // The list starts at the parent of the output folder, so it also catches a file that escaped:
    // "../Pelarin.db" would land right beside a.zip.
    QCOMPARE(filesBelow(dir.path()), QStringList{"a.zip"});
  }

  // libzip will not write two entries of one name: the second name is patched in.
  // (libzip itself already refuses to read such an archive.)
  void exactDuplicateIsRefused() {
    QTemporaryDir dir;
    const QString zip = dir.filePath("a.zip");
    QVERIFY(writeZip(zip, {{"Pelarin.db", "first"}, {"Pelarin.dX", "second"}}));
    // The replacement has the same length, which keeps the offsets in the archive valid.
    QCOMPARE(patchFile(zip, "Pelarin.dX", "Pelarin.db"), 2); // local and central header
    SafeExtract::Archive archive;
    const SafeExtract::Result result = archive.open(zip);
    // Either error will do, as it depends on whether libzip or the check in Archive notices the
    // duplicate first.
    QVERIFY(result.error == SafeExtract::Error::Duplicate || result.error == SafeExtract::Error::Open);
    QVERIFY(archive.entries().isEmpty());
  }

  // The caps count the bytes the entry really inflates to, not what it states.
  void inflatedBytesAreCapped() {
    QTemporaryDir dir;
    const QString zip = dir.filePath("a.zip");
    const QByteArray zeros(4 * 1024 * 1024, '\0'); // 4 MB in a few kB
    const QByteArray odd(300007, 'x');
    QVERIFY(writeZip(zip, {{"zeros", zeros}, {"odd", odd}, {"small", "tiny"}}));
    SafeExtract::Archive archive;
    QVERIFY(archive.open(zip).ok());
    // Shows that the data really was compressed, so a cap applied to the packed size would not
    // trigger in the checks below.
    QCOMPARE(QFileInfo(zip).size() < 64 * 1024, true);

    SafeExtract::Limits oneMegabyte;
    oneMegabyte.maxEntryBytes = 1024 * 1024;
    QCOMPARE(archive.extract("zeros", dir.filePath("zeros"), oneMegabyte).error, SafeExtract::Error::TooLarge);
    SafeExtract::Limits total;
    // The limit is 4194314 bytes. "zeros" takes 4194304 and leaves 10, so the 300007 bytes of
    // "odd" exceed it: the total counts across entries.
    total.maxTotalBytes = 4 * 1024 * 1024 + 10;
    QVERIFY(QDir().mkpath(dir.filePath("all")));
    QCOMPARE(archive.extractAll(dir.filePath("all"), total).error, SafeExtract::Error::TooLarge);
    // A disk without the room (the reserve larger than any disk) refuses as well.
    SafeExtract::Limits noRoom;
    // Half the maximum, so that adding an entry's size to it still fits in qint64.
    noRoom.keepFree = std::numeric_limits<qint64>::max() / 2;
    QCOMPARE(archive.extract("small", dir.filePath("small"), noRoom).error, SafeExtract::Error::TooLarge);
    // A refusal may not leave a partly written target behind.
    QVERIFY(!QFileInfo::exists(dir.filePath("zeros")));
    QVERIFY(!QFileInfo::exists(dir.filePath("small")));
  }

  void lyingSizeAndBadCrcAreRefused_data() {
    QTest::addColumn<QByteArray>("from");
    QTest::addColumn<QByteArray>("to");
    QTest::addColumn<SafeExtract::Error>("error");
    const QByteArray data(300007, 'x');
    QTest::newRow("states fewer bytes") << le32(300007) << le32(1000) << SafeExtract::Error::Inconsistent;
    QTest::newRow("states more bytes") << le32(300007) << le32(300100) << SafeExtract::Error::Inconsistent;
    // A nonzero mask always gives a different checksum, whatever the real one is.
    QTest::newRow("wrong CRC") << le32(zipCrc(data)) << le32(zipCrc(data) ^ 0x5a5a5a5a)
                               << SafeExtract::Error::Crc;
  }

  void lyingSizeAndBadCrcAreRefused() {
    QFETCH(QByteArray, from);
    QFETCH(QByteArray, to);
    QFETCH(SafeExtract::Error, error);
    QTemporaryDir dir;
    const QString zip = dir.filePath("a.zip");
    // Must be the same bytes as in the data function, or the CRC searched for is not in the file.
    QVERIFY(writeZip(zip, {{"Pelarin.db", QByteArray(300007, 'x')}}));
    // Size and CRC stand in both the local and the central header. Two replacements prove that
    // both were changed and that the pattern occurs nowhere else.
    QCOMPARE(patchFile(zip, from, to), 2);
    SafeExtract::Archive archive;
    // Opening succeeds because the two headers still agree. The false value shows only when the
    // entry is inflated.
    QVERIFY(archive.open(zip).ok());
    const QString target = dir.filePath("Pelarin.db");
    QCOMPARE(archive.extract("Pelarin.db", target, {}).error, error);
    QCOMPARE(filesBelow(dir.path()), QStringList{"a.zip"}); // no temporary file left either
  }

  // The updater's way: folders made, files whole, only permission bits kept,
  // and a link already in the folder never followed.
  void goodArchiveExtractsWithPermissionBitsOnly() {
    QTemporaryDir dir;
    const QString zip = dir.filePath("a.zip");
    // Mode 04755 carries the set-user-id bit on top of 0755. No entry exists for "docs/", so the
    // extraction has to create that folder itself.
    QVERIFY(writeZip(zip, {{"Tools/", "", ZipItem::Folder, false, 0755},
                           {"Tools/run", "#!/bin/sh\n", ZipItem::File, false, 04755},
                           {"Pelarin.db", "db", ZipItem::File, false, 0600},
                           {"docs/readme.txt", "متن", ZipItem::File, false, 0644}}));
    SafeExtract::Archive archive;
    QVERIFY(archive.open(zip).ok());
    QCOMPARE(archive.entries().size(), 4);
    // Folders are found without the trailing slash they have in the archive.
    QVERIFY(archive.find("Tools")->directory);
    const QString out = dir.filePath("out");
    QVERIFY(QDir().mkpath(out));
    QVERIFY(archive.extractAll(out, {}).ok());
    QCOMPARE(filesBelow(out), (QStringList{"Pelarin.db", "Tools/run", "docs/readme.txt"}));
    QCOMPARE(fileBytes(out + "/docs/readme.txt"), QByteArray("متن"));
    const QFileInfo run(out + "/Tools/run");
    QVERIFY(run.isExecutable());
    QVERIFY(!(QFile::permissions(run.filePath()) & QFile::WriteOther));
#ifdef Q_OS_UNIX
    struct stat st;
    QVERIFY(::stat(QFile::encodeName(run.filePath()).constData(), &st) == 0);
    // The mask 07000 covers set-user-id, set-group-id and the sticky bit, so none of the three may
    // survive.
    QCOMPARE(unsigned(st.st_mode & 07000), 0u); // no set-user-id
#endif

    const QString second = dir.filePath("second");
    const QString elsewhere = dir.filePath("elsewhere");
    QVERIFY(QDir().mkpath(second) && QDir().mkpath(elsewhere));
    // "Tools" now leads out of the target folder: following it would put "run" into the other
    // folder, which must stay empty.
    QVERIFY(QFile::link(elsewhere, second + "/Tools"));
    QCOMPARE(archive.extractAll(second, {}).error, SafeExtract::Error::UnsafeName);
    QVERIFY(QDir(elsewhere).isEmpty());
  }

  void notAnArchive() {
    QTemporaryDir dir;
    const QString path = dir.filePath("a.zip");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("this is text, not an archive");
    // Closing writes out the buffered text before the archive code opens the file.
    file.close();
    SafeExtract::Archive archive;
    QCOMPARE(archive.open(path).error, SafeExtract::Error::Open);
    QCOMPARE(archive.open(dir.filePath("missing.zip")).error, SafeExtract::Error::Open);
  }
};

// Extraction needs no fonts or windows, so a core application object is enough here.
QTEST_GUILESS_MAIN(TstSafeExtract)
#include "tst_safeextract.moc"
