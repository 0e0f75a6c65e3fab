// Customers (Person): every statement of the customer editor, the customer
// list and the customer search. The windows move values between their
// controls and these functions; nothing here knows a widget.
//
// Errors of the database come out as ZvError("EDatabaseError") with the
// database's own message; a call that throws has written nothing.
#pragma once

#include "common/records.h"

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVector>
#include <optional>

namespace Customers {

// PersonGroupId of the two kinds of customer.
constexpr qint64 NaturalPerson = 1; // "حقیقی"
constexpr qint64 LegalEntity = 2;   // "حقوقی"

// Widths of the Person columns the editor writes; its edits take no more.
namespace Width {
constexpr int PersonFullName = 100;
constexpr int Address = 250;
constexpr int CodePosti = 10;
constexpr int Mobile = 11;
constexpr int Phone = 11;
constexpr int Email = 50;
constexpr int NationalCode = 12; // a foreign national's ID has 12 digits
constexpr int CodeEghtesadi = 14;
constexpr int SabtNo = 12;
constexpr int Cmnt = 250;
} // namespace Width

// A new customer as the editor fills it. Empty texts and absent choices are
// stored as NULL.
struct PersonRecord {
  qint64 PersonGroupId = NaturalPerson;
  QString PersonFullName;
  QString Address;
  std::optional<qint64> CityId;
  QString CodePosti;
  QString Mobile;
  QString Phone;
  QString Email;
  QString NationalCode;
  QString CodeEghtesadi; // legal entities only
  QString SabtNo;        // legal entities only
  QString Cmnt;
  std::optional<bool> Sex;        // natural persons only: true male, false female
  std::optional<bool> RasmiOrNot; // true official invoices, false unofficial
  // The tax system's buyer kind where the group does not say it; none = from the group.
  std::optional<qint64> BuyerType;
};

// Buyer kinds of the tax system beyond natural person and legal entity.
constexpr qint64 CivilPartnership = 3; // "مشارکت مدنی", an 11-digit ID, identified by its economic code
constexpr qint64 ForeignNational = 4;  // "اتباع غیر ایرانی", a 12-digit ID in NationalCode

// A row of a choice list: key and shown name.
using Item = TLib::ListItem;

// A statement with its bound values, as the grids open it.
struct Statement {
  QString sql;
  QVariantList params;
};

// ---- The editor ---------------------------------------------------------------

// Every province, by name.
QVector<Item> Provinces();
// The cities of one province, by name.
QVector<Item> CitiesOf(qint64 ostanId);

// A digit field as it is stored and compared: outer blanks dropped, Persian and
// Arabic-Indic digits as 0-9.
QString NormalizedDigits(const QString &text);
// The record with its digit fields (national code, registration number,
// economic code, mobile, phone, postal code) normalised; the stores save this.
PersonRecord Normalized(PersonRecord person);

// True when another customer already holds this national code, compared
// normalised. A code that is empty or only blanks never counts.
bool NationalCodeTaken(const QString &nationalCode);

struct InsertResult {
  enum Outcome { Stored, DuplicateNationalCode };
  Outcome outcome = Stored;
  qint64 personId = 0; // the new customer's number when stored, else 0
};

// Stores a new, active customer under the next number (largest PersonId + 1).
// The duplicate check, the number and the insert run in one write
// transaction taken at its start, so two windows or two stations can neither
// take the same number nor store the same code twice. A legal entity is
// stored without sex, a natural person without registration and economic
// codes.
InsertResult InsertPerson(const PersonRecord &person);

// ---- The customer list --------------------------------------------------------

struct ListFilter {
  QString name;         // PersonFullName contains
  QString nationalCode; // NationalCode contains (trimmed)
  QString mobile;       // Mobile contains
  QString phone;        // Phone contains
  std::optional<qint64> kind;  // PersonGroupId equals
  std::optional<bool> active;  // Active equals
};

// The customers passing every filled filter, by PersonId, with the columns
// the list shows (PersonId, PersonGroupId, PersonFullName, NationalCode,
// Address, CodePosti, Mobile, Phone, Active) and ActiveStr ("فعال", "غیر فعال",
// empty when unknown). "Contains" is literal: "%" and "_" in a filter are
// plain characters. A filter of blanks only is no filter.
Statement ListStatement(const ListFilter &filter = {});

// Deletes one customer in one transaction. True when a row was deleted;
// false when there was none. A customer still referenced (by invoices) is
// refused by the database: ZvError, and nothing changes.
bool DeletePerson(qint64 personId);

// ---- The customer search ------------------------------------------------------

// How many customers the search opens on.
constexpr int PickerOpeningRows = 200;
// The search as it opens: the PickerOpeningRows most recent customers (the
// largest PersonIds), by name (PersonId, PersonGroupName, PersonFullName,
// NationalCode, Active, ActiveStr).
Statement SearchOpeningStatement();
// The customers whose name or national code contains the text, by PersonId;
// every customer when the text is empty. Same columns as above.
Statement SearchStatement(const QString &text);

// ---- The customer file ---------------------------------------------------------

// Smallest and largest PersonId; 0 when there is no customer.
qint64 SmallestPersonId();
qint64 LargestPersonId();

// One stored customer as the file shows it. A NULL kind is 0.
struct PersonFile {
  qint64 PersonId = 0;
  bool Active = false;
  PersonRecord record;
  qint64 RowVersion = 0; // as stored when read: UpdatePerson's check against another save meanwhile
};
std::optional<PersonFile> LoadPersonFile(qint64 personId);

// The province of a city; none when the city is unknown.
std::optional<qint64> ProvinceOfCity(qint64 cityId);

// True when a customer other than exceptPersonId holds this national code
// (empty and blank codes never count).
bool NationalCodeTakenByOther(const QString &nationalCode, qint64 exceptPersonId);

// The particulars as the file saves them. Texts are written as they are
// (empty as NULL); a choice left out keeps the stored value, except that a
// legal entity never keeps a sex and a natural person never keeps the
// registration and economic codes.
struct PersonChanges {
  PersonRecord texts; // its optional choices are ignored: see below
  std::optional<qint64> PersonGroupId;
  std::optional<qint64> CityId;
  std::optional<bool> Sex;
  std::optional<bool> RasmiOrNot;
  // The RowVersion the editor read the customer at (PersonFile::RowVersion);
  // none saves whatever another window or station stored meanwhile.
  std::optional<qint64> openedRowVersion;
};

enum class UpdateOutcome { Stored, DuplicateNationalCode, Missing, ChangedElsewhere };
// Said in the open file as soon as another window or station saved the customer.
inline const QString kChangedWhileOpen =
    QStringLiteral("اطلاعات این مشتری در پنجره یا ایستگاه دیگری تغییر کرد؛ ذخیرهٔ این پرونده پذیرفته نمی‌شود. "
                   "پرونده را دوباره باز کنید.");
inline const QString kChangedElsewhere =
    QStringLiteral("اطلاعات این مشتری از وقتی باز شد در پنجره یا ایستگاه دیگری تغییر کرده است؛ ذخیره نشد تا آن "
                   "تغییر از بین نرود. پرونده را دوباره باز کنید.");
// Stores the changes of one customer in one write transaction, after the
// duplicate national-code check that leaves this customer out. Refused
// (ChangedElsewhere, nothing written) when the stored customer was saved
// since openedRowVersion.
UpdateOutcome UpdatePerson(qint64 personId, const PersonChanges &changes);

// Active becomes inactive and anything else active. False when no such customer.
bool ToggleActive(qint64 personId);

// The customer's invoices in table order: FactorId, FactorNo, FactorDate,
// PersonFullName, NaghdPay, Pay, SumPrice, SumTakhfif, TotalPrice,
// FactorTypeName, FactorPrintTypeName, NaghdPayStr, PayStr.
Statement FileInvoicesStatement(qint64 personId);
// The lines of one invoice by row, with VahedName.
Statement FileLinesStatement(qint64 factorId);
// What the customer still owes: TotalPrice summed over the sale invoices not
// marked paid (pro-formas are no debt, purchases are owed to the customer).
qint64 UnpaidTotal(qint64 personId);

// ---- Checks of the editor -------------------------------------------------------

// The check a national code field shows as a warning (never blocks a save):
// empty passes; a natural person's code by its ten-digit check, a legal
// entity's id by its eleven-digit check; a civil partnership's and a foreign
// national's by their lengths, 11 and 12 digits.
bool NationalCodeLooksValid(qint64 personGroupId, const QString &code, std::optional<qint64> buyerType = std::nullopt);

// An economic code as the tax system takes it: empty, or 11 or 14 digits.
bool EconomicCodeAcceptable(const QString &code);

// ---- Pieces shared with the benchmark and the tests ---------------------------

// The rows of a statement reading a key and a name, for the choice lists.
QVector<Item> ReadItems(const QString &sql, const QVariantList &params = {});

// "One of the columns contains the text" on Person, its bound values appended
// to params: through the trigram index PersonSearch (so only its columns:
// PersonFullName, NationalCode, Mobile, Phone) when the text is long enough,
// else a literal LIKE scan.
QString ContainsCondition(const QStringList &columns, const QString &text, QVariantList &params);
// LIKE pattern "contains the text", "%", "_" and the backslash escaped by a backslash.
QString ContainsPattern(const QString &text);

// Needles shorter than this many letters are searched by a scan (LIKE); longer
// ones through the trigram index of names, codes and phone numbers.
constexpr int TrigramMinLength = 3;

// Search-as-you-type waits this long after the last key before it searches,
// so typing never waits for a search and only the text typed last is looked for.
constexpr int TypingPauseMs = 200;

} // namespace Customers
