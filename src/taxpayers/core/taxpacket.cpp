/*
 * Turns a stored invoice into the JSON packet for the tax system, or into a list of Persian
 * reasons why it cannot be sent. LoadPacketInvoice reads the rows, EntryPacket adjusts them for a
 * queue entry and its returns, and BuildPacket checks them and writes the header and body without
 * touching the database. The tax ID and serial come from the invoice when stored there, otherwise
 * they are only proposed; nothing here saves them. FixedPartsOf and CorrectionChanges separately
 * compare an invoice with its accepted state.
 */
#include "taxpayers/core/taxpacket.h"

#include "money/core/payments.h"

#include "common/calendar.h"
#include "common/clock.h"
#include "common/records.h"
#include "common/settings.h"
#include "common/taxrate.h"
#include "invoices/core/invoice_line.h"
#include "taxpayers/core/taxid.h"
#include "taxpayers/core/taxqueue.h"
#include "taxpayers/core/taxserial.h"
#include "taxpayers/core/taxsettings.h"

#include <QJsonArray>
#include <algorithm>
#include <QJsonDocument>
#include <QSqlQuery>
#include <QTimeZone>

namespace Taxpayers {

namespace {

// NULL, blank and space-only columns all become an empty string, so isEmpty() is the one test
// needed later.
QString text(const QVariant &v) { return v.isNull() ? QString() : v.toString().trimmed(); }

// The rate as a JSON number; the shared reading takes only what the tax system
// does (0 to 100, at most two decimals).
std::optional<double> rateValue(const QString &rateText) {
  const auto rate = TLib::ParseTaxRate(rateText);
  if (!rate)
    return std::nullopt;
  // The rate is held as a whole numerator over a scale: 950 over 100 gives 9.5.
  return double(rate->numerator) / double(rate->scale);
}

QTimeZone tehran() {
  const QTimeZone zone(QByteArrayLiteral("Asia/Tehran"));
  return zone.isValid() ? zone : QTimeZone(12600); // +03:30, Tehran's time without summer time
}

// The rate a line's tax was taken at: as stored with the line; a line of an
// older file takes its option's rate when that gives the tax it holds.
std::optional<QString> lineRate(const PacketLine &line) {
  if (line.rate)
    return line.rate;
  // The option's rate may have changed since the sale, so it is believed only if it reproduces the
  // stored tax exactly. Otherwise the rate stays unknown and BuildPacket asks for the invoice to
  // be saved again.
  if (line.currentRate) {
    const auto rate = TLib::ParseTaxRate(*line.currentRate);
    if (rate && Invoices::TaxOf(line.gross - line.discount, *rate) == line.tax)
      return line.currentRate;
  }
  return std::nullopt;
}

// Without a buyer the kind is 0 whatever buyerKind holds; BuildPacket then sends no "tob".
int buyerKindOf(const PacketInvoice &inv) { return inv.hasBuyer ? inv.buyerKind : 0; }

// Type 1 when the buyer is identified as the system asks, else 2.
int invoiceTypeOf(const PacketInvoice &inv) {
  // A legal entity or partnership needs its economic code. A person or foreign national may
  // instead give a national code together with a postal code; one of the two alone leaves type 2,
  // and so does kind 0.
  const int kind = buyerKindOf(inv);
  const bool hasTinb = !inv.buyerEconomicCode.isEmpty();
  bool complete = false;
  if (kind == LegalEntity || kind == CivilPartnership)
    complete = hasTinb;
  else if (kind == NaturalPerson || kind == ForeignNational)
    complete = hasTinb || (!inv.buyerNationalCode.isEmpty() && !inv.buyerPostalCode.isEmpty());
  return complete ? 1 : 2;
}

} // namespace

Seller LoadSeller() {
  Seller s;
  // Upper-cased here because IsMemoryIdValid accepts capitals only.
  s.memoryId = TLib::ReadSetting(SettingName::MemoryId).trimmed().toUpper();
  s.economicCode = TLib::ReadSetting(SettingName::SellerEconomicCode).trimmed();
  s.branchCode = TLib::ReadSetting(SettingName::BranchCode).trimmed();
  return s;
}

std::optional<PacketInvoice> LoadPacketInvoice(qint64 factorId) {
  QSqlQuery h = TLib::PrepareAndRun(
      QStringLiteral("SELECT f.FactorTypeId, f.FactorPrintTypeId, f.FactorDate, f.NaghdPay, f.TotalPrice, f.SumTax, "
                     "f.RowNumber, f.PersonId, p.PersonId, p.PersonGroupId, p.BuyerType, f.NationalCode, "
                     "f.CodeEghtesadi, f.CodePosty, f.TaxId, f.TaxSerial, f.TaxIndatim "
                     "FROM Factor f LEFT JOIN Person p ON p.PersonId = f.PersonId WHERE f.FactorId = ?"),
      {factorId});
  if (!h.next())
    return std::nullopt;
  PacketInvoice inv;
  inv.factorId = factorId;
  inv.factorTypeId = h.value(0).toInt();
  inv.factorPrintTypeId = h.value(1).toInt();
  inv.factorDate = text(h.value(2));
  inv.naghdPay = !h.value(3).isNull() && h.value(3).toLongLong() != 0;
  inv.totalPrice = h.value(4).toLongLong();
  inv.sumTax = h.value(5).toLongLong();
  inv.rowNumber = h.value(6).toInt();
  // Column 8 is the PersonId from the joined Person row, not the invoice's own column 7, so an
  // invoice pointing at a person who no longer exists counts as having no buyer.
  inv.hasBuyer = !h.value(8).isNull();
  if (inv.hasBuyer) {
    // BuyerType wins only for the two kinds that the person's group cannot express. Otherwise
    // group 2 is a legal entity, group 1 a natural person, and anything else gives 0.
    const int type = h.value(10).isNull() ? 0 : h.value(10).toInt();
    if (type == CivilPartnership || type == ForeignNational)
      inv.buyerKind = type;
    else
      inv.buyerKind = h.value(9).toInt() == 2 ? LegalEntity : h.value(9).toInt() == 1 ? NaturalPerson : 0;
  }
  // The codes are the ones kept on the invoice, while the buyer's kind above comes from the Person
  // row as it is now.
  inv.buyerNationalCode = text(h.value(11));
  inv.buyerEconomicCode = text(h.value(12));
  inv.buyerPostalCode = text(h.value(13));
  inv.taxId = text(h.value(14));
  // Serial and instant stay unset on NULL instead of becoming 0, which would be a valid serial.
  // BuildPacket relies on this to tell whether a tax ID was really stored.
  if (!h.value(15).isNull())
    inv.serial = h.value(15).toLongLong();
  if (!h.value(16).isNull())
    inv.indatim = h.value(16).toLongLong();

  // Settled as the payments stood on the invoice's day.
  const Money::Settlement settled = Money::SettlementOf(factorId, inv.factorDate);
  // Left unset when there are no payments, so that BuildPacket falls back to the invoice's
  // NaghdPay flag.
  if (settled.payments > 0)
    inv.paidInCash = settled.cap;

  const QString businessRate = TLib::ReadSetting(QStringLiteral("TaxValue")).trimmed();
  QSqlQuery d = TLib::PrepareAndRun(
      QStringLiteral("SELECT d.Row, o.TaxCode, d.KalaOptionName, d.Number, d.VahedId, d.Price, d.SumPrice, "
                     "d.Takhfif, d.Tax, d.TotalPrice, d.TaxRate, o.TaxRate, o.KalaOptionId, d.FactorDetailsId "
                     "FROM FactorDetails d LEFT JOIN KalaOption o ON o.KalaOptionId = d.KalaOptionId "
                     "WHERE d.FactorId = ? ORDER BY d.Row, d.FactorDetailsId"),
      {factorId});
  while (d.next()) {
    PacketLine line;
    // Lines are numbered from 1 by position, so gaps or repeats in the stored Row do not reach the
    // messages. The query's second sort key keeps the order steady when two rows share a number.
    line.row = inv.lines.size() + 1;
    line.detailsId = d.value(13).toLongLong();
    line.productId = text(d.value(1));
    line.name = text(d.value(2));
    line.quantity = d.value(3).toLongLong();
    if (!d.value(4).isNull())
      line.unit = d.value(4).toLongLong();
    line.fee = d.value(5).toLongLong();
    line.gross = d.value(6).toLongLong();
    line.discount = d.value(7).toLongLong();
    line.tax = d.value(8).toLongLong();
    line.total = d.value(9).toLongLong();
    // A rate stored with the line wins. Failing that, the option's own rate is offered, or the
    // business-wide one when the option has none; if the option is gone, there is no rate to
    // offer.
    if (!text(d.value(10)).isEmpty())
      line.rate = text(d.value(10));
    else if (!d.value(12).isNull())
      line.currentRate = text(d.value(11)).isEmpty() ? businessRate : text(d.value(11));
    inv.lines.append(line);
  }
  return inv;
}

std::optional<qint64> IssueInstantMs(const QString &factorDate, const QDateTime &now) {
  const QStringList parts = factorDate.trimmed().split(QLatin1Char('/'));
  if (parts.size() != 3)
    return std::nullopt;
  bool okY = false, okM = false, okD = false;
  quint16 y = quint16(parts.at(0).toUInt(&okY)), m = quint16(parts.at(1).toUInt(&okM)),
          d = quint16(parts.at(2).toUInt(&okD));
  // The order matters: the date must be proved valid as Shamsi before ShamsiToMilady converts y, m
  // and d in place. From here on they are Gregorian.
  if (!okY || !okM || !okD || !IsCalendarDateValid(CalendarKind::Shamsi, y, m, d) || !ShamsiToMilady(y, m, d))
    return std::nullopt;
  const QTimeZone zone = tehran();
  // The invoice stores only a day, so the time of day is the present one in Tehran.
  const QDateTime local(QDate(y, m, d), now.toTimeZone(zone).time(), zone);
  if (!local.isValid())
    return std::nullopt;
  // An invoice dated tomorrow would lie in the future and gets the present instant; one dated
  // yesterday keeps yesterday at this hour.
  return std::min(local.toMSecsSinceEpoch(), now.toMSecsSinceEpoch());
}

// Collects every problem it finds instead of stopping at the first, so the user can mend them
// together. The packet stays empty while there is a problem, though taxId may already be filled in
// for display. nextSerial is only used, not reserved.
PacketResult BuildPacket(const PacketInvoice &inv, const Seller &seller, qint64 nextSerial, const QDateTime &now) {
  PacketResult result;
  QStringList &problems = result.problems;
  if (inv.factorTypeId != Invoices::Sale || inv.factorPrintTypeId != Invoices::Official)
    problems << QStringLiteral("این فاکتور فروش رسمی نیست");

  // The seller.
  if (seller.memoryId.isEmpty())
    problems << QStringLiteral("شناسه یکتای حافظه مالیاتی در تنظیمات وارد نشده است");
  else if (!IsMemoryIdValid(seller.memoryId))
    problems << QStringLiteral("شناسه یکتای حافظه مالیاتی در تنظیمات درست نیست");
  if (seller.economicCode.isEmpty())
    problems << QStringLiteral("کد اقتصادی فروشنده در تنظیمات وارد نشده است");
  else if (const auto p = CodeProblem(QStringLiteral("کد اقتصادی فروشنده"), seller.economicCode, {11, 14}))
    problems << *p;
  if (!seller.branchCode.isEmpty())
    if (const auto p = CodeProblem(QStringLiteral("کد شعبه فروشنده"), seller.branchCode, {4}))
      problems << *p;

  // The buyer: every code given must have its form; the identity decides the type.
  const int kind = buyerKindOf(inv);
  if (!inv.buyerEconomicCode.isEmpty())
    if (const auto p = CodeProblem(QStringLiteral("کد اقتصادی خریدار"), inv.buyerEconomicCode, {11, 14}))
      problems << *p;
  if (!inv.buyerNationalCode.isEmpty()) {
    std::optional<QString> p;
    // The buyer's kind decides which form the code must have. The default serves natural persons
    // and buyers of unknown kind.
    switch (kind) {
    case LegalEntity:
      p = CodeProblem(QStringLiteral("شناسه ملی خریدار"), inv.buyerNationalCode, {11});
      break;
    case CivilPartnership:
      p = CodeProblem(QStringLiteral("شناسه مشارکت مدنی خریدار"), inv.buyerNationalCode, {11});
      break;
    case ForeignNational:
      p = CodeProblem(QStringLiteral("کد فراگیر اتباع خریدار"), inv.buyerNationalCode, {12});
      break;
    default:
      p = CodeProblem(QStringLiteral("کد ملی خریدار"), inv.buyerNationalCode, {10});
    }
    if (p)
      problems << *p;
  }
  if (!inv.buyerPostalCode.isEmpty())
    if (const auto p = CodeProblem(QStringLiteral("کد پستی خریدار"), inv.buyerPostalCode, {10}))
      problems << *p;
  const bool hasTinb = !inv.buyerEconomicCode.isEmpty();
  // Worked out for referring entries too: the type is not sent for them, but it still decides the
  // settlement below.
  const int inty = invoiceTypeOf(inv);
  const bool referring = inv.ins != 1;
  if (referring && inv.irtaxid.isEmpty())
    problems << QStringLiteral("شماره مالیاتی فاکتوری که به آن برمی‌گردد معلوم نیست");

  // The lines.
  QJsonArray body;
  qint64 tprdis = 0, tdis = 0, tadis = 0, tvam = 0, tbill = 0;
  bool overflow = false;
  for (const PacketLine &line : inv.lines) {
    const QString row = QStringLiteral("ردیف ") + PersianNumber(line.row) + QStringLiteral(": ");
    if (line.productId.isEmpty())
      problems << row + QStringLiteral("شناسه کالا ندارد");
    else if (const auto p = CodeProblem(QStringLiteral("شناسه کالا"), line.productId, {13}))
      problems << row + *p;
    if (!line.unit)
      problems << row + QStringLiteral("واحد اندازه‌گیری ندارد");
    // The product is computed inside the condition, so the overflow test has to come before gross
    // is compared. A line that fits: fee 1000, quantity 3, gross 3000, discount 500, adis 2500,
    // tax 250, total 2750.
    qint64 gross = 0;
    const qint64 adis = line.gross - line.discount;
    if (line.quantity <= 0 || __builtin_mul_overflow(line.fee, line.quantity, &gross) || gross != line.gross ||
        line.discount < 0 || line.discount > line.gross || line.tax < 0 || adis + line.tax != line.total)
      problems << row + QStringLiteral("مبالغ ردیف با هم نمی‌خوانند");
    const std::optional<QString> rateText = lineRate(line);
    std::optional<double> vra;
    // The second branch assigns vra as it tests it. With no usable rate the item below gets 0, but
    // a problem has been recorded and the body is not returned.
    if (!rateText)
      problems << row + QStringLiteral("نرخ مالیات این ردیف معلوم نیست؛ فاکتور را دوباره ذخیره کنید");
    else if (!(vra = rateValue(*rateText)))
      problems << row + QStringLiteral("نرخ مالیات ") + *rateText + QStringLiteral(" برای سامانه پذیرفتنی نیست");
    // The first overflow ends all further adding, which leaves the sums incomplete. That is why
    // the comparisons after the loop are skipped when overflow is set.
    overflow = overflow || __builtin_add_overflow(tprdis, line.gross, &tprdis) ||
               __builtin_add_overflow(tdis, line.discount, &tdis) || __builtin_add_overflow(tadis, adis, &tadis) ||
               __builtin_add_overflow(tvam, line.tax, &tvam) || __builtin_add_overflow(tbill, line.total, &tbill);
    QJsonObject item;
    item.insert(QStringLiteral("sstid"), line.productId);
    item.insert(QStringLiteral("sstt"), line.name.left(400));
    item.insert(QStringLiteral("am"), line.quantity);
    item.insert(QStringLiteral("mu"), line.unit ? QString::number(*line.unit) : QString());
    item.insert(QStringLiteral("fee"), line.fee);
    item.insert(QStringLiteral("prdis"), line.gross);
    item.insert(QStringLiteral("dis"), line.discount);
    item.insert(QStringLiteral("adis"), adis);
    item.insert(QStringLiteral("vra"), vra.value_or(0));
    item.insert(QStringLiteral("vam"), line.tax);
    item.insert(QStringLiteral("tsstam"), line.total);
    body.append(item);
  }
  if (inv.lines.isEmpty())
    problems << QStringLiteral("فاکتور ردیفی ندارد");
  if (overflow)
    problems << QStringLiteral("جمع مبالغ فاکتور از بزرگ‌ترین مبلغ قابل ثبت بیشتر است");
  // The invoice's own totals must equal the sums of its lines, because the packet sends the sums.
  if (!inv.lines.isEmpty() && !overflow) {
    if (tbill != inv.totalPrice)
      problems << QStringLiteral("مبلغ کل فاکتور با جمع ردیف‌ها نمی‌خواند");
    if (tvam != inv.sumTax)
      problems << QStringLiteral("مالیات فاکتور با جمع مالیات ردیف‌ها نمی‌خواند");
    if (inv.rowNumber != inv.lines.size())
      problems << QStringLiteral("تعداد ردیف‌های فاکتور با ردیف‌ها نمی‌خواند");
    if (tprdis <= 0)
      problems << QStringLiteral("مبلغ فاکتور پیش از تخفیف صفر است");
  }

  // The tax ID: stored, or the one the invoice would get now.
  qint64 indatim = 0;
  qint64 serial = 0;
  // All three parts must be stored for the ID to be reused. The stored instant is then sent again,
  // since the ID's day digits were made from it; a new instant could disagree with them.
  if (!inv.taxId.isEmpty() && inv.serial && inv.indatim) {
    result.taxId = inv.taxId;
    result.taxIdStored = true;
    serial = *inv.serial;
    indatim = *inv.indatim;
  } else {
    const auto instant = IssueInstantMs(inv.factorDate, now);
    if (!instant)
      problems << QStringLiteral("تاریخ فاکتور درست نیست");
    else
      indatim = *instant;
    serial = nextSerial;
    if (serial > kMaxSerial)
      problems << QStringLiteral("سریال‌های این حافظه مالیاتی به پایان رسیده است");
    // The ID is proposed even if other problems were found, as long as its own three parts are
    // usable; otherwise it stays empty.
    if (instant && IsMemoryIdValid(seller.memoryId) && serial <= kMaxSerial)
      result.taxId = MakeTaxId(seller.memoryId, indatim, serial).value_or(QString());
  }
  if (!problems.isEmpty())
    return result;

  QJsonObject header;
  header.insert(QStringLiteral("taxid"), result.taxId);
  header.insert(QStringLiteral("indatim"), indatim);
  // The same serial that went into the tax ID, in the same ten digits.
  header.insert(QStringLiteral("inno"), SerialHex(serial));
  if (referring) {
    // Type, pattern and buyer come from what it refers to; sending them draws warnings.
    header.insert(QStringLiteral("irtaxid"), inv.irtaxid);
  } else {
    header.insert(QStringLiteral("inty"), inty);
    header.insert(QStringLiteral("inp"), 1);
  }
  header.insert(QStringLiteral("ins"), inv.ins);
  header.insert(QStringLiteral("tins"), seller.economicCode);
  // Buyer fields without a value are left out entirely instead of being sent as empty strings.
  if (!referring) {
    if (kind != 0)
      header.insert(QStringLiteral("tob"), kind);
    if (!inv.buyerNationalCode.isEmpty())
      header.insert(QStringLiteral("bid"), inv.buyerNationalCode);
    if (hasTinb)
      header.insert(QStringLiteral("tinb"), inv.buyerEconomicCode);
    if (!inv.buyerPostalCode.isEmpty())
      header.insert(QStringLiteral("bpc"), inv.buyerPostalCode);
  }
  if (!seller.branchCode.isEmpty())
    header.insert(QStringLiteral("sbc"), seller.branchCode);
  header.insert(QStringLiteral("tprdis"), tprdis);
  header.insert(QStringLiteral("tdis"), tdis);
  header.insert(QStringLiteral("tadis"), tadis);
  header.insert(QStringLiteral("tvam"), tvam);
  header.insert(QStringLiteral("todam"), 0);
  header.insert(QStringLiteral("tbill"), tbill);
  // The settlement: an invoice of the second type is cash whatever was agreed;
  // otherwise what was paid by cash, card or transfer is cash, the rest credit.
  // Mixed, cap and insp split the amount before taxes in that proportion (the
  // two add up to the total less its taxes).
  int setm = 1;
  if (inty == 1) {
    // Recorded payments go before the NaghdPay flag. The clamp matters when returns have lowered
    // tbill below what was paid: 1100 paid on a remaining 550 counts as 550, fully cash.
    const qint64 cash = inv.paidInCash ? std::clamp<qint64>(*inv.paidInCash, 0, tbill) : (inv.naghdPay ? tbill : 0);
    // A total of zero, as after a full discount, passes both tests and stays cash, so the division
    // below cannot meet a zero tbill.
    if (cash == 0 && tbill > 0)
      setm = 2;
    else if (cash < tbill) {
      setm = 3;
      // tadis x cash / tbill without overflow: 128-bit product.
      const qint64 cap = qint64((__int128(tadis) * cash) / tbill);
      // The quotient is truncated and insp takes the remainder, so the two add up exactly. With
      // tadis 1000, tbill 1100 and cash 100, cap is 90 and insp 910.
      header.insert(QStringLiteral("cap"), cap);
      header.insert(QStringLiteral("insp"), tadis - cap);
    }
  }
  header.insert(QStringLiteral("setm"), setm);

  result.packet.insert(QStringLiteral("header"), header);
  result.packet.insert(QStringLiteral("body"), body);
  result.packet.insert(QStringLiteral("payments"), QJsonArray());
  return result;
}

PacketResult InvoicePacket(qint64 factorId) {
  // An invoice with a queue entry is built as that entry says. Otherwise it is built as a first
  // sending, where queue ID 0 means that no returns are subtracted.
  if (const auto entry = EntryOf(factorId))
    return EntryPacket(factorId, entry->Ins, entry->IrTaxId, entry->TaxQueueId);
  return EntryPacket(factorId, 1, QString(), 0);
}

// For a return, the lines, buyer and payments come from the sale it belongs to, less what has come
// back, so the packet describes what remains of the sale.
PacketResult EntryPacket(qint64 factorId, int ins, const QString &irtaxid, qint64 taxQueueId) {
  const qint64 saleId = ChainSale(factorId);
  auto invoice = LoadPacketInvoice(saleId);
  if (!invoice) {
    PacketResult result;
    result.problems << QStringLiteral("فاکتوری با این شماره وجود ندارد");
    return result;
  }
  invoice->ins = ins;
  invoice->irtaxid = irtaxid;
  if (saleId != factorId) { // a return carries its own tax ID
    const auto own = LoadPacketInvoice(factorId);
    // If the return itself cannot be loaded, the sale's ID is still cleared, so it cannot be sent
    // as the return's own.
    invoice->taxId = own ? own->taxId : QString();
    invoice->serial = own ? own->serial : std::nullopt;
    invoice->indatim = own ? own->indatim : std::nullopt;
  }
  // Less what came back on the returns queued up to this entry.
  struct Back {
    qint64 number = 0, gross = 0, discount = 0, tax = 0, total = 0;
  };
  // Keyed by the sale line's FactorDetailsId, which each returned line names in ReturnOfDetailsId;
  // several returns of one line add up.
  QHash<qint64, Back> back;
  // The bound includes this entry and leaves out later ones. With returns queued as 5 and 8, the
  // packet for 5 subtracts only the first, even when built after 8 was queued.
  if (taxQueueId > 0) {
    QSqlQuery r = TLib::PrepareAndRun(
        QStringLiteral("SELECT d.ReturnOfDetailsId, d.Number, d.SumPrice, d.Takhfif, d.Tax, d.TotalPrice "
                       "FROM FactorDetails d JOIN Factor f ON f.FactorId = d.FactorId WHERE f.ReturnOf = ? AND "
                       "f.FactorId IN (SELECT FactorId FROM TaxQueue WHERE Ins = 4 AND TaxQueueId <= ?)"),
        {saleId, taxQueueId});
    while (r.next()) {
      Back &b = back[r.value(0).toLongLong()];
      b.number += r.value(1).toLongLong();
      b.gross += r.value(2).toLongLong();
      b.discount += r.value(3).toLongLong();
      b.tax += r.value(4).toLongLong();
      b.total += r.value(5).toLongLong();
    }
  }
  if (!back.isEmpty()) {
    QVector<PacketLine> kept;
    // The stored totals describe the full sale, so they are rebuilt from the remaining lines;
    // BuildPacket would otherwise report a mismatch. With nothing returned they are left alone and
    // the check compares the real stored values.
    invoice->totalPrice = invoice->sumTax = 0;
    for (PacketLine line : invoice->lines) {
      // A line nothing came back from gets a Back of zeros and passes through unchanged.
      const Back b = back.value(line.detailsId);
      line.quantity -= b.number;
      line.gross -= b.gross;
      line.discount -= b.discount;
      line.tax -= b.tax;
      line.total -= b.total;
      // A line returned in full is dropped and the rest are renumbered. Of 10 sold at 100 with 4
      // returned, 6 and a gross of 600 remain, which still agrees with the unchanged fee. When no
      // line is left, BuildPacket reports an invoice without lines.
      if (line.quantity <= 0)
        continue;
      line.row = kept.size() + 1;
      invoice->totalPrice += line.total;
      invoice->sumTax += line.tax;
      kept.append(line);
    }
    invoice->lines = kept;
    invoice->rowNumber = kept.size();
  }
  const Seller seller = LoadSeller();
  return BuildPacket(*invoice, seller, NextSerial(seller.memoryId), Clock::now());
}

// Takes the parts of an invoice that CorrectionChanges compares. An invoice that does not exist
// gives the defaults.
FixedParts FixedPartsOf(qint64 factorId) {
  FixedParts parts;
  const auto inv = LoadPacketInvoice(factorId);
  if (!inv)
    return parts;
  parts.factorTypeId = inv->factorTypeId;
  parts.factorPrintTypeId = inv->factorPrintTypeId;
  parts.buyerKind = buyerKindOf(*inv);
  parts.nationalCode = inv->buyerNationalCode;
  parts.economicCode = inv->buyerEconomicCode;
  parts.postalCode = inv->buyerPostalCode;
  parts.inty = invoiceTypeOf(*inv);
  for (const PacketLine &line : inv->lines) {
    // A rate that cannot be determined is kept as an empty string, so the product itself is still
    // listed.
    parts.rateOfProduct.insert(line.productId, lineRate(line).value_or(QString()));
    parts.quantity.insert(line.detailsId, line.quantity);
  }
  // Counts every return of the sale, whether or not it has been queued, unlike the sum in
  // EntryPacket.
  QSqlQuery r = TLib::PrepareAndRun(QStringLiteral("SELECT d.ReturnOfDetailsId, SUM(d.Number) FROM FactorDetails d "
                                                   "JOIN Factor f ON f.FactorId = d.FactorId WHERE f.ReturnOf = ? "
                                                   "GROUP BY d.ReturnOfDetailsId"),
                                    {factorId});
  while (r.next())
    parts.returned.insert(r.value(0).toLongLong(), r.value(1).toLongLong());
  return parts;
}

QStringList CorrectionChanges(const FixedParts &accepted, const FixedParts &now) {
  QStringList changes;
  if (now.factorTypeId != accepted.factorTypeId || now.factorPrintTypeId != accepted.factorPrintTypeId)
    changes << QStringLiteral("نوع فاکتور (فروش رسمی)");
  // The invoice type follows from these buyer fields, so it is named separately only when none of
  // them differs.
  if (now.buyerKind != accepted.buyerKind || now.nationalCode != accepted.nationalCode ||
      now.economicCode != accepted.economicCode || now.postalCode != accepted.postalCode)
    changes << QStringLiteral("خریدار (نوع، کد ملی یا شناسه ملی، کد اقتصادی، کد پستی)");
  else if (now.inty != accepted.inty)
    changes << QStringLiteral("نوع صورتحساب");
  // Sorted so that the messages come in a steady order. Only products in the present invoice are
  // looked at, so one that was removed is not reported here.
  QStringList products = now.rateOfProduct.keys();
  std::sort(products.begin(), products.end());
  for (const QString &product : products) {
    if (!accepted.rateOfProduct.contains(product))
      changes << QStringLiteral("شناسه کالا (") + product + QStringLiteral(" در فاکتور پذیرفته‌شده نبود)");
    else if (accepted.rateOfProduct.value(product) != now.rateOfProduct.value(product))
      changes << QStringLiteral("نرخ مالیات کالای ") + product;
  }
  // A line that has been deleted reads as quantity 0 and is caught as well. With 4 returned, a
  // present quantity of 3 is reported and 4 is accepted.
  for (auto it = accepted.returned.cbegin(); it != accepted.returned.cend(); ++it)
    if (now.quantity.value(it.key()) < it.value())
      changes << QStringLiteral("تعداد ردیفی که %1 از آن برگشت خورده است").arg(PersianNumber(it.value()));
  return changes;
}

QByteArray PacketJson(const QJsonObject &packet) { return QJsonDocument(packet).toJson(QJsonDocument::Compact); }

} // namespace Taxpayers
