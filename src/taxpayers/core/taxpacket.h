// The packet of an official sale for the tax system: one JSON object
// {"header": {...}, "body": [...], "payments": [...]} built from the stored
// invoice, its lines and the business's settings, amounts in whole Rials.
// Before a packet is built every field it needs is checked; what is missing or
// wrong is listed in Persian, one text per problem, and no packet is given then.
#pragma once

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

namespace Taxpayers {

// Setting rows of the tax system.
namespace SettingName {
inline const QString MemoryId = QStringLiteral("TaxMemoryId");
inline const QString BranchCode = QStringLiteral("TaxBranchCode");
inline const QString SellerEconomicCode = QStringLiteral("cCodeEghtesadi");
} // namespace SettingName

// Buyer kinds of the tax system (tob).
enum BuyerKind : int { NaturalPerson = 1, LegalEntity = 2, CivilPartnership = 3, ForeignNational = 4 };

struct Seller {
  QString memoryId;     // upper case
  QString economicCode; // tins
  QString branchCode;   // sbc, empty when the business has no branch code
};
Seller LoadSeller();

struct PacketLine {
  int row = 0;
  qint64 detailsId = 0; // FactorDetailsId
  QString productId; // the option's product ID (sstid)
  QString name;      // sstt
  qint64 quantity = 0;
  std::optional<qint64> unit; // VahedId
  qint64 fee = 0, gross = 0, discount = 0, tax = 0, total = 0;
  // The VAT rate the line's tax was taken at, as text ("9", "9.5", "0"); none
  // for a line stored before rates were kept on lines.
  std::optional<QString> rate;
  // For such a line: the rate its option gives now, used when it yields the stored tax.
  std::optional<QString> currentRate;
};

struct PacketInvoice {
  qint64 factorId = 0;
  int factorTypeId = 0;
  int factorPrintTypeId = 0;
  QString factorDate; // Solar yyyy/mm/dd
  bool naghdPay = false;
  // Paid by cash, card or transfer (FactorPayment); none when the invoice has
  // no payment rows (then NaghdPay says cash or credit). Cheques and what is
  // unpaid count as credit.
  std::optional<qint64> paidInCash;
  qint64 totalPrice = 0, sumTax = 0;
  int rowNumber = 0;
  bool hasBuyer = false; // a customer record is attached
  int buyerKind = 0;     // BuyerKind, 0 = unknown
  QString buyerNationalCode, buyerEconomicCode, buyerPostalCode;
  // What the packet is: an original (1), or a correction (2), cancellation (3)
  // or return (4) referring to irtaxid; these leave out the invoice's type,
  // pattern and buyer, which the system takes from what they refer to.
  int ins = 1;
  QString irtaxid;
  // Stored with the tax ID once the invoice was put on the send queue.
  QString taxId;
  std::optional<qint64> serial, indatim;
  QVector<PacketLine> lines;
};

// The invoice with its lines and buyer as stored; none when there is no such invoice.
std::optional<PacketInvoice> LoadPacketInvoice(qint64 factorId);

// The issue instant of an invoice without one yet: its date at the current
// time of day in Tehran, never later than now. None for a malformed date.
std::optional<qint64> IssueInstantMs(const QString &factorDate, const QDateTime &now);

struct PacketResult {
  QJsonObject packet;   // empty when there are problems
  QStringList problems; // Persian, one per problem
  QString taxId;        // the tax ID the packet carries
  bool taxIdStored = false; // taken and stored with the invoice (else the one it would get now)
  bool ok() const { return problems.isEmpty(); }
};

// The packet of the invoice. An invoice without a stored tax ID is given the one
// it would get with nextSerial at now.
PacketResult BuildPacket(const PacketInvoice &invoice, const Seller &seller, qint64 nextSerial, const QDateTime &now);

// The packet of a stored invoice as it would be sent now (its latest queue
// entry's, an original when it has none); nothing is written.
PacketResult InvoicePacket(qint64 factorId);

// The packet of a queue entry: the sale's lines as stored, less what its
// returns queued up to this entry took back, with the entry's subject and
// reference; a return carries its own tax ID.
PacketResult EntryPacket(qint64 factorId, int ins, const QString &irtaxid, qint64 taxQueueId);

// What a correction may not change of an accepted sale: its kind, the buyer,
// the invoice type the buyer gives, the product IDs and their VAT rates; and
// a line may not go below what came back of it. One Persian text per change.
struct FixedParts {
  int factorTypeId = 0, factorPrintTypeId = 0;
  int buyerKind = 0;
  QString nationalCode, economicCode, postalCode;
  int inty = 0;
  QHash<QString, QString> rateOfProduct; // product ID -> VAT rate text
  QHash<qint64, qint64> returned;        // FactorDetailsId -> quantity that came back
  QHash<qint64, qint64> quantity;        // FactorDetailsId -> quantity
};
FixedParts FixedPartsOf(qint64 factorId);
QStringList CorrectionChanges(const FixedParts &accepted, const FixedParts &now);

// The packet as sent: compact UTF-8 JSON.
QByteArray PacketJson(const QJsonObject &packet);

} // namespace Taxpayers
