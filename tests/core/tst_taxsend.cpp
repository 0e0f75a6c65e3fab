// Sending the queue to a loopback stand-in of the tax system's API (Python,
// tests/support/taxserver): tokens, server key, signed and encrypted invoices,
// statuses moving from IN_PROGRESS to SUCCESS, a local refusal, and faults —
// a 500, an answer lost after the server registered the invoice — after each of
// which every invoice is registered exactly once (the server counts requestTraceIds);
// corrections, cancellations and returns, and the order they must go in.
#include "common/appvalues.h"
#include "common/clock.h"
#include "common/connection.h"
#include "common/records.h"
#include "common/settings.h"
#include "core/invoice_fixture.h"
#include "core/taxtestkeys.h"
#include "core/testdb.h"
#include "invoices/core/invoice_store.h"
#include "taxpayers/core/taxkeys.h"
#include "taxpayers/core/taxqueue.h"
#include "taxpayers/core/taxsender.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <random>

using namespace Taxpayers;

namespace {

// The stand-in server as a process; its port read from the file it writes.
class TaxServer {
public:
  explicit TaxServer(const QStringList &flags) {
    m_port = m_dir.filePath("port");
    m_process.start("python3", QStringList{sourcePath("tests/support/taxserver/taxserver.py"), m_port, m_dir.path()} + flags);
    QElapsedTimer t;
    t.start();
    while (!QFileInfo::exists(m_port) && t.elapsed() < 20000 && m_process.state() != QProcess::NotRunning)
      QThread::msleep(20);
  }
  ~TaxServer() {
    m_process.kill();
    m_process.waitForFinished(5000);
  }
  QString base() const {
    QFile f(m_port);
    f.open(QIODevice::ReadOnly);
    return QStringLiteral("http://127.0.0.1:%1/requestsmanager/api/v2/").arg(QString::fromLatin1(f.readAll()));
  }
  // requestTraceId -> how many times the server registered it.
  QJsonObject registrations() const { return stats().value("registrations").toObject(); }
  // tax ID -> {ins, irtaxid, status, header, body} of what the server registered.
  QJsonObject invoices() const { return stats().value("invoices").toObject(); }

private:
  QJsonObject stats() const {
    QtTaxTransport t(5000);
    return QJsonDocument::fromJson(t.exchange("GET", QUrl(base() + "stats"), {}, {}).body).object();
  }
  QTemporaryDir m_dir;
  QString m_port;
  QProcess m_process;
};

// Paid in cash at the save unless on credit (a credit sale can be corrected downwards).
qint64 officialSale(qint64 option, const char *quantity = "1", bool cash = true) {
  Invoices::Invoice invoice = Invoices::NewInvoice(Invoices::Sale);
  invoice.header.PersonFullName = QStringLiteral("خريدار");
  invoice.header.NaghdPay = cash;
  QString message;
  if (!Invoices::SetOfficial(invoice, true, &message))
    qFatal("official refused");
  Invoices::LineEntry e;
  e.kalaOptionId = option;
  e.kalaOptionName = QStringLiteral("كالا");
  e.quantity = QString::fromLatin1(quantity);
  e.price = QStringLiteral("10000");
  if (!Invoices::EnterLine(invoice, e).ok || !Invoices::SaveInvoice(invoice).saved)
    qFatal("not saved");
  return invoice.header.FactorId;
}

// The stored sale's first line at another quantity, saved.
Invoices::SaveResult editQuantity(qint64 factorId, const char *quantity) {
  Invoices::Invoice invoice = *Invoices::LoadInvoice(factorId);
  const Invoices::InvoiceLine line = invoice.lines.at(0);
  Invoices::LineEntry e;
  e.kalaOptionId = line.KalaOptionId;
  e.kalaOptionName = line.KalaOptionName;
  e.quantity = QString::fromLatin1(quantity);
  e.price = QString::number(line.Price);
  if (!Invoices::EnterLine(invoice, e, 0).ok)
    qFatal("line refused");
  const Invoices::SaveResult r = Invoices::SaveInvoice(invoice);
  if (!r.saved)
    qWarning("%s", qPrintable(r.message));
  return r;
}

QStringList statuses() {
  QStringList out;
  QSqlQuery q = TLib::PrepareAndRun("SELECT Status FROM TaxQueue ORDER BY TaxQueueId");
  while (q.next())
    out << q.value(0).toString();
  return out;
}

} // namespace

class TestTaxSend : public QObject {
  Q_OBJECT
  std::unique_ptr<TestDb> m_db;

  void prepare(const TaxServer &server, const QByteArray &password = QByteArray()) {
    m_db.reset();
    m_db = std::make_unique<TestDb>();
    TodayDate = QString();
    InvoiceFixture::fillShop();
    TLib::ExecSql("UPDATE KalaOption SET TaxCode = '27100001386' || KalaOptionId || KalaOptionId");
    QVERIFY(TLib::WriteSetting("cCodeEghtesadi", "10100302746"));
    QVERIFY(TLib::WriteSetting("TaxMemoryId", "DEF5GH"));
    QVERIFY(TLib::WriteSetting("TaxServer", server.base()));
    const TaxTestKeys::Pair pair = TaxTestKeys::Make(password);
    QTemporaryDir files;
    QFile key(files.filePath("k.pem")), cert(files.filePath("c.pem"));
    QVERIFY(key.open(QIODevice::WriteOnly) && key.write(pair.keyPem) > 0);
    QVERIFY(cert.open(QIODevice::WriteOnly) && cert.write(pair.certPem) > 0);
    key.close();
    cert.close();
    QCOMPARE(StoreKeyAndCertificate(key.fileName(), cert.fileName(), m_db->folder(), password), QString());
  }
  SendRun run(bool send) {
    QtTaxTransport transport(5000);
    return RunQueue(m_db->folder(), transport, send);
  }
  // Sent, then asked until the server has decided (it answers IN_PROGRESS at the first look).
  void decideAll() {
    for (int i = 0; i < 3; ++i)
      run(true);
  }
  // The command killed at random instants, then run to the end `finish` times.
  void killAtRandomThenFinish(unsigned seed, int finish) {
    TConnectionForm::close();
    std::mt19937 random(seed);
    const QString admin = QDir(QStringLiteral(PELARIN_PROGRAM_DIR)).filePath("pelarin-admin");
    for (int round = 0; round < 12; ++round) {
      QProcess p;
      p.start(admin, {"taxpayers", "send", "--folder", m_db->folder()});
      QVERIFY(p.waitForStarted());
      QThread::msleep(std::uniform_int_distribution<int>(0, 250)(random));
      p.kill();
      p.waitForFinished(10000);
    }
    for (int round = 0; round < finish; ++round) {
      QProcess p;
      p.start(admin, {"taxpayers", "send", "--folder", m_db->folder()});
      QVERIFY(p.waitForFinished(60000));
    }
    TConnectionForm::open(m_db->databasePath());
  }

private slots:
  void sentAskedAndAccepted() {
    TaxServer server({});
    prepare(server);
    const qint64 a = officialSale(InvoiceFixture::Pen), b = officialSale(InvoiceFixture::Repair);
    TLib::ExecSql("UPDATE KalaOption SET TaxCode = NULL WHERE KalaOptionId = 5");
    officialSale(InvoiceFixture::Delivery); // cannot go: no product ID
    SendRun r = run(true);
    QVERIFY2(r.reached, qPrintable(r.why));
    QCOMPARE(statuses(), (QStringList{"IN_PROGRESS", "IN_PROGRESS", "FAILED"}));
    QCOMPARE(r.lines.at(2).text(), EntryOf(3)->TaxId + " FAILED local ردیف ۱: شناسه کالا ندارد");
    QVERIFY(r.anyFailed());
    run(false); // still in progress at the first look
    QCOMPARE(statuses(), (QStringList{"IN_PROGRESS", "IN_PROGRESS", "FAILED"}));
    run(false);
    QCOMPARE(statuses(), (QStringList{"SUCCESS", "SUCCESS", "FAILED"}));
    QVERIFY(TLib::ScalarQuery("SELECT Confirmation FROM TaxQueue WHERE FactorId = ?", {a}).toString().startsWith("confirmation-"));
    const QJsonObject counts = server.registrations();
    QCOMPARE(counts.size(), 2);
    QCOMPARE(counts.value(EntryOf(a)->RequestTraceId).toInt(), 1);
    QCOMPARE(counts.value(EntryOf(b)->RequestTraceId).toInt(), 1);
    run(true); // nothing more goes
    QCOMPARE(server.registrations().value(EntryOf(a)->RequestTraceId).toInt(), 1);

    // The command: one line per entry, exit 1 while one is FAILED.
    TConnectionForm::close();
    QProcess p;
    p.start(QDir(QStringLiteral(PELARIN_PROGRAM_DIR)).filePath("pelarin-admin"),
            {"taxpayers", "status", "--folder", m_db->folder()});
    QVERIFY(p.waitForFinished(60000));
    const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(p.exitCode(), 1);
    QCOMPARE(lines.size(), 3);
    QVERIFY(lines.at(0).endsWith(" SUCCESS") && lines.at(0).size() == 22 + 8);
    QVERIFY(lines.at(2).contains(" FAILED local "));
    TConnectionForm::open(m_db->databasePath());
  }

  // Faults of the server or the line, each on the first posts of invoices: within
  // one run the sender pauses (growing), asks by requestTraceId whether the
  // server has the invoice and sends it again only when not; a wrong key id
  // makes it read the server's keys again. Every invoice is registered exactly
  // once (the server counts a second registration of a requestTraceId too).
  void faultsRegisterOnce_data() {
    QTest::addColumn<QStringList>("flags");
    QTest::addColumn<QList<int>>("pauses");
    QTest::addColumn<bool>("sent");
    QTest::newRow("answer lost") << QStringList{"--lose-first-answer"} << QList<int>{1000} << true;
    QTest::newRow("500 twice") << QStringList{"--fail-posts", "2"} << QList<int>{1000, 2000} << true;
    QTest::newRow("stalls past the time-out") << QStringList{"--stall-posts", "1", "--stall-seconds", "3"}
                                              << QList<int>{1000} << true;
    QTest::newRow("closes mid-body") << QStringList{"--cut-posts", "1"} << QList<int>{1000} << true;
    QTest::newRow("wrong key id") << QStringList{"--stale-key"} << QList<int>{} << true;
    QTest::newRow("500 throughout") << QStringList{"--fail-posts", "100"} << QList<int>{1000, 2000, 4000, 8000}
                                    << false;
  }
  void faultsRegisterOnce() {
    QFETCH(QStringList, flags);
    QFETCH(QList<int>, pauses);
    QFETCH(bool, sent);
    TaxServer server(flags);
    prepare(server);
    const qint64 a = officialSale(InvoiceFixture::Pen), b = officialSale(InvoiceFixture::Cable);
    QList<int> slept;
    Pacing pacing;
    pacing.sleep = [&slept](int ms) { slept << ms; };
    QtTaxTransport transport(1000);
    const SendRun first = RunQueue(m_db->folder(), transport, true, {}, pacing);
    QCOMPARE(slept, pauses);
    QCOMPARE(first.reached, sent);
    if (!sent) {
      // Bounded: five tries of the first invoice, then the run gives up; the next run goes on.
      QCOMPARE(statuses(), (QStringList{"QUEUED", "QUEUED"}));
      QCOMPARE(TLib::ScalarQuery("SELECT Attempts FROM TaxQueue WHERE FactorId = ?", {a}).toInt(), 5);
      QCOMPARE(server.registrations().size(), 0);
      return;
    }
    QCOMPARE(statuses(), (QStringList{"IN_PROGRESS", "IN_PROGRESS"}));
    run(false);
    run(false);
    QCOMPARE(statuses(), (QStringList{"SUCCESS", "SUCCESS"}));
    const QJsonObject counts = server.registrations();
    QCOMPARE(counts.size(), 2);
    QCOMPARE(counts.value(EntryOf(a)->RequestTraceId).toInt(), 1);
    QCOMPARE(counts.value(EntryOf(b)->RequestTraceId).toInt(), 1);
  }

  // A key under a password: the commands refuse to run without it and say how,
  // take it from a file only the user may read, or from the standard input
  // (as the program's background run gets it).
  void protectedKeyOnTheCommandLine() {
    TaxServer server({});
    prepare(server, "s3cret");
    const qint64 a = officialSale(InvoiceFixture::Pen);
    TConnectionForm::close();
    QTemporaryDir dir;
    auto passwordFile = [&dir](const char *name, const QByteArray &text, QFileDevice::Permissions mode) {
      QFile f(dir.filePath(name));
      f.open(QIODevice::WriteOnly);
      f.write(text);
      f.close();
      f.setPermissions(mode);
      return f.fileName();
    };
    const auto owner = QFile::ReadOwner | QFile::WriteOwner;
    const QString good = passwordFile("good", "s3cret\n", owner), wrong = passwordFile("wrong", "secret\n", owner),
                  open = passwordFile("open", "s3cret\n", owner | QFile::ReadGroup | QFile::ReadOther);
    struct Case {
      QStringList args;
      QByteArray input;
      int exit;
      QString says;
    };
    const QList<Case> cases{
        {{"status"}, {}, 1, "run it with --password-file FILE"},
        {{"send", "--password-file", open}, {}, 1, "password file refused: " + open + ": group or others may use it"},
        {{"send", "--password-file", wrong}, {}, 1, "the password given does not open the key"},
        {{"send", "--password-file"}, {}, 1, "--password-file needs the name of the file"},
        {{"send", "--password-file", good}, {}, 0, ""},
        {{"status", "--password-stdin"}, "s3cret\n", 0, ""},
    };
    for (const Case &c : cases) {
      QProcess p;
      p.start(QDir(QStringLiteral(PELARIN_PROGRAM_DIR)).filePath("pelarin-admin"),
              QStringList{"taxpayers"} + c.args + QStringList{"--folder", m_db->folder()});
      QVERIFY(p.waitForStarted());
      p.write(c.input);
      p.closeWriteChannel();
      QVERIFY(p.waitForFinished(60000));
      const QString err = QString::fromUtf8(p.readAllStandardError());
      QVERIFY2(p.exitCode() == c.exit, qPrintable(c.args.join(' ') + ": " + err));
      QVERIFY2(c.says.isEmpty() ? err.isEmpty() : err.contains(c.says), qPrintable(err));
      // Never the password itself, whatever happened.
      QVERIFY(!err.contains("s3cret") && !p.readAllStandardOutput().contains("s3cret"));
    }
    TConnectionForm::open(m_db->databasePath());
    QCOMPARE(statuses(), QStringList{"IN_PROGRESS"});
    QCOMPARE(server.registrations().value(EntryOf(a)->RequestTraceId).toInt(), 1);
  }

  // pelarin-admin taxpayers send killed at random instants, again and again:
  // afterwards every queued invoice is registered exactly once.
  void killedSenderRegistersOnce() {
    TaxServer server({});
    prepare(server);
    QStringList traces;
    for (int i = 0; i < 8; ++i)
      traces << EntryOf(officialSale(i % 2 ? InvoiceFixture::Pen : InvoiceFixture::Repair))->RequestTraceId;
    killAtRandomThenFinish(20270102, 4);
    QCOMPARE(statuses(), QStringList(8, QStringLiteral("SUCCESS")));
    const QJsonObject counts = server.registrations();
    QCOMPARE(counts.size(), 8);
    for (const QString &trace : traces)
      QCOMPARE(counts.value(trace).toInt(), 1);
  }

  // A correction, a cancellation and a return, each sent and accepted with no
  // warning: the system finds what they refer to; a reference it never
  // accepted is refused by the server.
  void referringSentAndAccepted() {
    TaxServer server({});
    prepare(server);
    const qint64 corrected = officialSale(InvoiceFixture::Pen, "3", false), returned = officialSale(InvoiceFixture::Cable, "2", false),
                 cancelled = officialSale(InvoiceFixture::Repair), neverSent = officialSale(InvoiceFixture::Cable, "1", false);
    const QString originalTaxId = EntryOf(corrected)->TaxId, returnedTaxId = EntryOf(returned)->TaxId;
    TLib::ExecSql("UPDATE TaxQueue SET Status = 'SUCCESS' WHERE FactorId = ?", {neverSent}); // as if accepted
    decideAll();
    QCOMPARE(statuses(), QStringList(4, QStringLiteral("SUCCESS")));

    QVERIFY(editQuantity(corrected, "2").saved);
    const Invoices::ReturnResult back =
        Invoices::MakeReturn(returned, {{Invoices::LoadInvoice(returned)->lines.at(0).FactorDetailsId, 1}});
    QCOMPARE(back.outcome, Invoices::ReturnResult::Returned);
    QCOMPARE(Invoices::RemoveInvoice(cancelled).outcome, Invoices::RemoveResult::Cancelled);
    QVERIFY(editQuantity(neverSent, "2").saved);
    decideAll();
    QCOMPARE(statuses(), (QStringList{"SUCCESS", "SUCCESS", "SUCCESS", "SUCCESS", "SUCCESS", "SUCCESS", "SUCCESS", "FAILED"}));
    QVERIFY(EntryOf(neverSent)->Errors.contains(QStringLiteral("ثبت نشده")));
    QCOMPARE(TLib::ScalarQuery("SELECT COUNT(*) FROM TaxQueue WHERE Warnings LIKE '%{%'").toInt(), 0);

    const QJsonObject registered = server.invoices();
    const QJsonObject correction = registered.value(EntryOf(corrected)->TaxId).toObject();
    QCOMPARE(correction.value("ins").toInt(), 2);
    QCOMPARE(correction.value("irtaxid").toString(), originalTaxId);
    QCOMPARE(correction.value("body").toArray().at(0).toObject().value("am").toInt(), 2);
    const QJsonObject ret = registered.value(EntryOf(back.FactorId)->TaxId).toObject();
    QCOMPARE(ret.value("ins").toInt(), 4);
    QCOMPARE(ret.value("irtaxid").toString(), returnedTaxId);
    QCOMPARE(ret.value("body").toArray().at(0).toObject().value("am").toInt(), 1); // two sold, one back
    QCOMPARE(registered.value(EntryOf(cancelled)->TaxId).toObject().value("ins").toInt(), 3);
    const QJsonObject counts = server.registrations();
    QCOMPARE(counts.size(), 7);
    for (const QJsonValue &c : counts)
      QCOMPARE(c.toInt(), 1);
  }

  // One open reference at a time: a return behind a correction still awaiting
  // its answer is not sent before the correction is accepted; behind a
  // rejected one it is rejected, saying why.
  void referenceWaitsForItsAnswer() {
    TaxServer server({});
    prepare(server);
    const qint64 sale = officialSale(InvoiceFixture::Pen, "3", false), other = officialSale(InvoiceFixture::Cable, "3", false);
    decideAll();
    QVERIFY(editQuantity(sale, "2").saved);
    QVERIFY(editQuantity(other, "2").saved);
    const QueueEntry correction = *EntryOf(sale);
    const qint64 detail = Invoices::LoadInvoice(sale)->lines.at(0).FactorDetailsId;
    const Invoices::ReturnResult back = Invoices::MakeReturn(sale, {{detail, 1}});
    QCOMPARE(back.outcome, Invoices::ReturnResult::Returned);
    QCOMPARE(EntryOf(back.FactorId)->IrTaxId, correction.TaxId);
    const QString returnTrace = EntryOf(back.FactorId)->RequestTraceId;
    run(true); // the correction goes; the return waits
    QCOMPARE(EntryOf(sale)->Status, Status::InProgress);
    QVERIFY(!server.registrations().contains(returnTrace));
    run(true); // still in progress at the first look
    QVERIFY(!server.registrations().contains(returnTrace));
    QCOMPARE(EntryOf(back.FactorId)->Status, Status::Queued);
    run(true); // accepted: now the return goes
    QCOMPARE(EntryOf(sale)->Status, Status::Success);
    QCOMPARE(server.registrations().value(returnTrace).toInt(), 1);
    decideAll();
    QCOMPARE(EntryOf(back.FactorId)->Status, Status::Success);
    QCOMPARE(server.invoices().value(EntryOf(back.FactorId)->TaxId).toObject().value("body").toArray().at(0)
                 .toObject().value("am").toInt(), 1); // two after the correction, one back

    // Behind a rejected correction.
    const qint64 otherDetail = Invoices::LoadInvoice(other)->lines.at(0).FactorDetailsId;
    const Invoices::ReturnResult behind = Invoices::MakeReturn(other, {{otherDetail, 1}});
    QCOMPARE(behind.outcome, Invoices::ReturnResult::Returned);
    TLib::ExecSql("UPDATE TaxQueue SET Status = 'FAILED' WHERE TaxQueueId = ?", {EntryOf(other)->TaxQueueId});
    run(true);
    QCOMPARE(EntryOf(behind.FactorId)->Status, Status::Failed);
    QVERIFY(EntryOf(behind.FactorId)->Errors.contains(QStringLiteral("رد شده")));
    QVERIFY(!server.registrations().contains(EntryOf(behind.FactorId)->RequestTraceId));
  }

  // Killed at random instants with corrections and returns in the queue, some
  // waiting for what they refer to: each is still registered exactly once.
  void killedSenderWithCorrections() {
    TaxServer server({});
    prepare(server);
    QVector<qint64> sales;
    for (int i = 0; i < 6; ++i)
      sales << officialSale(i % 2 ? InvoiceFixture::Pen : InvoiceFixture::Cable, "3", false);
    decideAll();
    for (int i = 0; i < 4; ++i)
      QVERIFY(editQuantity(sales.at(i), "2").saved);
    for (int i : {0, 4, 5}) // the first behind its correction
      QCOMPARE(Invoices::MakeReturn(sales.at(i), {{Invoices::LoadInvoice(sales.at(i))->lines.at(0).FactorDetailsId, 1}})
                   .outcome,
               Invoices::ReturnResult::Returned);
    killAtRandomThenFinish(20270103, 8);
    QCOMPARE(statuses(), QStringList(13, QStringLiteral("SUCCESS")));
    const QJsonObject counts = server.registrations();
    QCOMPARE(counts.size(), 13);
    QSqlQuery q = TLib::PrepareAndRun("SELECT RequestTraceId FROM TaxQueue");
    while (q.next())
      QCOMPARE(counts.value(q.value(0).toString()).toInt(), 1);
  }

  void plainHttpOnlyToThisComputer() {
    QVERIFY(ServerAddressAllowed(QUrl("https://tp.tax.gov.ir/requestsmanager/api/v2/")));
    QVERIFY(ServerAddressAllowed(QUrl("http://127.0.0.1:8080/api/")));
    QVERIFY(ServerAddressAllowed(QUrl("http://localhost/api/")));
    QVERIFY(!ServerAddressAllowed(QUrl("http://tp.tax.gov.ir/api/")));
    QVERIFY(!ServerAddressAllowed(QUrl("http://192.168.1.5/api/")));
    QVERIFY(!ServerAddressAllowed(QUrl("ftp://127.0.0.1/")));
  }
};

QTEST_GUILESS_MAIN(TestTaxSend)
#include "tst_taxsend.moc"
