// invoice_stress DB SECONDS SEED
//
// Random work on invoices through the same core calls the invoice windows
// use, on an existing database, until SECONDS pass: create sale, purchase and
// pro-forma invoices (official or not, 1-100 goods and service lines, per-cent
// and Rial discounts), open and save them again with lines added, changed and
// removed and the kind or official flag changed, delete them, convert
// pro-formas to sales, mark them paid or unpaid, record part payments of
// every kind (cheques included), move those cheques through their states,
// save cash invoices (paid by their save) and delete paid invoices (their
// cheques deleted or kept as returned). Only invoices and cheques created in
// this run are touched. One line is printed (and flushed) per committed
// operation. Exits 0 when the time is up, 2 on a database error.
//
// It is meant to be killed (SIGKILL) at any instant: every operation is one
// transaction, so the file always holds whole invoices, matching stock, and
// payments that never pass their invoice's total.
#include "common/connection.h"
#include "common/records.h"
#include "common/zverror.h"
#include "invoices/core/invoice_store.h"
#include "money/core/cheques.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>

#include <cstdio>
#include <random>

using namespace Invoices;

namespace {

struct Option {
  qint64 id = 0;
  QString name;
  qint64 price = 0;
};

class Stress {
public:
  explicit Stress(quint64 seed) : m_random(seed) {}

  void loadCatalogue() {
    QSqlQuery q = TLib::PrepareAndRun(QStringLiteral(
        "SELECT o.KalaOptionId, IFNULL(k.KalaName, o.KalaOptionName), IFNULL(o.Price, 0) FROM KalaOption o "
        "LEFT JOIN Kala k ON k.KalaId = o.KalaId"));
    while (q.next())
      m_options.append({q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toLongLong()});
    QSqlQuery p = TLib::PrepareAndRun(QStringLiteral("SELECT PersonId FROM Person LIMIT 200"));
    while (p.next())
      m_persons.append(p.value(0).toLongLong());
  }

  bool ready() const { return !m_options.isEmpty(); }

  void step() {
    const int dice = pick(0, 99);
    if (m_invoices.isEmpty() || dice < 30)
      create();
    else if (dice < 65)
      edit();
    else if (dice < 75)
      remove();
    else if (dice < 82)
      convert();
    else if (dice < 88)
      pay();
    else if (dice < 96)
      payPart();
    else
      chequeChange();
  }

private:
  int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }
  bool chance(int percent) { return pick(0, 99) < percent; }
  qint64 anyInvoice() { return m_invoices.at(pick(0, int(m_invoices.size()) - 1)); }

  LineEntry randomEntry() {
    const Option &o = m_options.at(pick(0, int(m_options.size()) - 1));
    LineEntry e;
    e.kalaOptionId = o.id;
    e.kalaOptionName = o.name;
    e.details = o.name + QStringLiteral(" شرح");
    e.quantity = QString::number(pick(1, 6));
    const qint64 price = o.price > 0 ? o.price : qint64(pick(1000, 900000));
    e.price = QString::number(price);
    const int kind = pick(0, 9);
    if (kind < 3) {
      e.discountUnit = DiscountUnit::Percent;
      e.discount = QString::number(pick(0, 40));
    } else if (kind < 6) {
      e.discountUnit = DiscountUnit::Rial;
      e.discount = QString::number(pick(0, int(std::min<qint64>(price, 1000000))));
    }
    return e;
  }

  // Lines the stock refuses are skipped, as the user would; a service line
  // keeps an invoice from being empty.
  void addLines(Invoice &invoice, int count) {
    for (int i = 0; i < count; ++i)
      EnterLine(invoice, randomEntry());
  }

  void ensureLine(Invoice &invoice) {
    for (int tries = 0; invoice.lines.isEmpty() && tries < 50; ++tries)
      EnterLine(invoice, randomEntry());
  }

  static const char *kindName(int kind) { return kind == Sale ? "sale" : kind == Purchase ? "purchase" : "proforma"; }

  void report(const char *what, const Invoice &inv) {
    std::printf("%s %lld %s %s no=%lld lines=%d total=%lld\n", what, static_cast<long long>(inv.header.FactorId),
                kindName(inv.header.FactorTypeId), inv.header.official() ? "official" : "unofficial",
                static_cast<long long>(inv.header.FactorNo), int(inv.lines.size()),
                static_cast<long long>(inv.header.TotalPrice));
    std::fflush(stdout);
  }

  void create() {
    const int kind = pick(1, 3);
    const qint64 person = !m_persons.isEmpty() && chance(70) ? m_persons.at(pick(0, int(m_persons.size()) - 1)) : 0;
    Invoice inv = NewInvoice(kind, person);
    if (person == 0)
      inv.header.PersonFullName = QStringLiteral("مشتري گذري");
    if (chance(50))
      SetOfficial(inv, !inv.header.official(), nullptr);
    inv.header.NaghdPay = chance(50);
    inv.header.Cmnt = QStringLiteral("آزمون");
    addLines(inv, chance(15) ? pick(20, 100) : pick(1, 12));
    ensureLine(inv);
    if (!SaveInvoice(inv).saved)
      return;
    m_invoices.append(inv.header.FactorId);
    report("create", inv);
  }

  void edit() {
    const qint64 id = anyInvoice();
    std::optional<Invoice> loaded = LoadInvoice(id);
    if (!loaded) {
      m_invoices.removeAll(id);
      return;
    }
    Invoice &inv = *loaded;
    const int changes = pick(1, 12);
    for (int i = 0; i < changes; ++i) {
      const int what = pick(0, 9);
      if (what < 3 || inv.lines.isEmpty()) {
        EnterLine(inv, randomEntry());
      } else if (what < 6) {
        EnterLine(inv, randomEntry(), pick(0, int(inv.lines.size()) - 1));
      } else if (what < 8) {
        RemoveLine(inv, pick(0, int(inv.lines.size()) - 1));
      } else {
        MoveLine(inv, pick(0, int(inv.lines.size()) - 1), chance(50) ? -1 : 1);
      }
    }
    if (chance(20))
      SetKind(inv, pick(1, 3));
    if (chance(15))
      SetOfficial(inv, !inv.header.official(), nullptr);
    if (chance(5)) {
      inv.header.FactorNo = pick(1, 40); // typed by hand; a duplicate is refused
      inv.header.FactorNoTyped = true;
    }
    ensureLine(inv);
    if (!SaveInvoice(inv).saved)
      return;
    report("save", inv);
  }

  void remove() {
    const qint64 id = anyInvoice();
    m_invoices.removeAll(id);
    // A paid invoice as often as not: its payments go with it.
    if (chance(50))
      SetPaid(id, true);
    const Money::ChequeFate fate = chance(50) ? Money::ChequeFate::Delete : Money::ChequeFate::Return;
    if (DeleteInvoice(id, fate)) {
      std::printf("delete %lld\n", static_cast<long long>(id));
      std::fflush(stdout);
    }
  }

  void convert() {
    const qint64 id = anyInvoice();
    const ConvertResult r = ConvertProForma(id);
    if (!r.converted)
      return;
    std::printf("convert %lld no=%lld\n", static_cast<long long>(id), static_cast<long long>(r.FactorNo));
    std::fflush(stdout);
  }

  void pay() {
    const qint64 id = anyInvoice();
    const bool paid = chance(60);
    if (!SetPaid(id, paid, chance(50) ? Money::ChequeFate::Delete : Money::ChequeFate::Return))
      return;
    std::printf("%s %lld\n", paid ? "pay" : "unpay", static_cast<long long>(id));
    std::fflush(stdout);
  }

  // A part of what remains (now and then more than remains: refused), of any kind.
  void payPart() {
    const qint64 id = anyInvoice();
    const Money::PaidState state = Money::ReadPaidState(id);
    if (!state.exists || state.remaining() <= 0)
      return;
    Money::PaymentEntry e;
    e.FactorId = id;
    e.PayKind = pick(Money::Cash, Money::ByCheque);
    e.Amount = chance(10) ? state.remaining() + 1 : std::max<qint64>(1, state.remaining() / pick(1, 4));
    if (e.PayKind == Money::ByCheque)
      e.cheque = Money::ChequeEntry{QString::number(pick(100000, 999999)), QStringLiteral("ملت"), QString(),
                                    QStringLiteral("1404/%1/%2").arg(pick(1, 12), 2, 10, QLatin1Char('0'))
                                        .arg(pick(1, 29), 2, 10, QLatin1Char('0')),
                                    QString()};
    const Money::PayResult r = Money::RecordPayment(e);
    if (!r.ok)
      return;
    if (e.PayKind == Money::ByCheque)
      m_cheques.append(TLib::ScalarQuery(QStringLiteral("SELECT ChequeId FROM FactorPayment WHERE FactorPaymentId = ?"),
                                         {r.paymentId})
                           .toLongLong());
    std::printf("part %lld kind=%d amount=%lld\n", static_cast<long long>(id), e.PayKind,
                static_cast<long long>(e.Amount));
    std::fflush(stdout);
  }

  void chequeChange() {
    if (m_cheques.isEmpty())
      return;
    const qint64 cheque = m_cheques.at(pick(0, int(m_cheques.size()) - 1));
    const int state = pick(Money::Deposited, Money::Endorsed);
    const qint64 to = m_persons.isEmpty() ? 0 : m_persons.at(pick(0, int(m_persons.size()) - 1));
    const Money::ChangeResult r = Money::ChangeChequeState(cheque, state, QStringLiteral("1404/06/01"), to);
    if (!r.ok)
      return;
    std::printf("cheque %lld state=%d%s\n", static_cast<long long>(cheque), state, r.paymentRemoved ? " unpaid" : "");
    std::fflush(stdout);
  }

  std::mt19937_64 m_random;
  QVector<Option> m_options;
  QVector<qint64> m_persons;
  QVector<qint64> m_invoices; // created in this run and not deleted
  QVector<qint64> m_cheques;  // received or issued in this run
};

} // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  if (argc != 4) {
    std::fprintf(stderr, "usage: invoice_stress DB SECONDS SEED\n");
    return 1;
  }
  bool okSeconds = false, okSeed = false;
  const double seconds = QString::fromLocal8Bit(argv[2]).toDouble(&okSeconds);
  const quint64 seed = QString::fromLocal8Bit(argv[3]).toULongLong(&okSeed);
  if (!okSeconds || !okSeed || seconds < 0) {
    std::fprintf(stderr, "usage: invoice_stress DB SECONDS SEED\n");
    return 1;
  }
  try {
    TConnectionForm::open(QString::fromLocal8Bit(argv[1]));
    Stress stress(seed);
    stress.loadCatalogue();
    if (!stress.ready()) {
      std::fprintf(stderr, "invoice_stress: the database has no goods options\n");
      return 1;
    }
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < qint64(seconds * 1000))
      stress.step();
    TConnectionForm::destroy();
  } catch (const ZvError &e) {
    std::fprintf(stderr, "invoice_stress: %s: %s\n", qPrintable(e.className()), qPrintable(e.message()));
    return 2;
  }
  return 0;
}
