// The tax system's token and invoice envelopes: a JWS signed with the
// taxpayer's key that checks against the certificate it carries, a JWE only the
// server's key opens, and the keys refused when they do not belong together.
#include "core/taxtestkeys.h"
#include "taxpayers/core/taxcrypto.h"
#include "taxpayers/core/taxkeys.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace Taxpayers;

namespace {

QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes,
                  QFileDevice::Permissions mode = QFile::ReadOwner | QFile::WriteOwner) {
  QFile f(dir.filePath(name));
  f.open(QIODevice::WriteOnly);
  f.write(bytes);
  f.close();
  f.setPermissions(mode);
  return f.fileName();
}

QFileDevice::Permissions othersMay(const QString &path) {
  return QFileInfo(path).permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther);
}

} // namespace

class TestTaxCrypto : public QObject {
  Q_OBJECT

private slots:
  void signedTokenChecksAgainstItsCertificate() {
    const TaxTestKeys::Pair pair = TaxTestKeys::Make();
    QString why;
    const auto signer = Signer::FromPem(pair.keyPem, pair.certPem, {}, &why);
    QVERIFY2(signer, qPrintable(why));
    const QByteArray payload = R"({"nonce":"abc","clientId":"DEF5GH"})";
    const QByteArray jws = signer->sign(payload, QDateTime(QDate(2024, 3, 6), QTime(13, 16, 11), QTimeZone::utc()));

    const QJsonObject header = QJsonDocument::fromJson(FromBase64Url(jws.split('.').at(0))).object();
    QCOMPARE(header.value("alg").toString(), QStringLiteral("RS256"));
    QCOMPARE(header.value("typ").toString(), QStringLiteral("jose"));
    QCOMPARE(header.value("sigT").toString(), QStringLiteral("2024-03-06T13:16:11Z"));
    QCOMPARE(header.value("crit").toArray(), QJsonArray{"sigT"});
    QByteArray cert;
    QCOMPARE(VerifyJws(jws, &cert), payload);
    QCOMPARE(cert, signer->certificateBase64());

    // A changed payload, or a signature by another key under this certificate, fails.
    QList<QByteArray> parts = jws.split('.');
    parts[1] = Base64Url(R"({"nonce":"abd","clientId":"DEF5GH"})");
    QVERIFY(VerifyJws(parts.join('.')).isEmpty());
    const TaxTestKeys::Pair other = TaxTestKeys::Make();
    const QByteArray foreign = Signer::FromPem(other.keyPem, other.certPem, {}, nullptr)->sign(payload, QDateTime::currentDateTimeUtc());
    parts = foreign.split('.');
    QJsonObject forged = QJsonDocument::fromJson(FromBase64Url(parts.at(0))).object();
    forged.insert("x5c", QJsonArray{QString::fromLatin1(cert)});
    parts[0] = Base64Url(QJsonDocument(forged).toJson(QJsonDocument::Compact));
    QVERIFY(VerifyJws(parts.join('.')).isEmpty());
  }

  void keysThatDoNotBelongTogether() {
    const TaxTestKeys::Pair a = TaxTestKeys::Make(), b = TaxTestKeys::Make();
    QString why;
    QVERIFY(!Signer::FromPem(a.keyPem, b.certPem, {}, &why));
    QCOMPARE(why, QStringLiteral("the key does not match the certificate"));
    QVERIFY(!Signer::FromPem("not a key", a.certPem, {}, &why));
    QVERIFY(!Signer::FromPem(a.keyPem, "not a certificate", {}, &why));
    QCOMPARE(why, QStringLiteral("the certificate is not a readable PEM certificate"));
    // A key under a password opens with it only.
    const TaxTestKeys::Pair locked = TaxTestKeys::Make("s3cret");
    QVERIFY(!Signer::FromPem(locked.keyPem, locked.certPem, {}, nullptr));
    QVERIFY(!Signer::FromPem(locked.keyPem, locked.certPem, "wrong", nullptr));
    QVERIFY(Signer::FromPem(locked.keyPem, locked.certPem, "s3cret", nullptr));
  }

  // pelarin-admin taxpayers set-key: a key and certificate that belong together
  // are copied into the private folder, readable by the owner only; anything
  // else is refused with the reason and stores nothing.
  void setKeyCommand() {
    QTemporaryDir folder, files;
    const TaxTestKeys::Pair pair = TaxTestKeys::Make(), other = TaxTestKeys::Make();
    auto write = [&files](const char *name, const QByteArray &bytes) {
      QFile f(files.filePath(QString::fromLatin1(name)));
      f.open(QIODevice::WriteOnly);
      f.write(bytes);
      return f.fileName();
    };
    const QString key = write("key.pem", pair.keyPem), cert = write("cert.pem", pair.certPem),
                  otherCert = write("other.pem", other.certPem);
    auto run = [&folder](const QStringList &args, QString *out, QString *err) {
      QProcess p;
      p.start(QDir(QStringLiteral(PELARIN_PROGRAM_DIR)).filePath(QStringLiteral("pelarin-admin")),
              QStringList{"taxpayers", "set-key"} + args + QStringList{"--folder", folder.path()});
      p.waitForFinished(60000);
      *out = QString::fromUtf8(p.readAllStandardOutput());
      *err = QString::fromUtf8(p.readAllStandardError());
      return p.exitCode();
    };
    QString out, err;
    QCOMPARE(run({key, otherCert}, &out, &err), 1);
    QCOMPARE(err, QStringLiteral("set-key: the key does not match the certificate\n"));
    QCOMPARE(run({key, files.filePath("missing.pem")}, &out, &err), 1);
    QVERIFY2(err.startsWith("set-key: cannot read "), qPrintable(err));
    QVERIFY(!QFileInfo::exists(PrivateFolder(folder.path()) + "/key.pem"));

    QCOMPARE(run({key, cert}, &out, &err), 0);
    QVERIFY2(err.isEmpty() && out.startsWith("set-key: "), qPrintable(out + err));
    const QString stored = PrivateFolder(folder.path()) + "/key.pem";
    QCOMPARE(QFile::permissions(stored) & ~(QFile::ReadUser | QFile::WriteUser), QFile::ReadOwner | QFile::WriteOwner);
    QCOMPARE(QFileInfo(PrivateFolder(folder.path())).permissions() & (QFile::ReadOther | QFile::ReadGroup), QFileDevice::Permissions());
    QCOMPARE(QFileInfo(stored).permissions() & (QFile::ReadOther | QFile::ReadGroup), QFileDevice::Permissions());
    QString why;
    const auto signer = LoadSigner(folder.path(), {}, &why);
    QVERIFY2(signer, qPrintable(why));
    QVERIFY(!VerifyJws(signer->sign("{}", QDateTime::currentDateTimeUtc())).isEmpty());
  }

  // What the settings page and set-key take: a PEM key with its certificate or
  // a PKCS#12 bundle, either under a password or not. The stored key stays
  // under the password it came with; a wrong or missing one stores nothing.
  void storeKeyOfEveryForm_data() {
    QTest::addColumn<QString>("form");
    QTest::addColumn<QByteArray>("password"); // the key's or the bundle's
    QTest::addColumn<QByteArray>("given");
    QTest::addColumn<int>("problem");
    const int none = int(KeyProblem::None);
    QTest::newRow("PEM") << "pem" << QByteArray() << QByteArray() << none;
    QTest::newRow("PEM under a password") << "pem" << QByteArray("s3cret") << QByteArray("s3cret") << none;
    QTest::newRow("PEM, password missing") << "pem" << QByteArray("s3cret") << QByteArray() << int(KeyProblem::NeedsPassword);
    QTest::newRow("PEM, password wrong") << "pem" << QByteArray("s3cret") << QByteArray("secret") << int(KeyProblem::WrongPassword);
    QTest::newRow("PKCS#12") << "p12" << QByteArray() << QByteArray() << none;
    QTest::newRow("PKCS#12 under a password") << "p12" << QByteArray("رمز ۱۲") << QByteArray("رمز ۱۲") << none;
    QTest::newRow("PKCS#12, password missing") << "p12" << QByteArray("s3cret") << QByteArray() << int(KeyProblem::NeedsPassword);
    QTest::newRow("PKCS#12, password wrong") << "p12" << QByteArray("s3cret") << QByteArray("x") << int(KeyProblem::WrongPassword);
    // As older tools (and many a Windows export) seal it: RC2 and triple DES, ciphers OpenSSL 3 keeps apart.
    QTest::newRow("PKCS#12 of older tools") << "p12-legacy" << QByteArray("s3cret") << QByteArray("s3cret") << none;
    QTest::newRow("PEM key, another's certificate") << "mismatch" << QByteArray() << QByteArray() << int(KeyProblem::Mismatch);
    QTest::newRow("not a key") << "junk" << QByteArray() << QByteArray() << int(KeyProblem::NotKey);
  }
  void storeKeyOfEveryForm() {
    QFETCH(QString, form);
    QFETCH(QByteArray, password);
    QFETCH(QByteArray, given);
    QFETCH(int, problem);
    QTemporaryDir folder, files;
    const TaxTestKeys::Pair pair = TaxTestKeys::Make(password);
    QString key, cert;
    if (form == "p12") {
      key = writeFile(files, "taxpayer.p12", TaxTestKeys::Pkcs12(pair, password, password));
    } else if (form == "p12-legacy") {
      key = files.filePath("old.p12");
      QProcess openssl;
      openssl.start("openssl", {"pkcs12", "-export", "-legacy", "-inkey", writeFile(files, "k.pem", pair.keyPem), "-in",
                                writeFile(files, "c.pem", pair.certPem), "-passin", "pass:" + password, "-passout",
                                "pass:" + password, "-out", key});
      QVERIFY2(openssl.waitForFinished(30000) && openssl.exitCode() == 0, openssl.readAllStandardError().constData());
    } else {
      key = writeFile(files, "key.pem", form == "junk" ? QByteArray("-----BEGIN PRIVATE KEY-----\nAAAA\n") : pair.keyPem);
      cert = writeFile(files, "cert.pem", form == "mismatch" ? TaxTestKeys::Make().certPem : pair.certPem);
    }
    const KeyResult result = StoreKey(key, cert, folder.path(), given);
    QCOMPARE(int(result.problem), problem);
    const StoredKey stored = ReadStoredKey(folder.path());
    if (!result.ok()) {
      QVERIFY(!result.persian().isEmpty());
      QVERIFY(!stored.stored);
      return;
    }
    QVERIFY(stored.stored);
    QCOMPARE(stored.protectedByPassword, !password.isEmpty());
    QCOMPARE(stored.subject, QStringLiteral("Test Taxpayer"));
    QVERIFY(stored.expiry > QDateTime::currentDateTimeUtc().addDays(300));
    for (const char *name : {"key.pem", "cert.pem"})
      QCOMPARE(othersMay(PrivateFolder(folder.path()) + "/" + name), QFileDevice::Permissions());
    KeyResult opened;
    QCOMPARE(LoadSigner(folder.path(), {}, nullptr, &opened) != nullptr, password.isEmpty());
    const auto signer = LoadSigner(folder.path(), password, nullptr, &opened);
    QVERIFY(signer);
    QCOMPARE(signer->certificatePem(), Signer::FromPem(pair.keyPem, pair.certPem, password, nullptr)->certificatePem());
  }

  // For runs nobody attends the stored key is rewritten without its password:
  // only with the right password, whole, and the owner's only.
  void keyKeptWithoutItsPassword() {
    QTemporaryDir folder, files;
    const TaxTestKeys::Pair pair = TaxTestKeys::Make("s3cret");
    QVERIFY(StoreKey(writeFile(files, "k.pem", pair.keyPem), writeFile(files, "c.pem", pair.certPem), folder.path(),
                     "s3cret").ok());
    const QString stored = PrivateFolder(folder.path()) + "/key.pem";
    QFile::setPermissions(stored, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup); // put right by the rewrite
    QCOMPARE(int(UnprotectStoredKey(folder.path(), "wrong").problem), int(KeyProblem::WrongPassword));
    QCOMPARE(int(UnprotectStoredKey(folder.path(), {}).problem), int(KeyProblem::NeedsPassword));
    QVERIFY(ReadStoredKey(folder.path()).protectedByPassword);
    QVERIFY(UnprotectStoredKey(folder.path(), "s3cret").ok());
    QVERIFY(!ReadStoredKey(folder.path()).protectedByPassword);
    QCOMPARE(othersMay(stored), QFileDevice::Permissions());
    QVERIFY(LoadSigner(folder.path(), {}, nullptr));
    QCOMPARE(QDir(PrivateFolder(folder.path())).entryList(QDir::Files), (QStringList{"cert.pem", "key.pem"}));
    QTemporaryDir empty;
    QCOMPARE(int(UnprotectStoredKey(empty.path(), "s3cret").problem), int(KeyProblem::NotStored));
  }

  // --password-file takes a regular file of the user's own that nobody else may use.
  void passwordFile() {
    QTemporaryDir dir;
    const QString good = writeFile(dir, "good", "s3cret\nignored\n");
    QString why;
    QCOMPARE(ReadPasswordFile(good, &why).value_or("-"), QByteArray("s3cret"));
    QCOMPARE(ReadPasswordFile(writeFile(dir, "crlf", "pa ss\r\n", QFile::ReadOwner), &why).value_or("-"),
             QByteArray("pa ss"));
    const QString groupReads = writeFile(dir, "group", "s3cret", QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    const QString othersRead = writeFile(dir, "others", "s3cret", QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    QFile::link(good, dir.filePath("link"));
    for (const QString &refused : {groupReads, othersRead, dir.filePath("link"), dir.path(), dir.filePath("missing")}) {
      QVERIFY2(!ReadPasswordFile(refused, &why), qPrintable(refused));
      QVERIFY(why.startsWith(refused + ": "));
    }
    ReadPasswordFile(groupReads, &why);
    QVERIFY2(why.endsWith("chmod 600 it"), qPrintable(why));
  }

  void encryptedInvoiceOpensWithTheServersKeyOnly() {
    const TaxTestKeys::Pair server = TaxTestKeys::Make(), other = TaxTestKeys::Make();
    const QByteArray invoice = QStringLiteral(R"({"header":{"taxid":"DEF5GH0481F000000000C2"},"body":[{"sstt":"کالا"}]})").toUtf8();
    const QByteArray jwe = EncryptJwe(invoice, server.publicKeyDer, QStringLiteral("key-7"));
    const QList<QByteArray> parts = jwe.split('.');
    QCOMPARE(parts.size(), 5);
    const QJsonObject header = QJsonDocument::fromJson(FromBase64Url(parts.at(0))).object();
    QCOMPARE(header.value("alg").toString(), QStringLiteral("RSA-OAEP-256"));
    QCOMPARE(header.value("enc").toString(), QStringLiteral("A256GCM"));
    QCOMPARE(header.value("kid").toString(), QStringLiteral("key-7"));
    QCOMPARE(FromBase64Url(parts.at(2)).size(), 12);
    QCOMPARE(DecryptJwe(jwe, server.keyPem), invoice);
    QVERIFY(DecryptJwe(jwe, other.keyPem).isEmpty());
    // The header is authenticated: another kid breaks the tag.
    QList<QByteArray> changed = parts;
    changed[0] = Base64Url(R"({"alg":"RSA-OAEP-256","enc":"A256GCM","kid":"key-8"})");
    QVERIFY(DecryptJwe(changed.join('.'), server.keyPem).isEmpty());
    // A fresh key and IV every time.
    const QList<QByteArray> again = EncryptJwe(invoice, server.publicKeyDer, QStringLiteral("key-7")).split('.');
    QVERIFY(again.at(1) != parts.at(1) && again.at(2) != parts.at(2));
    QVERIFY(EncryptJwe(invoice, "not a key", QStringLiteral("key-7")).isEmpty());
  }
};

QTEST_GUILESS_MAIN(TestTaxCrypto)
#include "tst_taxcrypto.moc"
