// The tax system's tax ID and packet: the published worked examples and a
// table of tax IDs, the refused inputs, the packets of a table of invoices
// compared field by field, the problems an invoice that cannot go shows, the
// commands of pelarin-admin, serials taken by two processes at once, and the
// corrections, cancellations and returns of accepted sales.
#include "common/appvalues.h"
#include "common/clock.h"
#include "common/connection.h"
#include "common/records.h"
#include "common/settings.h"
#include "core/invoice_fixture.h"
#include "core/testdb.h"
#include "invoices/core/invoice_store.h"
#include "catalogue/core/stock.h"
#include "money/core/balances.h"
#include "money/core/payments.h"
#include "taxpayers/core/taxid.h"
#include "taxpayers/core/taxpacket.h"
#include "taxpayers/core/taxqueue.h"
#include "taxpayers/core/taxserial.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <QtTest>

using namespace Taxpayers;

namespace {

constexpr qint64 kDay = 86400000;
constexpr qint64 k20200720 = 1595203200000; // 2020-07-20 00:00 UTC, day 18463

// Verhoeff's check read the other way: a number with its check digit is valid
// when the running product ends at 0.
bool verhoeffValid(const QByteArray &digits) {
  static const int d[10][10] = {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {1, 2, 3, 4, 0, 6, 7, 8, 9, 5},
                                {2, 3, 4, 0, 1, 7, 8, 9, 5, 6}, {3, 4, 0, 1, 2, 8, 9, 5, 6, 7},
                                {4, 0, 1, 2, 3, 9, 5, 6, 7, 8}, {5, 9, 8, 7, 6, 0, 4, 3, 2, 1},
                                {6, 5, 9, 8, 7, 1, 0, 4, 3, 2}, {7, 6, 5, 9, 8, 2, 1, 0, 4, 3},
                                {8, 7, 6, 5, 9, 3, 2, 1, 0, 4}, {9, 8, 7, 6, 5, 4, 3, 2, 1, 0}};
  static const int p[8][10] = {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {1, 5, 7, 6, 2, 8, 3, 0, 9, 4},
                               {5, 8, 0, 3, 7, 9, 6, 1, 4, 2}, {8, 9, 1, 6, 0, 4, 3, 5, 2, 7},
                               {9, 4, 5, 3, 1, 2, 6, 8, 7, 0}, {4, 2, 8, 6, 5, 7, 3, 9, 0, 1},
                               {2, 7, 9, 3, 8, 0, 6, 4, 1, 5}, {7, 0, 4, 6, 9, 1, 3, 2, 5, 8}};
  int c = 0;
  for (int i = 0; i < digits.size(); ++i)
    c = d[c][p[i % 8][digits.at(digits.size() - 1 - i) - '0']];
  return c == 0;
}

// The decimal string a tax ID's check digit covers, rebuilt from the ID itself.
QByteArray checkedDigits(const QString &taxId) {
  QByteArray out;
  for (const QChar c : taxId.left(6))
    out += c.isDigit() ? QByteArray(1, char(c.unicode())) : QByteArray::number(c.unicode());
  out += QByteArray::number(taxId.mid(6, 5).toLongLong(nullptr, 16)).rightJustified(6, '0');
  out += QByteArray::number(taxId.mid(11, 10).toLongLong(nullptr, 16)).rightJustified(12, '0');
  return out + taxId.right(1).toLatin1();
}

struct Outcome {
  int code = -1;
  QString out, err;
};

Outcome admin(const QStringList &args) {
  QProcess p;
  p.start(QDir(QStringLiteral(PELARIN_PROGRAM_DIR)).filePath(QStringLiteral("pelarin-admin")), args);
  p.waitForFinished(60000);
  Outcome o;
  o.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  o.out = QString::fromUtf8(p.readAllStandardOutput());
  o.err = QString::fromUtf8(p.readAllStandardError());
  return o;
}

QJsonObject json(const char *text) { return QJsonDocument::fromJson(QByteArray(text)).object(); }

// Every field that differs, as "path: got != expected".
void diff(const QJsonValue &got, const QJsonValue &want, const QString &path, QStringList *out) {
  if (got.isObject() && want.isObject()) {
    const QJsonObject g = got.toObject(), w = want.toObject();
    QStringList keys = g.keys() + w.keys();
    keys.removeDuplicates();
    for (const QString &k : keys)
      diff(g.value(k), w.value(k), path + QLatin1Char('.') + k, out);
  } else if (got.isArray() && want.isArray()) {
    const QJsonArray g = got.toArray(), w = want.toArray();
    for (int i = 0; i < std::max(g.size(), w.size()); ++i)
      diff(g.at(i), w.at(i), path + QStringLiteral("[%1]").arg(i), out);
  } else if (got != want) {
    *out << path + QStringLiteral(": ") + QString::fromUtf8(QJsonDocument(QJsonArray{got}).toJson(QJsonDocument::Compact)) +
                QStringLiteral(" != ") + QString::fromUtf8(QJsonDocument(QJsonArray{want}).toJson(QJsonDocument::Compact));
  }
}

// The shop of the invoice tests with product IDs, an exempt book and a service at 9.5 %.
void fillTaxShop() {
  InvoiceFixture::fillShop();
  TLib::ExecSql("UPDATE KalaOption SET TaxCode = '27100001386' || KalaOptionId || KalaOptionId");
  TLib::ExecSql("UPDATE KalaOption SET TaxRate = '0' WHERE KalaOptionId = 2");
  TLib::ExecSql("UPDATE KalaOption SET TaxRate = '9.5' WHERE KalaOptionId = 5");
  TLib::ExecSql("UPDATE Person SET CodeEghtesadi = '' WHERE PersonId = 1");
  TLib::ExecSql("UPDATE Person SET CodeEghtesadi = '14001234567890' WHERE PersonId = 3");
  TLib::ExecSql("INSERT INTO Person (PersonId, PersonGroupId, PersonFullName, NationalCode, CodePosti, BuyerType) "
                "VALUES (5, 1, 'John Smith', '123456789012', '1111111111', 4)");
  QVERIFY(TLib::WriteSetting(SettingName::SellerEconomicCode, QStringLiteral("10100302746")));
}

// The memory ID: from here on official sales go on the send queue at their save.
void setUpMemory() { QVERIFY(TLib::WriteSetting(SettingName::MemoryId, QStringLiteral("DEF5GH"))); }

struct Line {
  qint64 option;
  const char *quantity, *price, *discount;
  Invoices::DiscountUnit unit;
};

// An official sale of the lines to the customer (0: a name typed by hand).
qint64 officialSale(qint64 personId, bool cash, const QVector<Line> &lines) {
  using namespace Invoices;
  Invoice invoice = NewInvoice(Sale);
  invoice.header.PersonId = personId;
  invoice.header.PersonFullName = QStringLiteral("خريدار");
  invoice.header.NaghdPay = cash;
  QString message;
  if (!SetOfficial(invoice, true, &message))
    qFatal("official refused: %s", qPrintable(message));
  for (const Line &l : lines) {
    LineEntry e;
    e.kalaOptionId = l.option;
    e.kalaOptionName = QStringLiteral("كالا %1").arg(l.option);
    e.quantity = QString::fromLatin1(l.quantity);
    e.price = QString::fromLatin1(l.price);
    e.discount = QString::fromLatin1(l.discount);
    e.discountUnit = l.unit;
    const LineResult r = EnterLine(invoice, e);
    if (!r.ok)
      qFatal("line refused: %s", qPrintable(r.message));
  }
  const SaveResult saved = SaveInvoice(invoice);
  if (!saved.saved)
    qFatal("save refused: %s", qPrintable(saved.message));
  return invoice.header.FactorId;
}

// An unofficial sale of one pen, stored.
qint64 unofficialSale() {
  Invoices::Invoice plain = Invoices::NewInvoice(Invoices::Sale);
  Invoices::LineEntry e;
  e.kalaOptionId = InvoiceFixture::Pen;
  e.kalaOptionName = QStringLiteral("كالا");
  e.quantity = QStringLiteral("1");
  e.price = QStringLiteral("1000");
  if (!Invoices::EnterLine(plain, e).ok || !Invoices::SaveInvoice(plain).saved)
    qFatal("the unofficial sale was refused");
  return plain.header.FactorId;
}

// The serial worker: takes the tax ID of the listed invoices in the database.
int serialWorker() {
  const QStringList ids = qEnvironmentVariable("PELARIN_TAX_WORKER_IDS").split(QLatin1Char(','));
  TConnectionForm::create();
  TConnectionForm::open(qEnvironmentVariable("PELARIN_TAX_WORKER_DB"));
  // Both processes start together once the test says go; each says when it is ready.
  QFile ready(qEnvironmentVariable("PELARIN_TAX_WORKER_GO") + QStringLiteral(".ready.") +
              QString::number(QCoreApplication::applicationPid()));
  if (!ready.open(QIODevice::WriteOnly))
    return 4;
  ready.close();
  QElapsedTimer waited;
  waited.start();
  while (!QFileInfo::exists(qEnvironmentVariable("PELARIN_TAX_WORKER_GO")) && waited.elapsed() < 60000)
    QThread::msleep(2);
  int taken = 0; // invoices that had no tax ID when this process came to them
  for (const QString &id : ids) {
    taken += TLib::ScalarQuery("SELECT TaxId FROM Factor WHERE FactorId = ?", {id.toLongLong()}).isNull();
    QString problem;
    if (!AssignTaxId(id.toLongLong(), &problem))
      return 3;
    // After its first ID, each waits for the other's first (the other goes the
    // opposite way: its first is this one's last), so on a loaded machine one
    // process cannot do all the work before the other has begun.
    if (&id == &ids.first()) {
      while (TLib::ScalarQuery("SELECT TaxId FROM Factor WHERE FactorId = ?", {ids.last().toLongLong()}).isNull() &&
             waited.elapsed() < 120000)
        QThread::msleep(1);
    }
    // A breath between writes, so the other process's wait for the file gets its turn.
    QThread::usleep(300);
  }
  TConnectionForm::destroy();
  QTextStream(stdout) << taken;
  return 0;
}

// The latest queue entry of the invoice as the system would leave it: accepted.
void accept(qint64 factorId) {
  TLib::ExecSql("UPDATE TaxQueue SET Status = 'SUCCESS', SentAt = 1, AnsweredAt = 1 WHERE TaxQueueId = "
                "(SELECT MAX(TaxQueueId) FROM TaxQueue WHERE FactorId = ?)",
                {factorId});
}

qint64 queueRows() { return TLib::ScalarQuery("SELECT COUNT(*) FROM TaxQueue").toLongLong(); }

// Rewrites line `index` of the stored invoice with another quantity (and option).
Invoices::SaveResult saveWithLine(qint64 factorId, int index, qint64 option, const char *quantity) {
  Invoices::Invoice invoice = *Invoices::LoadInvoice(factorId);
  Invoices::LineEntry e;
  e.kalaOptionId = option;
  e.kalaOptionName = QStringLiteral("كالا %1").arg(option);
  e.quantity = QString::fromLatin1(quantity);
  e.price = QString::number(invoice.lines.value(index).Price ? invoice.lines.value(index).Price : 1000);
  const Invoices::LineResult r = Invoices::EnterLine(invoice, e, index);
  if (!r.ok)
    qFatal("line refused: %s", qPrintable(r.message));
  return Invoices::SaveInvoice(invoice);
}

} // namespace

Q_DECLARE_METATYPE(Line)
using PaymentRows = QVector<QPair<int, qint64>>;
Q_DECLARE_METATYPE(PaymentRows)

class TestTaxpayers : public QObject {
  Q_OBJECT

private slots:
  void init() {
    TodayDate = QStringLiteral("1404/05/01"); // 2025-07-23
    Clock::setSource([] { return QDateTime::fromMSecsSinceEpoch(1753423200000, QTimeZone::utc()); }); // 07-25 06:00 UTC
  }
  void cleanup() { Clock::setSource({}); }

  void taxIds_data() {
    QTest::addColumn<QString>("memory");
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<qint64>("serial");
    QTest::addColumn<QString>("expected"); // whole ID, or the 21 characters before the check digit
    // The published worked examples (the second as it must read: the document misprints it).
    QTest::newRow("example 1") << "DEF5GH" << k20200720 << qint64(12) << "DEF5GH0481F000000000C2";
    QTest::newRow("example 2") << "DEF5GH" << k20200720 << qint64(0x1FED) << "DEF5GH0481F0000001FED8";
    QTest::newRow("example 3") << "DEF5GH" << k20200720 + 3600000 << qint64(0x009956F721) << "DEF5GH0481F009956F7211";
    // The day is UTC's: the last millisecond of 07-19 is still day 18462, 03:29 of
    // 07-20 in Tehran too; the first of 07-20 is day 18463.
    QTest::newRow("last ms of the day") << "DEF5GH" << k20200720 - 1 << qint64(12) << "DEF5GH0481E000000000C";
    QTest::newRow("Tehran after midnight") << "DEF5GH" << k20200720 - 1800000 << qint64(12) << "DEF5GH0481E000000000C";
    QTest::newRow("first ms of the day") << "DEF5GH" << k20200720 << qint64(12) << "DEF5GH0481F000000000C";
    QTest::newRow("epoch") << "DEF5GH" << qint64(0) << qint64(0) << "DEF5GH000000000000000";
    QTest::newRow("largest serial") << "DEF5GH" << k20200720 << kMaxSerial << "DEF5GH0481F" "FFFFFFFFFF";
    QTest::newRow("digits only") << "123456" << k20200720 + 400 * kDay << qint64(1) << "123456049AF0000000001";
    QTest::newRow("letters only") << "ZYXWTA" << k20200720 + 2 * kDay << qint64(255) << "ZYXWTA0482100000000FF";
  }

  void taxIds() {
    QFETCH(QString, memory);
    QFETCH(qint64, ms);
    QFETCH(qint64, serial);
    QFETCH(QString, expected);
    const auto id = MakeTaxId(memory, ms, serial);
    QVERIFY(id);
    QCOMPARE(id->size(), 22);
    if (expected.size() == 22)
      QCOMPARE(*id, expected);
    else
      QCOMPARE(id->left(expected.size()), expected);
    QVERIFY2(verhoeffValid(checkedDigits(*id)), qPrintable(*id));
  }

  void verhoeffReference() {
    QCOMPARE(VerhoeffDigit("236"), '3');
    QCOMPARE(VerhoeffDigit("68697057172018463000000000012"), '2'); // the document's decimal string
    QCOMPARE(VerhoeffDigit("12a"), char(0));
  }

  void refusedTaxIdInputs() {
    for (const char *memory : {"DEF5G", "DEF5GHH", "DEF5G0", "DEF5GI", "DEF5GJ", "DEF5GL", "DEF5GQ", "DEF5GV",
                               "DEF5GB", "DEF5GC", "DEF5GS", "DEF5GU", "def5gh", "DEF5G-", ""})
      QVERIFY2(!MakeTaxId(QString::fromLatin1(memory), k20200720, 1), memory);
    QVERIFY(!MakeTaxId("DEF5GH", -1, 1));
    QVERIFY(!MakeTaxId("DEF5GH", k20200720, -1));
    QVERIFY(!MakeTaxId("DEF5GH", k20200720, kMaxSerial + 1));
    QVERIFY(!MakeTaxId("DEF5GH", (0xFFFFFLL + 1) * kDay, 1)); // beyond five hex digits of days
  }

  void taxIdCommand() {
    struct Case {
      QStringList args;
      int code;
      QString out;
    };
    const QVector<Case> cases{
        {{"DEF5GH", "1595203200000", "12"}, 0, "DEF5GH0481F000000000C2\n"},
        {{"def5gh", "1595203200000", "8173"}, 0, "DEF5GH0481F0000001FED8\n"},
        {{"DEF5GH", "1595203200000", "1099511627775"}, 0, *MakeTaxId("DEF5GH", k20200720, kMaxSerial) + "\n"},
        {{"DEF5GB", "1595203200000", "12"}, 2, ""},
        {{"DEF5G", "1595203200000", "12"}, 2, ""},
        {{"DEF5GH", "-1", "12"}, 2, ""},
        {{"DEF5GH", "12x", "12"}, 2, ""},
        {{"DEF5GH", "1595203200000", "-1"}, 2, ""},
        {{"DEF5GH", "1595203200000", "1099511627776"}, 2, ""},
        {{"DEF5GH", "1595203200000"}, 2, ""},
    };
    for (const Case &c : cases) {
      const Outcome o = admin(QStringList{"taxpayers", "taxid"} + c.args);
      QVERIFY2(o.code == c.code && o.out == c.out, qPrintable(c.args.join(' ') + " -> " + o.out + o.err));
      QCOMPARE(o.err.isEmpty(), c.code == 0);
    }
  }

  void issueInstant_data() {
    QTest::addColumn<QString>("date");
    QTest::addColumn<qint64>("now");
    QTest::addColumn<qint64>("expected");
    // The invoice's day at the time of day in Tehran that now has.
    QTest::newRow("earlier day") << "1404/05/01" << qint64(1753423200000) << qint64(1753250400000);
    // 00:30 in Tehran is 21:00 of the day before in UTC: the tax ID's day is that one.
    QTest::newRow("after Tehran midnight") << "1404/05/01" << qint64(1753477200000) << qint64(1753218000000);
    QTest::newRow("dated ahead: now") << "1404/05/10" << qint64(1753423200000) << qint64(1753423200000);
  }

  void issueInstant() {
    QFETCH(QString, date);
    QFETCH(qint64, now);
    QFETCH(qint64, expected);
    const auto ms = IssueInstantMs(date, QDateTime::fromMSecsSinceEpoch(now, QTimeZone::utc()));
    QVERIFY(ms);
    QCOMPARE(*ms, expected);
    QVERIFY(!IssueInstantMs(QStringLiteral("1404/13/01"), QDateTime::currentDateTimeUtc()));
  }

  void packets_data() {
    QTest::addColumn<qint64>("person");
    QTest::addColumn<bool>("cash");
    QTest::addColumn<QString>("branch");
    QTest::addColumn<QVector<Line>>("lines");
    QTest::addColumn<QByteArray>("expected"); // header without taxid/indatim/inno, and body
    using U = Invoices::DiscountUnit;
    QTest::newRow("natural, complete, cash, exempt line, service")
        << qint64(InvoiceFixture::OfficialPerson) << true << ""
        << QVector<Line>{{InvoiceFixture::Pen, "3", "33333", "999", U::Rial},
                         {InvoiceFixture::Book, "1", "250000", "", U::Rial},
                         {InvoiceFixture::Repair, "1", "500000", "10", U::Percent}}
        << QByteArray(R"({"header":{"inty":1,"inp":1,"ins":1,"tins":"10100302746","tob":1,"bid":"0012345679",
            "bpc":"1234567890","tprdis":849999,"tdis":50999,"tadis":799000,"tvam":54900,"todam":0,"tbill":853900,
            "setm":1},"body":[
            {"sstid":"2710000138611","sstt":"كالا 1","am":3,"mu":"1627","fee":33333,"prdis":99999,"dis":999,
             "adis":99000,"vra":10,"vam":9900,"tsstam":108900},
            {"sstid":"2710000138622","sstt":"كالا 2","am":1,"mu":"1627","fee":250000,"prdis":250000,"dis":0,
             "adis":250000,"vra":0,"vam":0,"tsstam":250000},
            {"sstid":"2710000138644","sstt":"كالا 4","am":1,"mu":"1627","fee":500000,"prdis":500000,"dis":50000,
             "adis":450000,"vra":10,"vam":45000,"tsstam":495000}],"payments":[]})");
    QTest::newRow("legal, economic code, credit, % discount, 9.5 %, branch")
        << qint64(InvoiceFixture::CompanyWithId) << false << "0001"
        << QVector<Line>{{InvoiceFixture::Delivery, "2", "90000", "", U::Rial},
                         {InvoiceFixture::Cable, "4", "12500", "5", U::Percent}}
        << QByteArray(R"({"header":{"inty":1,"inp":1,"ins":1,"tins":"10100302746","tob":2,"bid":"10100123456",
            "tinb":"14001234567890","sbc":"0001","tprdis":230000,"tdis":2500,"tadis":227500,"tvam":21850,
            "todam":0,"tbill":249350,"setm":2},"body":[
            {"sstid":"2710000138655","sstt":"كالا 5","am":2,"mu":"1627","fee":90000,"prdis":180000,"dis":0,
             "adis":180000,"vra":9.5,"vam":17100,"tsstam":197100},
            {"sstid":"2710000138666","sstt":"كالا 6","am":4,"mu":"1627","fee":12500,"prdis":50000,"dis":2500,
             "adis":47500,"vra":10,"vam":4750,"tsstam":52250}],"payments":[]})");
    // No national or postal code: the second type, cash whatever was agreed.
    QTest::newRow("natural, incomplete, credit -> type 2, cash")
        << qint64(InvoiceFixture::UnofficialPerson) << false << ""
        << QVector<Line>{{InvoiceFixture::Pen, "1", "33333", "", U::Rial}}
        << QByteArray(R"({"header":{"inty":2,"inp":1,"ins":1,"tins":"10100302746","tob":1,"tprdis":33333,"tdis":0,
            "tadis":33333,"tvam":3333,"todam":0,"tbill":36666,"setm":1},"body":[
            {"sstid":"2710000138611","sstt":"كالا 1","am":1,"mu":"1627","fee":33333,"prdis":33333,"dis":0,
             "adis":33333,"vra":10,"vam":3333,"tsstam":36666}],"payments":[]})");
    QTest::newRow("name typed by hand -> type 2, no buyer")
        << qint64(0) << true << ""
        << QVector<Line>{{InvoiceFixture::Repair, "2", "500000", "", U::Rial}}
        << QByteArray(R"({"header":{"inty":2,"inp":1,"ins":1,"tins":"10100302746","tprdis":1000000,"tdis":0,
            "tadis":1000000,"tvam":100000,"todam":0,"tbill":1100000,"setm":1},"body":[
            {"sstid":"2710000138644","sstt":"كالا 4","am":2,"mu":"1627","fee":500000,"prdis":1000000,"dis":0,
             "adis":1000000,"vra":10,"vam":100000,"tsstam":1100000}],"payments":[]})");
    QTest::newRow("foreign national with a 12-digit ID")
        << qint64(5) << true << ""
        << QVector<Line>{{InvoiceFixture::Cable, "1", "12500", "", U::Rial}}
        << QByteArray(R"({"header":{"inty":1,"inp":1,"ins":1,"tins":"10100302746","tob":4,"bid":"123456789012",
            "bpc":"1111111111","tprdis":12500,"tdis":0,"tadis":12500,"tvam":1250,"todam":0,"tbill":13750,
            "setm":1},"body":[
            {"sstid":"2710000138666","sstt":"كالا 6","am":1,"mu":"1627","fee":12500,"prdis":12500,"dis":0,
             "adis":12500,"vra":10,"vam":1250,"tsstam":13750}],"payments":[]})");
  }

  void packets() {
    QFETCH(qint64, person);
    QFETCH(bool, cash);
    QFETCH(QString, branch);
    QFETCH(QVector<Line>, lines);
    QFETCH(QByteArray, expected);
    TestDb db;
    fillTaxShop();
    QVERIFY(TLib::WriteSetting(SettingName::BranchCode, branch));
    const qint64 id = officialSale(person, cash, lines); // saved before the tax system was set up
    setUpMemory();

    const PacketResult r = InvoicePacket(id);
    QVERIFY2(r.ok(), qPrintable(r.problems.join('\n')));
    // Not taken yet: the ID the invoice would get now, serial 1, dated on the
    // invoice's day at now's time of day; nothing stored.
    QJsonObject want = QJsonDocument::fromJson(expected).object();
    QVERIFY(!want.isEmpty());
    QJsonObject header = want.value("header").toObject();
    header.insert("taxid", *MakeTaxId("DEF5GH", 1753250400000, 1));
    header.insert("indatim", qint64(1753250400000));
    header.insert("inno", "0000000001");
    want.insert("header", header);
    QStringList differences;
    diff(r.packet, want, QStringLiteral("packet"), &differences);
    QVERIFY2(differences.isEmpty(), qPrintable(differences.join('\n')));
    QVERIFY(TLib::ScalarQuery("SELECT TaxId FROM Factor WHERE FactorId = ?", {id}).isNull());
    QCOMPARE(NextSerial("DEF5GH"), qint64(1));

    // The packet agrees with the stored invoice.
    const QJsonObject h = r.packet.value("header").toObject();
    QCOMPARE(h.value("tbill").toInteger(),
             TLib::ScalarQuery("SELECT TotalPrice FROM Factor WHERE FactorId = ?", {id}).toLongLong());
    QCOMPARE(h.value("tvam").toInteger(), TLib::ScalarQuery("SELECT SumTax FROM Factor WHERE FactorId = ?", {id}).toLongLong());
    QCOMPARE(r.packet.value("body").toArray().size(),
             TLib::ScalarQuery("SELECT RowNumber FROM Factor WHERE FactorId = ?", {id}).toInt());

    // Taken: the stored tax ID and instant stay, whatever the clock says later.
    const auto assigned = AssignTaxId(id, nullptr);
    QVERIFY(assigned);
    QCOMPARE(assigned->taxId, header.value("taxid").toString());
    Clock::setSource([] { return QDateTime::fromMSecsSinceEpoch(1753423200000 + 3 * kDay, QTimeZone::utc()); });
    const PacketResult stored = InvoicePacket(id);
    QVERIFY(stored.ok());
    QCOMPARE(stored.packet.value("header").toObject().value("taxid").toString(), assigned->taxId);
    QCOMPARE(stored.packet.value("header").toObject().value("indatim").toInteger(), qint64(1753250400000));
  }

  // The settlement follows the payments: cash, card and transfer are cash,
  // cheques and what is unpaid credit; mixed, cap and insp split the amount
  // before taxes (249,350 in all, 227,500 before taxes).
  void settlement_data() {
    QTest::addColumn<PaymentRows>("payments"); // kind, amount
    QTest::addColumn<int>("setm");
    QTest::addColumn<qint64>("cap"); // -1: none
    QTest::addColumn<qint64>("insp");
    using P = PaymentRows;
    QTest::newRow("unpaid") << P{} << 2 << qint64(-1) << qint64(-1);
    QTest::newRow("all by card and transfer") << P{{Money::Card, 200000}, {Money::Transfer, 49350}} << 1 << qint64(-1)
                                              << qint64(-1);
    // 227,500 x 100,000 / 249,350 = 91,237.2: 91,237 cash, the rest credit.
    QTest::newRow("part by card") << P{{Money::Card, 100000}} << 3 << qint64(91237) << qint64(136263);
    QTest::newRow("cash and a cheque") << P{{Money::Cash, 100000}, {Money::ByCheque, 149350}} << 3 << qint64(91237)
                                       << qint64(136263);
    QTest::newRow("all by cheque") << P{{Money::ByCheque, 249350}} << 2 << qint64(-1) << qint64(-1);
  }

  void settlement() {
    QFETCH(PaymentRows, payments);
    QFETCH(int, setm);
    QFETCH(qint64, cap);
    QFETCH(qint64, insp);
    TestDb db;
    fillTaxShop();
    using U = Invoices::DiscountUnit;
    const qint64 id = officialSale(InvoiceFixture::CompanyWithId, false,
                                   {{InvoiceFixture::Delivery, "2", "90000", "", U::Rial},
                                    {InvoiceFixture::Cable, "4", "12500", "5", U::Percent}});
    setUpMemory();
    int cheque = 0;
    for (const auto &[kind, amount] : payments) {
      Money::PaymentEntry e;
      e.FactorId = id;
      e.Amount = amount;
      e.PayKind = kind;
      if (kind == Money::ByCheque) {
        Money::ChequeEntry c;
        c.ChequeNo = QString::number(++cheque);
        c.DueDate = QStringLiteral("1404/06/01");
        e.cheque = c;
      }
      const Money::PayResult r = Money::RecordPayment(e);
      QVERIFY2(r.ok, qPrintable(r.message));
    }
    const PacketResult r = InvoicePacket(id);
    QVERIFY2(r.ok(), qPrintable(r.problems.join('\n')));
    const QJsonObject h = r.packet.value("header").toObject();
    QCOMPARE(h.value("tbill").toInteger(), qint64(249350));
    QCOMPARE(h.value("setm").toInt(), setm);
    QCOMPARE(h.contains("cap") ? h.value("cap").toInteger() : -1, cap);
    QCOMPARE(h.contains("insp") ? h.value("insp").toInteger() : -1, insp);
  }

  // A return's packet is settled net of it: what was paid back on it in cash
  // comes off the sale's cash (100,000 cash and 149,350 by cheque before).
  void returnSettledNetOfItsRefund() {
    TestDb db;
    fillTaxShop();
    setUpMemory();
    using U = Invoices::DiscountUnit;
    const qint64 id = officialSale(InvoiceFixture::CompanyWithId, false,
                                   {{InvoiceFixture::Delivery, "2", "90000", "", U::Rial},
                                    {InvoiceFixture::Cable, "4", "12500", "5", U::Percent}});
    Money::PaymentEntry cash;
    cash.FactorId = id;
    cash.Amount = 100000;
    QVERIFY(Money::RecordPayment(cash).ok);
    Money::PaymentEntry cheque = cash;
    cheque.Amount = 149350;
    cheque.PayKind = Money::ByCheque;
    cheque.cheque = Money::ChequeEntry{QStringLiteral("1"), QString(), QString(), QStringLiteral("1404/06/01"), QString()};
    QVERIFY(Money::RecordPayment(cheque).ok);
    accept(id);
    QString message;
    const qint64 delivery = Invoices::ReturnableLines(id, &message)->at(0).FactorDetailsId;
    const Invoices::ReturnResult back = Invoices::MakeReturn(id, {{delivery, 1}});
    QCOMPARE(back.outcome, Invoices::ReturnResult::Returned);
    const qint64 returned = TLib::ScalarQuery("SELECT TotalPrice FROM Factor WHERE FactorId = ?", {back.FactorId}).toLongLong();
    QCOMPARE(back.refundable, returned); // all of it had been paid
    QVERIFY(Money::RecordRefund(back.FactorId, Money::Cash).ok);
    const QJsonObject h = InvoicePacket(back.FactorId).packet.value("header").toObject();
    const qint64 tbill = 249350 - returned, tadis = 227500 - 90000;
    QCOMPARE(h.value("tbill").toInteger(), tbill);
    QCOMPARE(h.value("setm").toInt(), 3);
    QCOMPARE(h.value("cap").toInteger(), qint64(__int128(tadis) * (100000 - returned) / tbill));
    QCOMPARE(h.value("insp").toInteger(), tadis - h.value("cap").toInteger());
  }

  void problems() {
    TestDb db;
    fillTaxShop();
    setUpMemory();
    using U = Invoices::DiscountUnit;
    const qint64 good = officialSale(InvoiceFixture::OfficialPerson, true, {{InvoiceFixture::Pen, "1", "33333", "", U::Rial}});
    QVERIFY(InvoicePacket(good).ok());

    // One text per problem; the invoice can go once each is fixed.
    TLib::ExecSql("UPDATE KalaOption SET TaxCode = NULL WHERE KalaOptionId = 4");
    TLib::ExecSql("UPDATE KalaOption SET TaxCode = '271000013861' WHERE KalaOptionId = 6");
    TLib::ExecSql("UPDATE Person SET CodeEghtesadi = '4111111111', CodePosti = '12345' WHERE PersonId = 1");
    const qint64 bad = officialSale(InvoiceFixture::OfficialPerson, true,
                                    {{InvoiceFixture::Pen, "1", "33333", "", U::Rial},
                                     {InvoiceFixture::Cable, "1", "12500", "", U::Rial},
                                     {InvoiceFixture::Repair, "1", "500000", "", U::Rial}});
    QVERIFY(TLib::WriteSetting(SettingName::BranchCode, "12"));
    QCOMPARE(InvoicePacket(bad).problems,
             (QStringList{"کد شعبه فروشنده ۲ رقم است", "کد اقتصادی خریدار ۱۰ رقم است", "کد پستی خریدار ۵ رقم است",
                          "ردیف ۲: شناسه کالا ۱۲ رقم است", "ردیف ۳: شناسه کالا ندارد"}));

    // The business is not set up: every invoice says so.
    QVERIFY(TLib::WriteSetting(SettingName::BranchCode, ""));
    QVERIFY(TLib::WriteSetting(SettingName::MemoryId, ""));
    QVERIFY(TLib::WriteSetting(SettingName::SellerEconomicCode, "123"));
    QCOMPARE(InvoicePacket(good).problems, (QStringList{"شناسه یکتای حافظه مالیاتی در تنظیمات وارد نشده است",
                                                        "کد اقتصادی فروشنده ۳ رقم است"}));
    QVERIFY(TLib::WriteSetting(SettingName::MemoryId, "DEF5GB"));
    QVERIFY(TLib::WriteSetting(SettingName::SellerEconomicCode, "10100302746"));
    QCOMPARE(InvoicePacket(good).problems, QStringList{"شناسه یکتای حافظه مالیاتی در تنظیمات درست نیست"});
    QVERIFY(TLib::WriteSetting(SettingName::MemoryId, "DEF5GH"));

    // Not an official sale, and not an invoice at all.
    TLib::ExecSql("UPDATE Factor SET FactorTypeId = 3 WHERE FactorId = ?", {good});
    QCOMPARE(InvoicePacket(good).problems, QStringList{"این فاکتور فروش رسمی نیست"});
    QCOMPARE(InvoicePacket(999).problems, QStringList{"فاکتوری با این شماره وجود ندارد"});
    // Both official sales took their serial at their save; an unofficial sale takes none.
    QCOMPARE(NextSerial("DEF5GH"), qint64(3));
    const qint64 plainId = unofficialSale();
    QString problem;
    QVERIFY(!AssignTaxId(plainId, &problem));
    QCOMPARE(problem, QStringLiteral("این فاکتور فروش رسمی نیست"));
    QCOMPARE(NextSerial("DEF5GH"), qint64(3));

    // A header that no longer agrees with its lines, and a line of an older file
    // whose rate is not kept: its option's rate is used when it gives the stored tax.
    TLib::ExecSql("UPDATE Factor SET FactorTypeId = 1, TotalPrice = TotalPrice + 1 WHERE FactorId = ?", {good});
    QCOMPARE(InvoicePacket(good).problems, QStringList{"مبلغ کل فاکتور با جمع ردیف‌ها نمی‌خواند"});
    TLib::ExecSql("UPDATE Factor SET TotalPrice = TotalPrice - 1 WHERE FactorId = ?", {good});
    TLib::ExecSql("UPDATE FactorDetails SET TaxRate = NULL WHERE FactorId = ?", {good});
    QVERIFY(InvoicePacket(good).ok());
    QVERIFY(TLib::WriteSetting("TaxValue", "9"));
    QCOMPARE(InvoicePacket(good).problems,
             QStringList{"ردیف ۱: نرخ مالیات این ردیف معلوم نیست؛ فاکتور را دوباره ذخیره کنید"});
  }

  void packetCommand() {
    TestDb db;
    fillTaxShop();
    using U = Invoices::DiscountUnit;
    const qint64 good = officialSale(InvoiceFixture::OfficialPerson, true, {{InvoiceFixture::Pen, "2", "1000", "", U::Rial}});
    TLib::ExecSql("UPDATE KalaOption SET TaxCode = '' WHERE KalaOptionId = 4");
    const qint64 bad = officialSale(0, true, {{InvoiceFixture::Repair, "1", "1000", "", U::Rial}});
    setUpMemory();
    TConnectionForm::close();
    auto digest = [&db] {
      QFile f(db.databasePath());
      f.open(QIODevice::ReadOnly);
      return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
    };
    const QByteArray before = digest();

    // --folder before or after the command; the plain JSON on one line.
    for (const QStringList &args : {QStringList{"--folder", db.folder(), "taxpayers", "packet", QString::number(good)},
                                    QStringList{"taxpayers", "packet", QString::number(good), "--folder", db.folder()}}) {
      const Outcome o = admin(args);
      QVERIFY2(o.code == 0 && o.err.isEmpty(), qPrintable(o.err));
      QVERIFY(o.out.endsWith('\n') && o.out.count('\n') == 1);
      const QJsonObject packet = QJsonDocument::fromJson(o.out.toUtf8()).object();
      const QJsonObject header = packet.value("header").toObject();
      QCOMPARE(header.value("taxid").toString().left(6), QStringLiteral("DEF5GH"));
      QCOMPARE(header.value("inno").toString(), QStringLiteral("0000000001"));
      QCOMPARE(packet.value("body").toArray().at(0).toObject().value("mu").toString(), QStringLiteral("1627"));
      QCOMPARE(packet.value("body").toArray().at(0).toObject().value("sstid").toString(), QStringLiteral("2710000138611"));
    }
    const Outcome refused = admin({"--folder", db.folder(), "taxpayers", "packet", QString::number(bad)});
    QCOMPARE(refused.code, 1);
    QVERIFY(refused.out.isEmpty());
    QCOMPARE(refused.err, QStringLiteral("ردیف ۱: شناسه کالا ندارد\n"));
    QCOMPARE(admin({"--folder", db.folder(), "taxpayers", "packet", "777"}).code, 1);
    QCOMPARE(admin({"--folder", db.folder(), "taxpayers", "packet", "x"}).code, 2);
    QCOMPARE(digest(), before); // printing a packet writes nothing
  }

  // The send queue: an official sale goes on it with its save once the tax
  // system is set up, keeps its row, tax ID and requestTraceId through later
  // saves, leaves it when it stops being an official sale or is deleted before
  // it was sent; a sent one's row stays. Sales from before go with "enqueue".
  void sendQueue() {
    TestDb db;
    fillTaxShop();
    using U = Invoices::DiscountUnit;
    const qint64 before = officialSale(0, true, {{InvoiceFixture::Repair, "1", "1000", "", U::Rial}});
    QVERIFY(!EntryOf(before));
    setUpMemory();
    Invoices::Invoice sale = *Invoices::LoadInvoice(officialSale(0, false, {{InvoiceFixture::Pen, "1", "1000", "", U::Rial}}));
    const auto first = EntryOf(sale.header.FactorId);
    QVERIFY(first);
    QCOMPARE(first->Status, Status::Queued);
    QCOMPARE(first->TaxId, TLib::ScalarQuery("SELECT TaxId FROM Factor WHERE FactorId = ?", {sale.header.FactorId}).toString());
    QCOMPARE(first->TaxId.mid(11, 10), QStringLiteral("0000000001"));
    QCOMPARE(first->RequestTraceId.size(), 36);
    QVERIFY(Invoices::SaveInvoice(sale).saved);
    const auto again = EntryOf(sale.header.FactorId);
    QCOMPARE(again->TaxQueueId, first->TaxQueueId);
    QCOMPARE(again->RequestTraceId, first->RequestTraceId);
    QCOMPARE(again->TaxId, first->TaxId);

    // No longer official: off the queue, its serial kept; official again: the same ID.
    QString message;
    QVERIFY(Invoices::SetOfficial(sale, false, &message));
    { const auto r = Invoices::SaveInvoice(sale); QVERIFY2(r.saved, qPrintable(r.message)); }
    QVERIFY(!EntryOf(sale.header.FactorId));
    QVERIFY(Invoices::SetOfficial(sale, true, &message));
    QVERIFY(Invoices::SaveInvoice(sale).saved);
    QCOMPARE(EntryOf(sale.header.FactorId)->TaxId, first->TaxId);
    QCOMPARE(NextSerial("DEF5GH"), qint64(2));

    // Deleted before it was sent: gone; sent and awaiting its answer: the delete is refused.
    const qint64 sent = officialSale(0, true, {{InvoiceFixture::Pen, "1", "1000", "", U::Rial}});
    TLib::ExecSql("UPDATE TaxQueue SET Status = 'IN_PROGRESS', SentAt = 1 WHERE FactorId = ?", {sent});
    QVERIFY(Invoices::DeleteInvoice(sale.header.FactorId));
    const Invoices::RemoveResult refused = Invoices::RemoveInvoice(sent);
    QCOMPARE(refused.outcome, Invoices::RemoveResult::Refused);
    QVERIFY(refused.message.contains(QStringLiteral("پاسخ آن هنوز نرسیده")));
    QVERIFY(!EntryOf(sale.header.FactorId));
    QCOMPARE(EntryOf(sent)->Status, Status::InProgress);

    // pelarin-admin taxpayers enqueue: the earlier sale goes; an unknown and an unofficial one are named.
    TLib::ExecSql("UPDATE KalaOption SET TaxCode = '2710000138611'");
    const qint64 plainId = unofficialSale();
    TConnectionForm::close();
    const Outcome o = admin({"taxpayers", "enqueue", QString::number(before), "999", QString::number(plainId),
                             "--folder", db.folder()});
    QCOMPARE(o.code, 1);
    QVERIFY2(o.out.startsWith(QStringLiteral("enqueue: %1 DEF5GH").arg(before)) && o.out.endsWith(" QUEUED\n"), qPrintable(o.out + QLatin1Char('|') + o.err));
    QCOMPARE(o.err, QStringLiteral("enqueue: 999: فاکتوری با این شماره وجود ندارد\nenqueue: %1: این فاکتور فروش رسمی نیست\n")
                        .arg(plainId));
    QCOMPARE(admin({"taxpayers", "enqueue", QString::number(before), "--folder", db.folder()}).code, 0); // once only
    db.open();
    QCOMPARE(TLib::ScalarQuery("SELECT COUNT(*) FROM TaxQueue WHERE FactorId = ?", {before}).toInt(), 1);
  }

  // An accepted sale is corrected by an entry of its own; what a correction
  // may not change is refused, naming it, and nothing is written.
  void corrections_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("named"); // empty: allowed, a correction
    QTest::newRow("quantity") << "quantity" << "";
    QTest::newRow("added line of a product on it") << "add same" << "";
    QTest::newRow("buyer") << "buyer" << "خریدار";
    QTest::newRow("product ID") << "product" << "شناسه کالا";
    QTest::newRow("VAT rate") << "rate" << "نرخ مالیات";
    QTest::newRow("kind") << "unofficial" << "نوع فاکتور";
  }
  void corrections() {
    QFETCH(QString, change);
    QFETCH(QString, named);
    using U = Invoices::DiscountUnit;
    TestDb db;
    fillTaxShop();
    setUpMemory();
    const qint64 id = officialSale(InvoiceFixture::OfficialPerson, false,
                                   {{InvoiceFixture::Pen, "3", "1000", "", U::Rial},
                                    {InvoiceFixture::Cable, "2", "500", "", U::Rial}});
    const QueueEntry original = *EntryOf(id);
    accept(id);
    const auto stock = InvoiceFixture::stockSnapshot();
    Invoices::Invoice invoice = *Invoices::LoadInvoice(id);
    QString message;
    Invoices::SaveResult r;
    if (change == "quantity") {
      r = saveWithLine(id, 0, InvoiceFixture::Pen, "2");
    } else if (change == "add same") {
      r = saveWithLine(id, 2, InvoiceFixture::Cable, "1");
    } else if (change == "buyer") {
      invoice.header.PersonId = InvoiceFixture::CompanyWithId;
      invoice.header.NationalCode = "10101010101";
      r = Invoices::SaveInvoice(invoice);
    } else if (change == "product") {
      r = saveWithLine(id, 1, InvoiceFixture::Book, "1");
    } else if (change == "rate") {
      TLib::ExecSql("UPDATE KalaOption SET TaxRate = '5' WHERE KalaOptionId = ?", {InvoiceFixture::Pen});
      r = saveWithLine(id, 0, InvoiceFixture::Pen, "3");
    } else {
      QVERIFY(Invoices::SetOfficial(invoice, false, &message));
      r = Invoices::SaveInvoice(invoice);
    }
    if (!named.isEmpty()) {
      QVERIFY(!r.saved);
      QVERIFY(r.correctionRefused);
      QVERIFY2(r.message.contains(named), qPrintable(r.message));
      QVERIFY(r.message.contains(QStringLiteral("ابطال")));
      QCOMPARE(queueRows(), qint64(1));
      QCOMPARE(InvoiceFixture::stockSnapshot(), stock);
      QCOMPARE(Invoices::LoadInvoice(id)->lines.size(), 2);
      return;
    }
    QVERIFY2(r.saved, qPrintable(r.message));
    const QueueEntry correction = *EntryOf(id);
    QCOMPARE(correction.Ins, 2);
    QCOMPARE(correction.IrTaxId, original.TaxId);
    QVERIFY(correction.TaxId != original.TaxId && correction.RequestTraceId != original.RequestTraceId);
    QCOMPARE(TLib::ScalarQuery("SELECT TaxId FROM Factor WHERE FactorId = ?", {id}).toString(), correction.TaxId);
    // Saved again before it is sent: the same entry carries the change.
    QVERIFY(saveWithLine(id, 0, InvoiceFixture::Pen, "1").saved);
    QCOMPARE(queueRows(), qint64(2));
    const QJsonObject header = InvoicePacket(id).packet.value("header").toObject();
    QCOMPARE(header.value("ins").toInt(), 2);
    QCOMPARE(header.value("irtaxid").toString(), original.TaxId);
    QCOMPARE(header.value("taxid").toString(), correction.TaxId);
    for (const char *left : {"inty", "inp", "tob", "bid", "tinb", "bpc"})
      QVERIFY2(!header.contains(left), left);
    // Once sent, nothing changes until the answer comes.
    TLib::ExecSql("UPDATE TaxQueue SET Status = 'IN_PROGRESS', SentAt = 2 WHERE TaxQueueId = ?", {correction.TaxQueueId});
    const Invoices::SaveResult waiting = saveWithLine(id, 0, InvoiceFixture::Pen, "2");
    QVERIFY(!waiting.saved && !waiting.correctionRefused);
    QVERIFY(waiting.message.contains(QStringLiteral("پاسخ آن هنوز نرسیده")));
    QCOMPARE(Invoices::RemoveInvoice(id).outcome, Invoices::RemoveResult::Refused);
    // Accepted: the next edit refers to the correction.
    accept(id);
    QVERIFY(saveWithLine(id, 0, InvoiceFixture::Pen, "2").saved);
    QCOMPARE(EntryOf(id)->IrTaxId, correction.TaxId);
    QVERIFY(InvoiceFixture::consistencyProblems({}).filter("header").isEmpty());
  }

  // Deleting an accepted sale cancels it: it stays, out of every sum, its stock
  // back; it cannot be edited. A return lists what came back; the sale less its
  // returns is what is sent; everything back is a cancellation.
  void cancellationsAndReturns() {
    using U = Invoices::DiscountUnit;
    TestDb db;
    fillTaxShop();
    setUpMemory();
    const auto start = InvoiceFixture::stockSnapshot();
    const qint64 cancelled = officialSale(InvoiceFixture::OfficialPerson, false, {{InvoiceFixture::Pen, "2", "1000", "", U::Rial}});
    const qint64 unsent = officialSale(InvoiceFixture::OfficialPerson, false, {{InvoiceFixture::Pen, "1", "1000", "", U::Rial}});
    const qint64 kept = officialSale(InvoiceFixture::OfficialPerson, false,
                                     {{InvoiceFixture::Pen, "3", "1000", "10", U::Percent},
                                      {InvoiceFixture::Cable, "5", "333", "", U::Rial},
                                      {InvoiceFixture::Repair, "1", "2000", "", U::Rial}});
    const QString acceptedTaxId = EntryOf(cancelled)->TaxId;
    accept(cancelled);
    accept(kept);
    // No serial left for a correction: the accepted sale does not change.
    TLib::ExecSql("UPDATE TaxSerial SET LastSerial = ?", {kMaxSerial});
    const Invoices::SaveResult noSerial = saveWithLine(kept, 0, InvoiceFixture::Pen, "2");
    QVERIFY(!noSerial.saved && noSerial.message.contains(QStringLiteral("سریال")));
    QCOMPARE(Invoices::LoadInvoice(kept)->lines.at(0).Number, qint64(3));
    TLib::ExecSql("UPDATE TaxSerial SET LastSerial = 10");

    // Not yet sent: deleted as before. Accepted: cancelled instead.
    QCOMPARE(Invoices::RemoveInvoice(unsent).outcome, Invoices::RemoveResult::Deleted);
    const qint64 owedBefore = Money::PersonBalance(InvoiceFixture::OfficialPerson).salesOwed();
    QCOMPARE(Invoices::RemoveInvoice(cancelled).outcome, Invoices::RemoveResult::Cancelled);
    QCOMPARE(TLib::ScalarQuery("SELECT Cancelled FROM Factor WHERE FactorId = ?", {cancelled}).toInt(), 1);
    const QueueEntry cancellation = *EntryOf(cancelled);
    QCOMPARE(cancellation.Ins, 3);
    QCOMPARE(cancellation.IrTaxId, acceptedTaxId);
    QCOMPARE(Money::PersonBalance(InvoiceFixture::OfficialPerson).salesOwed(),
             owedBefore - TLib::ScalarQuery("SELECT TotalPrice FROM Factor WHERE FactorId = ?", {cancelled}).toLongLong());
    QCOMPARE(Invoices::LoadInvoice(cancelled)->lines.size(), 1);
    const Invoices::SaveResult edit = saveWithLine(cancelled, 0, InvoiceFixture::Pen, "1");
    QVERIFY(!edit.saved && edit.message.contains(QStringLiteral("ابطال شده")));
    QCOMPARE(Invoices::RemoveInvoice(cancelled).outcome, Invoices::RemoveResult::Refused);
    QString message;
    QVERIFY(!Invoices::SetPaid(cancelled, true));
    QVERIFY(!Enqueue(cancelled, &message) && message.contains(QStringLiteral("ابطال")));
    QVERIFY(!Invoices::ReturnableLines(cancelled, &message));

    // A return: never more than is left; its lines the share of what came back.
    const QVector<Invoices::ReturnableLine> lines = *Invoices::ReturnableLines(kept, &message);
    QCOMPARE(lines.size(), 3);
    const qint64 pen = lines.at(0).FactorDetailsId, cable = lines.at(1).FactorDetailsId, repair = lines.at(2).FactorDetailsId;
    QCOMPARE(Invoices::MakeReturn(kept, {{pen, 4}}).outcome, Invoices::ReturnResult::Refused);
    QCOMPARE(Invoices::MakeReturn(kept, {}).outcome, Invoices::ReturnResult::Refused);
    const Invoices::ReturnResult first = Invoices::MakeReturn(kept, {{pen, 1}, {cable, 2}});
    QCOMPARE(first.outcome, Invoices::ReturnResult::Returned);
    const QueueEntry returned = *EntryOf(first.FactorId);
    QCOMPARE(returned.Ins, 4);
    QCOMPARE(returned.IrTaxId, EntryOf(kept)->TaxId);
    QCOMPARE(TLib::ScalarQuery("SELECT FactorTypeId FROM Factor WHERE FactorId = ?", {first.FactorId}).toInt(), 4);
    const QJsonObject packet = InvoicePacket(first.FactorId).packet;
    const QJsonObject header = packet.value("header").toObject();
    QCOMPARE(header.value("ins").toInt(), 4);
    QCOMPARE(header.value("taxid").toString(), returned.TaxId);
    QVERIFY(!header.contains("inty") && !header.contains("tob"));
    const QJsonArray body = packet.value("body").toArray();
    QCOMPARE(body.size(), 3);
    QCOMPARE(body.at(0).toObject().value("am").toInt(), 2);
    QCOMPARE(body.at(0).toObject().value("fee").toInt(), 1000); // the unit price never changes
    QCOMPARE(body.at(1).toObject().value("am").toInt(), 3);
    // The stock card shows the return coming in.
    const auto card = Catalogue::ReadStockCard(InvoiceFixture::Pen);
    QVERIFY(std::any_of(card->rows.cbegin(), card->rows.cend(), [&](const auto &row) {
      return row.FactorId == first.FactorId && row.in == 1 && row.text.startsWith(QStringLiteral("برگشت از فروش ش"));
    }));
    // The sale's own entry still sends the whole sale.
    QCOMPARE(InvoicePacket(kept).packet.value("body").toArray().at(0).toObject().value("am").toInt(), 3);

    // While that return waits, the sale does not change; once accepted, the rest comes back: a cancellation.
    QVERIFY(!saveWithLine(kept, 0, InvoiceFixture::Pen, "3").saved);
    accept(first.FactorId);
    const Invoices::ReturnResult second = Invoices::MakeReturn(kept, {{pen, 1}});
    QCOMPARE(second.outcome, Invoices::ReturnResult::Returned);
    QCOMPARE(Invoices::LoadInvoice(second.FactorId)->header.FactorNo,
             Invoices::LoadInvoice(first.FactorId)->header.FactorNo + 1); // numbered in their own pair
    accept(second.FactorId);
    const Invoices::ReturnResult rest = Invoices::MakeReturn(kept, {{pen, 1}, {cable, 3}, {repair, 1}});
    QCOMPARE(rest.outcome, Invoices::ReturnResult::Cancelled);
    QVERIFY(rest.message.contains(QStringLiteral("ابطال")));
    QCOMPARE(EntryOf(kept)->Ins, 3);
    QCOMPARE(EntryOf(kept)->IrTaxId, EntryOf(second.FactorId)->TaxId);
    // Every sale cancelled: the stock is where it started, and no sale counts.
    QCOMPARE(InvoiceFixture::stockSnapshot(), start);
    QCOMPARE(InvoiceFixture::consistencyProblems(start), QStringList());
    QCOMPARE(Money::PersonBalance(InvoiceFixture::OfficialPerson).sales, qint64(0));
    QVERIFY(Catalogue::ReadStockCard(InvoiceFixture::Pen)->rows.isEmpty()); // a cancelled deal moves nothing
    QCOMPARE(Catalogue::ReadStockCard(InvoiceFixture::Pen)->start, start.value(InvoiceFixture::Pen));
  }

  void serialsUnderTwoConnections() {
    TestDb db;
    fillTaxShop();
    using U = Invoices::DiscountUnit;
    QStringList ids;
    const int n = 200;
    for (int i = 0; i < n; ++i)
      ids << QString::number(officialSale(0, true, {{InvoiceFixture::Repair, "1", "1000", "", U::Rial}}));
    setUpMemory();
    TConnectionForm::close();

    // Two processes take the tax IDs of the same invoices at once, in opposite orders.
    QStringList reversed = ids;
    std::reverse(reversed.begin(), reversed.end());
    QVector<QProcess *> workers;
    for (const QStringList &order : {ids, reversed}) {
      auto *p = new QProcess(this);
      QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
      env.insert("PELARIN_TAX_WORKER_DB", db.target());
      env.insert("PELARIN_TAX_WORKER_IDS", order.join(','));
      env.insert("PELARIN_TAX_WORKER_GO", db.folder() + "/go");
      p->setProcessEnvironment(env);
      p->start(QCoreApplication::applicationFilePath(), {});
      workers << p;
    }
    for (QProcess *p : workers)
      QVERIFY(p->waitForStarted());
    // Go only once both have their connection and wait: a loaded machine starts them far apart.
    QElapsedTimer waited;
    waited.start();
    while (QDir(db.folder()).entryList({QStringLiteral("go.ready.*")}, QDir::Files).size() < 2 && waited.elapsed() < 60000)
      QThread::msleep(5);
    QFile go(db.folder() + "/go");
    QVERIFY(go.open(QIODevice::WriteOnly));
    go.close();
    int taken = 0;
    for (QProcess *p : workers) {
      QVERIFY(p->waitForFinished(120000));
      QCOMPARE(p->exitCode(), 0);
      const int mine = p->readAllStandardOutput().toInt();
      QVERIFY2(mine > 0, "one process did all the work: the two never ran at the same time");
      taken += mine;
    }
    QVERIFY(taken >= n);

    db.open();
    // Every invoice has one ID; the serials are 1..n, each once, and each ID is its serial's.
    QCOMPARE(TLib::ScalarQuery("SELECT COUNT(*) FROM Factor WHERE TaxId IS NULL").toInt(), 0);
    QCOMPARE(TLib::ScalarQuery("SELECT COUNT(DISTINCT TaxSerial) FROM Factor").toInt(), n);
    QCOMPARE(TLib::ScalarQuery("SELECT MIN(TaxSerial) FROM Factor").toInt(), 1);
    QCOMPARE(TLib::ScalarQuery("SELECT MAX(TaxSerial) FROM Factor").toInt(), n);
    QSqlQuery q = TLib::PrepareAndRun("SELECT TaxId, TaxSerial, TaxIndatim FROM Factor");
    while (q.next())
      QCOMPARE(q.value(0).toString(), *MakeTaxId("DEF5GH", q.value(2).toLongLong(), q.value(1).toLongLong()));
    QCOMPARE(NextSerial("DEF5GH"), qint64(n + 1));

    // A serial is never given again, also when its invoice is gone.
    const qint64 last = TLib::ScalarQuery("SELECT FactorId FROM Factor WHERE TaxSerial = ?", {n}).toLongLong();
    QVERIFY(Invoices::DeleteInvoice(last));
    const qint64 next = officialSale(0, true, {{InvoiceFixture::Repair, "1", "1000", "", U::Rial}});
    QCOMPARE(AssignTaxId(next, nullptr)->serial, qint64(n + 1));
  }
};

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  if (qEnvironmentVariableIsSet("PELARIN_TAX_WORKER_DB"))
    return serialWorker();
  TestTaxpayers test;
  return QTest::qExec(&test, argc, argv);
}

#include "tst_taxpayers.moc"
