// The goods and services catalogue: groups (KalaGroup), goods (Kala) and their
// sellable options (KalaOption) with unit, price and stock. Every statement of
// the catalogue windows and of the goods search lives here; the windows only
// move values between their controls and these functions.
//
// Errors of the database come out as ZvError("EDatabaseError") with the
// database's own message; nothing is written when a call throws.
#pragma once

#include "common/records.h"

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVector>
#include <optional>

namespace Catalogue {

// The unit selected for a new option ("عدد" in the shipped units).
constexpr qint64 DefaultVahedId = 1627;

struct KalaGroupRecord {
  qint64 KalaGroupId = 0;
  QString KalaGroupName;
};

struct KalaRecord {
  qint64 KalaId = 0;
  qint64 KalaGroupId = 0;
  QString KalaName;
};

struct KalaOptionRecord {
  qint64 KalaOptionId = 0;
  QString KalaOptionName;
  std::optional<qint64> KalaId;
  QString KalaOptionCode;
  qint64 Price = 0; // whole Rials
  QString Details;
  std::optional<qint64> Number; // stock; none for a service
  std::optional<qint64> MinNumber; // listed as running out at or below it; none = never
  QString BarCode;
  QString TaxCode; // the tax system's product ID, 13 digits
  QString TaxRate; // the option's VAT rate in per cent; empty = the business's TaxValue, 0 = exempt
  std::optional<bool> KalaOrKhadamat; // true goods, false service; none when never set
  std::optional<qint64> VahedId;
  std::optional<bool> Active;
};

// A row of a choice list: key and shown name.
using Item = TLib::ListItem;

// A statement with its bound values, as the grids open it.
struct Statement {
  QString sql;
  QVariantList params;
};

// ---- Shown texts ------------------------------------------------------------

// A stored boolean as the database may hold it (1/0, "True"/"False", null).
std::optional<bool> BoolValue(const QVariant &stored);
// "کالا" for goods, "خدمات" otherwise.
QString KalaOrKhadamatStr(const QVariant &kalaOrKhadamat);
// "فعال" for an active option, "غیر فعال" otherwise.
QString ActiveStr(const QVariant &active);

// ---- The catalogue list -----------------------------------------------------

// Every group, in table order.
Statement GroupsStatement();
// The goods of one group, in table order.
Statement KalasOfGroupStatement(qint64 kalaGroupId);
// The options of one goods with their unit's name (VahedName), by KalaOptionId.
Statement OptionsOfKalaStatement(qint64 kalaId);

// ---- The goods search -------------------------------------------------------

// Every option with its goods and group names (KalaOptionId, KalaId,
// KalaOptionName, Price, KalaGroupName, KalaName, KalaOptionCode), by group,
// then option name.
Statement SearchStatement();
// The options whose goods name contains the text (the text is bound, and
// "%" and "_" in it are plain characters), by group, then goods name, after
// the options whose barcode or code is the text (Persian digits read as 0-9).
// Options without goods match only by code or barcode.
Statement SearchStatement(const QString &text);

// ---- Choice lists of the editors ------------------------------------------

QVector<Item> Groups();      // table order
QVector<Item> KalasByName(); // every goods, by name
QVector<Item> KalasOfGroup(qint64 kalaGroupId);
QVector<Item> Units(); // by VahedId
// The group of the goods; none when the goods do not exist.
std::optional<qint64> GroupOfKala(qint64 kalaId);

// ---- Reading one record -----------------------------------------------------

std::optional<KalaGroupRecord> LoadGroup(qint64 kalaGroupId);
std::optional<KalaRecord> LoadKala(qint64 kalaId);
std::optional<KalaOptionRecord> LoadOption(qint64 kalaOptionId);

// ---- Writing ----------------------------------------------------------------
// Insert* take the next key (largest existing plus one) and return it; the key
// given in the record is ignored. Update* throw when the record is gone.

qint64 InsertGroup(const QString &kalaGroupName);
void UpdateGroup(const KalaGroupRecord &group);
qint64 InsertKala(qint64 kalaGroupId, const QString &kalaName);
void UpdateKala(const KalaRecord &kala);
qint64 InsertOption(const KalaOptionRecord &option);

// Stock moves with goods only, and a saved or deleted invoice moves it by the
// option's flag as it is then: so an option that invoice lines use keeps its
// goods-or-service flag (switching it would make their stock drift).
enum class OptionUpdate { Stored, KindInUse };
inline const QString KindInUseText = QStringLiteral(
    "این جزئیات محصول در فاکتورها به کار رفته است؛ نوع آن (کالا یا خدمات) را نمی‌توان تغییر داد.");
// Checks the flag against the stored one and writes in one transaction;
// KindInUse writes nothing.
OptionUpdate UpdateOption(const KalaOptionRecord &option);

// Deleting: the database's references decide. A group that still has goods,
// goods that still have options and an option used on invoice lines are
// refused with ZvError, and nothing changes.
void DeleteGroup(qint64 kalaGroupId);
void DeleteKala(qint64 kalaId);
void DeleteOption(qint64 kalaOptionId);

// ---- Editor texts to values -------------------------------------------------

// A grouped money text ("125,000,000") as whole Rials. Text whose digits make
// no 64-bit integer (none at all, or too many) throws ZvError("EConvertError").
qint64 PriceFromText(const QString &text);
// A stock text: none when empty, else the integer (ZvError("EConvertError")
// when it is none).
std::optional<qint64> StockFromText(const QString &text);
// A combo's value string as a key; none when empty or not a number.
std::optional<qint64> KeyFromText(const QString &text);

} // namespace Catalogue
