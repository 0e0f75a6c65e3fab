// The business's settings as the settings window edits them: its particulars,
// the backup question at exit and the tax rate, with their checks.
#pragma once

#include "common/records.h"

#include <QMap>
#include <QString>
#include <QVector>
#include <optional>

namespace SettingsStore {

// Kind of business (cPersonGroup): natural person / legal entity.
inline const char *const kNaturalPerson = "1";
inline const char *const kLegalEntity = "2";

struct Particulars {
  QString fullName;      // cFullName
  QString personGroup;   // cPersonGroup, "1" or "2"
  QString nationalCode;  // cNationalCode
  QString sabtNo;        // cSabtNo, legal entities only
  QString codeEghtesadi; // cCodeEghtesadi
  QString mobile;        // cMobile
  QString phone;         // cPhone
  QString cartNo;        // CartNo
  QString address;       // cAddress
  QString codePosti;     // cCodePosti
  QString ostan;         // cOstan, an OstanId
  QString city;          // cCity, a CityId
  QString sheba;         // Sheba, the IBAN without "IR"
};

// Every Setting row's value by name (pictures left out).
QMap<QString, QString> ReadAll();

// The keys and values stored for the particulars, in the order they are stored.
// A natural person's registration number is stored empty.
QVector<QPair<QString, QString>> ParticularsRows(const Particulars &particulars);

// Stores the keys in one transaction, inserting a row that is missing: either
// every key is stored or none is. Throws ZvError on failure.
void StoreValues(const QVector<QPair<QString, QString>> &rows);
void SaveParticulars(const Particulars &particulars);
void SaveShowBackupDialog(bool ask);

// The tax rate as typed ("10", "9.5", "٥٫٥") as the text to store, read by the
// parser every invoice line uses (TLib::ParseTaxRate: 0 to 100, at most two
// decimals); nullopt when that parser refuses it.
std::optional<QString> NormalizeTax(const QString &typed);
// Stores a rate NormalizeTax accepted; throws ZvError when it does not.
void SaveTax(const QString &typed);

// The IBAN digits after "IR" as typed (blanks, an "IR" prefix and Persian
// digits allowed): the 24 digits to store, empty when none was typed, or
// nullopt when they fail the check.
std::optional<QString> NormalizeSheba(const QString &typed);
// ISO 13616 mod-97 check of an Iranian IBAN given as its 24 digits after "IR".
bool ShebaValid(const QString &digits);

} // namespace SettingsStore
