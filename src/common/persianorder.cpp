#include "common/persianorder.h"

#include <algorithm>
#include <sqlite3.h>

namespace PersianOrder {

Weights::Weights() {
  for (int i = 0; i < int(m_table.size()); ++i)
    m_table[i] = quint16(0x0600 + i);
  // Letters that sort alike share a rank; letters go to a private range so
  // that they follow Latin text and keep the Persian order among themselves.
  const char16_t *order[] = {
      u"\u0622",             // alef madda
      u"\u0627\u0623\u0625", // alef, alef hamza above/below
      u"\u0621",             // hamza
      u"\u0628", u"\u067E", u"\u062A", u"\u062B", u"\u062C", u"\u0686", u"\u062D", u"\u062E",
      u"\u062F", u"\u0630", u"\u0631", u"\u0632", u"\u0698", u"\u0633", u"\u0634", u"\u0635",
      u"\u0636", u"\u0637", u"\u0638", u"\u0639", u"\u063A", u"\u0641", u"\u0642",
      u"\u06A9\u0643",             // keheh, Arabic kaf
      u"\u06AF", u"\u0644", u"\u0645", u"\u0646",
      u"\u0648\u0624",             // waw, waw hamza
      u"\u0647\u0629\u06C0\u06C1", // heh, teh marbuta, heh with yeh
      u"\u06CC\u064A\u0649\u0626", // Persian yeh, Arabic yeh, alef maksura, yeh hamza
  };
  quint16 rank = 0xF000;
  for (const char16_t *group : order) {
    for (const char16_t *c = group; *c; ++c)
      m_table[*c - 0x0600] = rank;
    ++rank;
  }
  for (int d = 0; d < 10; ++d) {
    m_table[0x06F0 + d - 0x0600] = quint16('0' + d); // Persian digits
    m_table[0x0660 + d - 0x0600] = quint16('0' + d); // Arabic-Indic digits
  }
}

const Weights &weights() {
  static const Weights w;
  return w;
}

int compare(QStringView a, QStringView b) {
  const Weights &w = weights();
  const char16_t *pa = reinterpret_cast<const char16_t *>(a.constData());
  const char16_t *pb = reinterpret_cast<const char16_t *>(b.constData());
  const qsizetype n = std::min(a.size(), b.size());
  for (qsizetype i = 0; i < n; ++i) {
    if (pa[i] == pb[i])
      continue;
    const quint16 wa = w.weight(pa[i]), wb = w.weight(pb[i]);
    if (wa != wb)
      return wa < wb ? -1 : 1;
  }
  if (a.size() != b.size())
    return a.size() < b.size() ? -1 : 1;
  const int raw = a.compare(b);
  return raw < 0 ? -1 : (raw > 0 ? 1 : 0);
}

namespace {
int collate(void *, int lengthA, const void *a, int lengthB, const void *b) {
  return compare(QStringView(static_cast<const char16_t *>(a), lengthA / 2),
                 QStringView(static_cast<const char16_t *>(b), lengthB / 2));
}
} // namespace

bool registerCollation(sqlite3 *db) {
  return db && sqlite3_create_collation_v2(db, kCollation, SQLITE_UTF16_ALIGNED, nullptr, collate, nullptr) ==
                   SQLITE_OK;
}

} // namespace PersianOrder
