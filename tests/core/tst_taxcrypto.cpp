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
