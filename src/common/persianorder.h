// The order of Persian text, one for the whole program: the grids' title-click
// sort and every ORDER BY on Persian text (the database collation PERSIAN,
// registered on the connection when it opens). Letters follow the Persian
// alphabet (پ after ب, چ after ج, ژ after ز, گ after ک); Arabic and Persian forms of
// one letter (ي/ی, ك/ک) sort alike; Persian and Arabic-Indic digits sort as
// 0-9; Latin text comes before Persian.
#pragma once

#include <QString>
#include <QStringView>
#include <array>

struct sqlite3;

namespace PersianOrder {

// The collation's name in SQL: "ORDER BY CityName COLLATE PERSIAN".
inline const char *const kCollation = "PERSIAN";

// Sort weight of each UTF-16 unit.
class Weights {
public:
  Weights();
  quint16 weight(char16_t c) const {
    if (c >= 0x0600 && c < 0x0700)
      return m_table[c - 0x0600];
    if (c == 0x200C) // zero-width non-joiner sorts as a blank
      return ' ';
    return c;
  }

private:
  std::array<quint16, 0x0700 - 0x0600> m_table{};
};
const Weights &weights();

// -1, 0 or 1. Texts of equal weights are ordered by their code units, so the
// order is total and 0 means equal texts.
int compare(QStringView a, QStringView b);

// Registers the collation on a native connection; false when SQLite refuses.
bool registerCollation(sqlite3 *db);

} // namespace PersianOrder
