// Signed updates: only an archive whose detached signature verifies against the
// trusted key passes; packing a folder into an update archive.
#include "core/updatetestkey.h"
#include "updater/core/updatepack.h"
#include "updater/core/updatesignature.h"
#include "updater/trustedkey.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <zip.h>

using UpdateSignature::Check;
// Exercises detached signature checking and folder packing on real files in one temporary
// directory. initTestCase writes three archives that the later tests share: a base one, a copy
// with one bit changed, and an unrelated one. The data table signs the base archive with the test
// secret key and pairs files, signatures and keys with the Check that verifies expects. The
// packing tests build their own folders, and the packed result goes back through signing and
// verification. Declaring Check as a metatype lets it be a column of the data table.
Q_DECLARE_METATYPE(UpdateSignature::Check)

namespace {

void writeFile(const QString &path, const QByteArray &data) {
  // Missing parents are made here, so callers can pass nested paths such as
  // release/Files/Reports/... directly.
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
  // A short write fails the test. The file closes when it goes out of scope, so the data is on
  // disk before the caller reads it.
  QCOMPARE(file.write(data), data.size());
}

QByteArray testPublicKey() { return UpdateSignature::FromHex(kUpdateTestPublicKeyHex, 32); }
QByteArray testSecretKey() { return UpdateSignature::FromHex(kUpdateTestSecretKeyHex, 64); }

// A signing failure is only logged here and comes back as an empty array; the caller's own checks
// have to catch it.
QByteArray sign(const QString &path, const QByteArray &secretKey) {
  QString error;
  const QByteArray signature = UpdateSignature::SignFile(path, secretKey, &error);
  if (signature.isEmpty())
    qWarning() << error;
  return signature;
}

} // namespace

class TstUpdaterSignature : public QObject {
  Q_OBJECT

private slots:
  void initTestCase() {
    QVERIFY(m_dir.isValid());
    QCOMPARE(testPublicKey().size(), 32);
    QCOMPARE(testSecretKey().size(), 64);
    // An archive larger than one read piece, so every piece is hashed.
    QByteArray body;
    for (int i = 0; i < 200000; ++i)
      body.append(char(i * 7));
    writeFile(archive(), body);
    // Byte 150000 holds 150000 * 7 mod 256 = 144 and becomes 145. The length stays 200000, so
    // nothing but the content, deep in the file, tells the two archives apart.
    body[150000] = char(body[150000] ^ 1);
    writeFile(tampered(), body);
    writeFile(other(), "another update");
  }

  void verifies_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("signature");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<Check>("expected");

    QByteArray otherPublic, otherSecret;
    // The pair is made afresh for each run. Its secret half signs one row and its public half
    // plays the trusted key in another.
    UpdateSignature::GenerateKeyPair(&otherPublic, &otherSecret);
    const QByteArray good = sign(archive(), testSecretKey());
    QVERIFY(good.endsWith('\n'));
    // A signature is 64 bytes, written as 128 hex digits and closed by a newline.
    QCOMPARE(good.trimmed().size(), 128);
    // The bit is flipped in the decoded bytes. In the text, 0x20 could merely turn 'a' into 'A',
    // which decodes to the same signature.
    QByteArray flipped = QByteArray::fromHex(good.trimmed());
    flipped[5] = char(flipped[5] ^ 0x20);

    QTest::newRow("good") << archive() << good << testPublicKey() << Check::Good;
    QTest::newRow("good, CRLF and upper case") << archive() << good.trimmed().toUpper() + "\r\n"
                                               << testPublicKey() << Check::Good;
    QTest::newRow("one bit of the archive changed") << tampered() << good << testPublicKey() << Check::Bad;
    QTest::newRow("signature of another archive") << other() << good << testPublicKey() << Check::Bad;
    QTest::newRow("signed with another key") << archive() << sign(archive(), otherSecret) << testPublicKey()
                                             << Check::Bad;
    QTest::newRow("other trusted key") << archive() << good << otherPublic << Check::Bad;
    // The altered bytes are encoded as hex again, so the text is well formed and the answer must
    // be Bad, not Malformed.
    QTest::newRow("one bit of the signature changed") << archive() << flipped.toHex() << testPublicKey()
                                                      << Check::Bad;
    // A signature of nothing but a line break counts as Missing, the same answer signatureFile
    // expects for an absent file.
    QTest::newRow("empty signature") << archive() << QByteArray("\n") << testPublicKey() << Check::Missing;
    // 126 digits are still valid hex, 63 bytes, so only the length can give this one away.
    QTest::newRow("short signature") << archive() << good.left(126) << testPublicKey() << Check::Malformed;
    QTest::newRow("not hex") << archive() << QByteArray(128, 'z') << testPublicKey() << Check::Malformed;
    QTest::newRow("raw bytes") << archive() << QByteArray::fromHex(good.trimmed()) << testPublicKey()
                               << Check::Malformed;
    QTest::newRow("no key") << archive() << good << QByteArray() << Check::NoKey;
    // A key of 31 bytes is treated as no key at all, not as a key that fails to match.
    QTest::newRow("short key") << archive() << good << testPublicKey().left(31) << Check::NoKey;
    // Nothing writes none.zip. The signature and key are both good, so the missing file alone
    // decides the result.
    QTest::newRow("no archive") << m_dir.filePath("none.zip") << good << testPublicKey() << Check::Unreadable;
  }

  void verifies() {
    QFETCH(QString, file);
    QFETCH(QByteArray, signature);
    QFETCH(QByteArray, key);
    QFETCH(Check, expected);
    QCOMPARE(UpdateSignature::VerifyFile(file, signature, key), expected);
  }

  void signatureFile() {
    const QString sigPath = archive() + QStringLiteral(".sig");
    // Removing any leftover makes the first check see a truly absent signature file.
    QFile::remove(sigPath);
    // The second argument is a QString here, which selects the overload that reads the signature
    // from a path; verifies passes the signature bytes.
    QCOMPARE(UpdateSignature::VerifyFile(archive(), sigPath, testPublicKey()), Check::Missing);
    writeFile(sigPath, sign(archive(), testSecretKey()));
    QCOMPARE(UpdateSignature::VerifyFile(archive(), sigPath, testPublicKey()), Check::Good);
    QCOMPARE(UpdateSignature::VerifyFile(other(), sigPath, testPublicKey()), Check::Bad);
  }

  void trustedKeyIsAKeyOrNone() {
    const QByteArray key = UpdateSignature::TrustedPublicKey();
    // Both kinds of build pass, with or without a key; any length other than 0 or 32 fails.
    QVERIFY(key.isEmpty() || key.size() == 32);
  }

  void packsAFolderIntoASignedArchive() {
    const QString folder = m_dir.filePath(QStringLiteral("release"));
    writeFile(folder + QStringLiteral("/Pelarin"), "program");
    // The mode is 0705: all rights for the owner, none for the group, read and execute for others.
    // Being unusual, it cannot be mistaken for a common default such as 0644 or 0755.
    QVERIFY(QFile::setPermissions(folder + QStringLiteral("/Pelarin"),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther |
                                      QFile::ExeOther));
    writeFile(folder + QStringLiteral("/Files/Reports/فاکتور.xml"), "<report/>");
    // An empty folder has no file to imply it, so it must get an entry of its own.
    QVERIFY(QDir(folder).mkpath(QStringLiteral("Tools")));
    const QString zipPath = m_dir.filePath(QStringLiteral("out/pelarin.zip"));
    QVERIFY(QDir().mkpath(QFileInfo(zipPath).path()));
    QString error;
    QVERIFY2(UpdatePack::PackFolder(folder, zipPath, &error), qPrintable(error));
    // The .part name must be gone once packing has succeeded.
    QVERIFY(!QFile::exists(zipPath + QStringLiteral(".part")));
    QCOMPARE(UpdateSignature::VerifyFile(zipPath, sign(zipPath, testSecretKey()), testPublicKey()), Check::Good);

    int code = 0;
    zip_t *zip = zip_open(QFile::encodeName(zipPath).constData(), ZIP_RDONLY, &code);
    QVERIFY(zip);
    QStringList names;
    QHash<QString, quint32> modes;
    for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i) {
      const QString name = QString::fromUtf8(zip_get_name(zip, zip_uint64_t(i), ZIP_FL_ENC_GUESS));
      names << name;
      zip_uint8_t system = 0;
      zip_uint32_t attributes = 0;
      zip_file_get_external_attributes(zip, zip_uint64_t(i), 0, &system, &attributes);
      // The upper 16 bits hold the Unix mode, and the mask drops the file type: 0100705 & 0777
      // gives 0705.
      modes.insert(name, (attributes >> 16) & 0777);
    }
    // Closes the archive without writing anything back.
    zip_discard(zip);
    // Sorting keeps the test independent of the order in which entries were packed. Names are
    // relative to the packed folder, and folder entries end in a slash.
    names.sort();
    QCOMPARE(names, (QStringList{"Files/", "Files/Reports/", QStringLiteral("Files/Reports/فاکتور.xml"), "Pelarin",
                                 "Tools/"}));
    QCOMPARE(modes.value(QStringLiteral("Pelarin")), 0705u);
  }

  void packRefusesALink() {
    const QString folder = m_dir.filePath(QStringLiteral("linked"));
    writeFile(folder + QStringLiteral("/a.txt"), "a");
    // The link stands beside an ordinary file, so one link is enough to refuse the whole folder.
    QVERIFY(QFile::link(QStringLiteral("/etc/passwd"), folder + QStringLiteral("/Tools")));
    const QString zipPath = m_dir.filePath(QStringLiteral("linked.zip"));
    QString error;
    QVERIFY(!UpdatePack::PackFolder(folder, zipPath, &error));
    // The error has to name the entry that was refused.
    QVERIFY2(error.contains(QLatin1String("Tools")), qPrintable(error));
    // A refusal leaves neither the archive nor its .part file behind.
    QVERIFY(!QFile::exists(zipPath));
    QVERIFY(!QFile::exists(zipPath + QStringLiteral(".part")));
  }

private:
  QString archive() const { return m_dir.filePath(QStringLiteral("pelarin.zip")); }
  QString tampered() const { return m_dir.filePath(QStringLiteral("tampered.zip")); }
  QString other() const { return m_dir.filePath(QStringLiteral("other.zip")); }
  // Owns every file the tests write and removes the directory when the test object is destroyed.
  QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TstUpdaterSignature)
#include "tst_updater_signature.moc"
