/*
 * Holds the rows of a list in memory column by column, and reads, sums, compares and sorts them. A
 * load calls reset with the field names, puts each value of a row into its column and ends the row
 * with finishRow, which runs the calculated fields. A column has no kind until its first value
 * that is not null; a later value that does not fit moves it to a wider store, at worst to
 * variants. Texts lie in one shared buffer, m_text, and columns refer to them by offset and
 * length. Nulls are a bit per row, with a filler in the store so that positions keep matching
 * rows.
 */
#include "controls/zvgriddata.h"

#include "common/persianorder.h"
#include "common/fastquery.h"
#include "common/zverror.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringDecoder>
#include <QStringEncoder>
#include <sqlite3.h>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>

#if defined(Q_OS_LINUX)
#include <sys/mman.h>
#endif

namespace {

// Distinct texts a column keeps as codes before codes stop paying off, the
// largest size of its hash table (a power of two, twice the limit), the size
// it starts at, and the longest text (in UTF-8 bytes) given a code.
constexpr int kCodeLimit = 4096;
constexpr std::size_t kCodeSlots = 8192;
constexpr std::size_t kFirstCodeSlots = 64;
// Up to this many distinct texts a text is looked for among them one by one.
constexpr std::size_t kDirectCodes = 4;
constexpr qsizetype kCodedLength = 64;
// A column whose texts hardly repeat over its first rows (names, telephones,
// addresses) stops coding there: hashing every one of them costs more than
// it saves.
constexpr int kCodeTrialRows = 64;

// Short texts compare faster inline than through a call.
inline bool sameBytes(const char *a, const char *b, std::size_t n) {
  // Eight bytes at a time through memcpy, which allows any alignment; the rest goes byte by byte.
  // One length serves both sides, so callers compare the lengths first.
  while (n >= 8) {
    quint64 x, y;
    std::memcpy(&x, a, 8);
    std::memcpy(&y, b, 8);
    if (x != y)
      return false;
    a += 8;
    b += 8;
    n -= 8;
  }
  while (n--)
    if (*a++ != *b++)
      return false;
  return true;
}

// The length goes into the seed because the tail is padded with zeros: without it a text and the
// same text followed by a zero byte would start from the same state. The value depends on the byte
// order of the machine, so it is fit for tables in memory, not for storing.
quint32 hashBytes(const char *p, qsizetype n) {
  quint64 h = 0x9E3779B97F4A7C15ull ^ quint64(n);
  while (n >= 8) {
    quint64 w;
    std::memcpy(&w, p, 8);
    h = (h ^ w) * 0xFF51AFD7ED558CCDull;
    h ^= h >> 32;
    p += 8;
    n -= 8;
  }
  if (n > 0) {
    quint64 w = 0;
    std::memcpy(&w, p, std::size_t(n));
    h = (h ^ w) * 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 29;
  }
  // Callers mask off the low bits to get a slot, so the high half is folded into them.
  return quint32(h ^ (h >> 32));
}

// UTF-8 decoded into a reused buffer (no allocation per text).
class Utf8Reader {
public:
  // The view points into m_buffer and the next call overwrites it, so a caller that needs the text
  // longer must copy it. One UTF-16 unit per byte is room enough: an ASCII letter is one byte and
  // one unit, a Persian letter two bytes and one unit, a four-byte character two units.
  QStringView operator()(QByteArrayView utf8) {
    if (m_buffer.size() < utf8.size())
      m_buffer.resize(utf8.size());
    QChar *end = m_decoder.appendToBuffer(m_buffer.data(), utf8);
    return QStringView(m_buffer.constData(), end - m_buffer.constData());
  }

private:
  QStringDecoder m_decoder{QStringDecoder::Utf8, QStringDecoder::Flag::Stateless};
  QString m_buffer;
};

// Sorts the types of a variant into the stores a column can have. Whatever is not a number or a
// text, such as a date or a byte array, stays a variant.
ZvGridData::Kind kindOf(const QVariant &value) {
  switch (value.metaType().id()) {
  case QMetaType::Bool:
  case QMetaType::Int:
  case QMetaType::UInt:
  case QMetaType::LongLong:
  case QMetaType::Short:
  case QMetaType::UShort:
  case QMetaType::Char:
  case QMetaType::SChar:
  case QMetaType::UChar:
  case QMetaType::Long:
  case QMetaType::ULong:
    return ZvGridData::Kind::Integer;
  case QMetaType::ULongLong:
    // Integers are stored signed: 2^63 - 1 still fits, while 2^63 and above would turn negative
    // and are taken as reals.
    return value.toULongLong() <= quint64(std::numeric_limits<qint64>::max()) ? ZvGridData::Kind::Integer
                                                                              : ZvGridData::Kind::Real;
  case QMetaType::Double:
  case QMetaType::Float:
    return ZvGridData::Kind::Real;
  case QMetaType::QString:
    return ZvGridData::Kind::Text;
  default:
    return ZvGridData::Kind::Variant;
  }
}

} // namespace

// ---------------------------------------------------------------- memory

namespace ZvGridMemory {

namespace {
// From this size a block is mapped: growing it then costs no copy (the
// system moves the pages), and pages not written yet take no memory.
constexpr std::size_t kMapFrom = std::size_t(64) << 10;
constexpr std::size_t kFirstMap = std::size_t(16) << 20;
} // namespace

namespace {
// Blocks given back, with their room and the bytes already written.
struct Kept {
  void *block;
  std::size_t bytes;
  std::size_t ready;
};
std::vector<Kept> &kept() {
  static auto *blocks = new std::vector<Kept>; // never destroyed: grids may outlive statics
  return *blocks;
}
// The sum of ready over the blocks in kept(). Both must change together, and no lock guards them,
// so grow and release must not run in two threads at once.
std::size_t s_keptReady = 0;
// Written bytes kept for the next lists at most (a large list's worth).
constexpr std::size_t kKeepAtMost = std::size_t(48) << 20;
} // namespace

// Gives a block of at least newBytes with the first oldBytes preserved. newBytes comes back as the
// room really obtained, which may be far larger, and the caller must pass that figure on as
// oldBytes or to release. When it throws, the old block is still valid and still belongs to the
// caller.
void *grow(void *block, std::size_t oldBytes, std::size_t &newBytes, bool &mapped, std::size_t &readyBytes) {
#if defined(Q_OS_LINUX)
  if (newBytes >= kMapFrom) {
    void *p = MAP_FAILED;
    if (mapped) {
      // The pages move with their content, so what was written stays written and readyBytes is
      // left as the caller has it.
      p = mremap(block, oldBytes, newBytes, MREMAP_MAYMOVE);
    } else {
      std::size_t ready = 0;
      // A kept block with room enough, the most written one first.
      std::vector<Kept> &blocks = kept();
      auto best = blocks.end();
      for (auto it = blocks.begin(); it != blocks.end(); ++it)
        if (it->bytes >= newBytes && (best == blocks.end() || it->ready > best->ready))
          best = it;
      if (best != blocks.end()) {
        // A kept block still holds the bytes of its last use, unlike a fresh mapping, which reads
        // as zeros. Callers must therefore write an element before they read it.
        p = best->block;
        newBytes = best->bytes;
        ready = best->ready;
        s_keptReady -= best->ready;
        blocks.erase(best);
      } else {
        // Address room is plentiful: a list of ordinary size never moves its block.
        const std::size_t room = std::max(newBytes, kFirstMap);
        // Room is asked for without reserving memory for it; if the system refuses that much
        // address space, a second attempt asks for just the bytes needed.
        p = mmap(nullptr, room, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (p == MAP_FAILED)
          p = mmap(nullptr, newBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        else
          newBytes = room;
      }
      if (p != MAP_FAILED && block) {
        // Move from the heap to a mapping: the pages the copy will fill are populated first, in
        // one call. If the kept block already had more written bytes than prepare reports, the
        // larger figure stands.
        ready = std::max(ready, prepare(p, ready, oldBytes, newBytes));
        std::memcpy(p, block, oldBytes);
        std::free(block);
      }
      readyBytes = ready;
    }
    if (p == MAP_FAILED)
      throw std::bad_alloc();
    mapped = true;
    return p;
  }
#else
  Q_UNUSED(oldBytes);
#endif
  // Small blocks live on the heap. A mapped block must not get here, since realloc knows nothing
  // of it: once mapped, a block has to be asked for kMapFrom bytes or more.
  void *p = std::realloc(block, newBytes);
  if (!p)
    throw std::bad_alloc();
  // On the heap the whole block counts as ready, so there is nothing left to prepare.
  readyBytes = newBytes;
  return p;
}

// Has the system supply pages ahead of the writes, in one call for a stretch instead of one fault
// per page, and returns the new end of the ready part. The block must be a mapping, as madvise
// needs a start on a page boundary.
std::size_t prepare(void *block, std::size_t ready, std::size_t needed, std::size_t capacity) {
#if defined(Q_OS_LINUX)
#ifndef MADV_POPULATE_WRITE
// Lets the code build against system headers that lack the name; whether the call has an effect is
// up to the running kernel.
#define MADV_POPULATE_WRITE 23
#endif
  constexpr std::size_t kPage = 4096;
  constexpr std::size_t kStretch = std::size_t(128) << 10;
  // At least 128 KiB ahead, in whole pages, but not past the block. With ready 100000 and needed
  // 100001 the target is 231072, rounded up to 233472 (57 pages), and from is rounded down to
  // 98304 (24 pages).
  std::size_t target = std::max(needed, ready + kStretch);
  target = std::min((target + kPage - 1) / kPage * kPage, capacity);
  const std::size_t from = ready / kPage * kPage;
  // Kernels without it fault page by page, as without the call.
  if (target > from)
    madvise(static_cast<char *>(block) + from, target - from, MADV_POPULATE_WRITE);
  return target;
#else
  Q_UNUSED(block);
  Q_UNUSED(ready);
  Q_UNUSED(needed);
  return capacity;
#endif
}

// bytes and mapped must be the values grow gave back, as they decide between munmap and free. A
// mapped block is normally kept for the next list instead of being returned to the system.
void release(void *block, std::size_t bytes, bool mapped, std::size_t readyBytes) {
  if (!block)
    return;
#if defined(Q_OS_LINUX)
  if (mapped) {
    // The limit counts written bytes, not the size of the mapping, because pages never written
    // take no memory. A block of 16 MiB with 1 MiB written uses up 1 MiB of it.
    if (s_keptReady + readyBytes <= kKeepAtMost) {
      kept().push_back({block, bytes, readyBytes});
      s_keptReady += readyBytes;
    } else {
      munmap(block, bytes);
    }
    return;
  }
#else
  Q_UNUSED(bytes);
  Q_UNUSED(mapped);
  Q_UNUSED(readyBytes);
#endif
  std::free(block);
}

} // namespace ZvGridMemory

// ---------------------------------------------------------------- ZvGridRecord

int ZvGridRecord::field(const QString &name) const { return m_data.lookupField(name, m_cache); }
int ZvGridRecord::field(const char *name) const { return m_data.lookupField(name, m_cache); }

// isFilled has to come first: the ZvGridData readers index the column without a check. A
// calculation that asks for a field its row does not have yet thus gets an empty value, 0 or an
// empty text.
QVariant ZvGridRecord::valueAt(int f) const { return m_data.isFilled(m_row, f) ? m_data.value(m_row, f) : QVariant(); }
qint64 ZvGridRecord::intAt(int f) const { return m_data.isFilled(m_row, f) ? m_data.intValue(m_row, f) : 0; }
QString ZvGridRecord::textAt(int f) const { return m_data.isFilled(m_row, f) ? m_data.text(m_row, f) : QString(); }
// A field not filled yet counts as null, in line with what the other readers return for it.
bool ZvGridRecord::nullAt(int f) const { return !m_data.isFilled(m_row, f) || m_data.isNull(m_row, f); }

QVariant ZvGridRecord::value(const QString &name) const { return valueAt(field(name)); }
QVariant ZvGridRecord::value(const char *name) const { return valueAt(field(name)); }
qint64 ZvGridRecord::intValue(const QString &name) const { return intAt(field(name)); }
qint64 ZvGridRecord::intValue(const char *name) const { return intAt(field(name)); }
QString ZvGridRecord::text(const QString &name) const { return textAt(field(name)); }
QString ZvGridRecord::text(const char *name) const { return textAt(field(name)); }
bool ZvGridRecord::isNull(const QString &name) const { return nullAt(field(name)); }
bool ZvGridRecord::isNull(const char *name) const { return nullAt(field(name)); }

// ------------------------------------------------------------------ ZvGridData

int ZvGridData::lookupField(const QString &name, ZvFieldCache *cache) const {
  // Without a cache each call searches the index; with one, a calculation that asks for the same
  // names on every row mostly gets by with comparing addresses.
  if (!cache)
    return fieldIndex(name);
  // The same text object as before (a literal, or a string the cache still
  // holds, so its address cannot have been reused) names the same field.
  for (const ZvFieldCache::ByString &e : cache->strings)
    if (!e.name.isNull() && e.name.constData() == name.constData() && e.name.size() == name.size())
      return e.field;
  const int f = fieldIndex(name);
  ZvFieldCache::ByString &slot = cache->strings[cache->nextString];
  // The slots are replaced in turn, so a calculation that uses more than kSize names in rotation
  // misses each time; the result is still right, just slower.
  cache->nextString = (cache->nextString + 1) % ZvFieldCache::kSize;
  slot.name = name.isNull() ? QString(QLatin1String("")) : name;
  slot.field = f;
  return f;
}

// As above for C strings. The address alone proves nothing, since a buffer can be refilled with
// another name, so the entry keeps a copy of the text and both must match.
int ZvGridData::lookupField(const char *name, ZvFieldCache *cache) const {
  if (!cache || !name)
    return fieldIndex(QString::fromUtf8(name));
  for (const ZvFieldCache::ByLiteral &e : cache->literals)
    if (e.key == name && qstrcmp(e.name.constData(), name) == 0)
      return e.field;
  const int f = fieldIndex(QString::fromUtf8(name));
  ZvFieldCache::ByLiteral &slot = cache->literals[cache->nextLiteral];
  cache->nextLiteral = (cache->nextLiteral + 1) % ZvFieldCache::kSize;
  slot.key = name;
  slot.name = QByteArray(name);
  slot.field = f;
  return f;
}

// Names and functions are parallel lists, and their order is the order of calculation. The column
// itself is created by the next reset, so a field added in the middle of a load is not calculated
// for it.
void ZvGridData::addCalcField(const QString &name, CalcFunction function) {
  m_calcNames << name;
  m_calcFunctions.push_back(std::move(function));
}

// The columns of these fields stay until the next reset; finishRow copes with that by counting the
// functions that are left.
void ZvGridData::clearCalcFields() {
  m_calcNames.clear();
  m_calcFunctions.clear();
  m_calcCaches.clear();
}

// Makes the column as good as new but for its name and the room of its stores. Every store and
// flag has to be listed here, or a reload would see values of the list before.
void ZvGridData::clearColumn(Column &c) {
  c.kind = Kind::Empty;
  c.filled = 0;
  c.wide = false;
  c.narrow.clear();
  c.ints.clear();
  c.reals.clear();
  c.coded = true;
  c.codes.clear();
  c.distinct.clear();
  c.table.clear(); // its room stays; the slots are cleared when it is used again
  c.spans.clear();
  c.hasLast = false;
  for (Memo &m : c.memo)
    m = Memo();
  c.variants.clear();
  c.nulls.clear();
}

// Starts a new list: the fields read come first, the calculated ones behind them. Rows, texts and
// the reserve are dropped, so reserve must be called after this, not before.
void ZvGridData::reset(const QStringList &fieldNames) {
  m_rowCount = 0;
  m_reserve = 0;
  m_text.clear();
  // Set even when the columns are kept, because the same names in the same order can be split
  // differently between read and calculated fields.
  m_readFieldCount = int(fieldNames.size());
  // The caches hold field numbers, which may mean other columns in the new list.
  m_calcCaches.assign(m_calcFunctions.size(), ZvFieldCache());
  const QStringList all = fieldNames + m_calcNames;
  bool same = int(m_columns.size()) == all.size();
  for (int i = 0; same && i < all.size(); ++i)
    same = m_columns[i].name == all[i];
  // The two indexes need no change here, since they depend on nothing but the names and their
  // order.
  if (same) { // a reload: the columns keep their room
    for (Column &c : m_columns)
      clearColumn(c);
    return;
  }
  m_columns.clear();
  m_index.clear();
  m_exactIndex.clear();
  m_columns.resize(all.size());
  for (int i = 0; i < all.size(); ++i) {
    m_columns[i].name = all[i];
    // A later field of the same name does not hide the first one.
    if (!m_index.contains(all[i].toLower()))
      m_index.insert(all[i].toLower(), i);
    // Names that differ in case alone each get an entry of their own. With the fields Name and
    // name, each is found as written, while NAME matches neither and gets the first of them
    // through m_index.
    if (!m_exactIndex.contains(all[i]))
      m_exactIndex.insert(all[i], i);
  }
}

// Just notes the number. Room is taken when a column learns its kind, since before that it is not
// known which store will be used.
void ZvGridData::reserve(int rows) { m_reserve = std::max(rows, 0); }

int ZvGridData::fieldIndex(const QString &name) const {
  // Names usually come as the query wrote them; other cases are found too.
  const auto exact = m_exactIndex.constFind(name);
  if (exact != m_exactIndex.constEnd())
    return exact.value();
  // An unknown name gives -1, which must not be used as an index into the columns.
  return m_index.value(name.toLower(), -1);
}

QStringList ZvGridData::fieldNames() const {
  QStringList names;
  for (const Column &c : m_columns)
    names << c.name;
  return names;
}

// A column with nothing but nulls has the kind Empty and so is not numeric, whatever the query
// declared.
bool ZvGridData::isNumeric(int field) const {
  const Kind k = m_columns[field].kind;
  return k == Kind::Integer || k == Kind::Real;
}

// Offsets instead of pointers keep a span valid when m_text grows and moves. They have 32 bits, so
// the texts of all columns together must stay below 4 GiB; beyond that the load fails with
// bad_alloc instead of wrapping round.
ZvGridData::Span ZvGridData::storeBytes(const char *text, qsizetype size) {
  if (m_text.size() + std::size_t(size) > std::numeric_limits<quint32>::max())
    throw std::bad_alloc();
  const Span span{quint32(m_text.size()), quint32(size)};
  m_text.append(text, std::size_t(size));
  return span;
}

// Doubles the table and enters the distinct texts again, as their slots depend on its size. An
// entry is the index in distinct plus one, with 0 for a free slot. The table must not be empty:
// the mask relies on a size that is a power of two.
void ZvGridData::growCodeTable(Column &c) {
  const std::size_t size = std::min(c.table.size() * 2, kCodeSlots);
  const std::size_t mask = size - 1;
  c.table.clear();
  c.table.resize(size, 0);
  for (std::size_t i = 0; i < c.distinct.size(); ++i) {
    const Span &s = c.distinct[i];
    std::size_t slot = hashBytes(m_text.data() + s.offset, qsizetype(s.length)) & mask;
    // Linear probing; it ends because the table is kept at most half full, so a free slot exists.
    while (c.table[slot])
      slot = (slot + 1) & mask;
    c.table[slot] = quint16(i + 1);
  }
}

// Turns the codes into one span per row. No text is copied, as the spans point at the bytes
// already stored for the distinct texts. The column does not go back to codes until clearColumn.
void ZvGridData::uncode(Column &c) {
  c.spans.reserve(std::max<std::size_t>(c.codes.capacity(), std::size_t(m_reserve)));
  c.spans.clear();
  // Null rows have code 0 and get the span of the first distinct text, which does no harm as their
  // null bit is looked at first. With nulls alone there are codes but no distinct text at all,
  // hence the empty span.
  for (std::size_t r = 0; r < c.codes.size(); ++r)
    c.spans.push_back(c.distinct.empty() ? Span() : c.distinct[c.codes[r]]);
  c.codes.release();
  c.table.release();
  c.distinct = {};
  c.coded = false;
  // A remembered code means nothing once the codes are gone.
  for (Memo &m : c.memo)
    m = Memo();
}

// Called for the first value that does not fit 32 bits, such as 2147483648. Rows already stored
// are copied over, and from then on c.ints is the store to read, which the readers tell from
// c.wide.
void ZvGridData::widen(Column &c) {
  c.ints.reserve(std::max<std::size_t>(c.narrow.capacity(), std::size_t(m_reserve)));
  c.ints.clear();
  for (qint32 v : c.narrow)
    c.ints.push_back(v);
  c.narrow.release();
  c.wide = true;
}

// Prepares the column for a value of another kind without adding a row. The result may be Variant
// instead of the kind asked for, so callers must look at c.kind again before they push.
void ZvGridData::becomeKind(Column &c, Kind kind) {
  if (c.kind == Kind::Variant)
    return; // already holds anything
  const std::size_t n = std::size_t(c.filled);
  const std::size_t room = std::max(n, std::size_t(m_reserve));
  if (c.kind == Kind::Empty) {
    c.kind = kind;
    // The rows so far were all null, so n fillers are put in to make the next value land at its
    // own row.
    switch (kind) {
    case Kind::Integer: c.narrow.reserve(room); c.narrow.resize(n, 0); break;
    case Kind::Real: c.reals.reserve(room); c.reals.resize(n, 0.0); break;
    case Kind::Text: c.codes.reserve(room); c.codes.resize(n, 0); break;
    default: c.variants.reserve(room); c.variants.assign(n, QVariant()); break;
    }
    return;
  }
  // The one change between kinds that keeps a typed store: after 1 and 2, a 2.5 makes the column
  // 1.0, 2.0, 2.5. The opposite case does not get here, as putInt hands integers in a real column
  // to putReal.
  if (c.kind == Kind::Integer && kind == Kind::Real) {
    c.reals.reserve(room);
    for (std::size_t r = 0; r < n; ++r)
      c.reals.push_back(double(c.wide ? c.ints[r] : c.narrow[r]));
    c.ints.release();
    c.narrow.release();
    c.kind = Kind::Real;
    return;
  }
  // Mixed kinds: keep every value as it was read.
  std::vector<QVariant> vars;
  vars.reserve(room);
  for (std::size_t r = 0; r < n; ++r) {
    // The bitmap reaches no further than the word of the last null, so a row beyond its end is not
    // null. Without this test the fillers would turn into real zeros and texts.
    if ((r >> 6) < c.nulls.size() && ((c.nulls[r >> 6] >> (r & 63)) & 1u)) {
      vars.emplace_back();
      continue;
    }
    switch (c.kind) {
    case Kind::Integer: vars.emplace_back(qint64(c.wide ? c.ints[r] : c.narrow[r])); break;
    case Kind::Real: vars.emplace_back(c.reals[r]); break;
    case Kind::Text: vars.emplace_back(QString::fromUtf8(bytes(textSpan(c, int(r))))); break;
    default: vars.emplace_back(); break;
    }
  }
  // The old stores are released after the loop, which still reads from them, and texts in
  // particular through c.distinct and c.spans.
  c.narrow.release();
  c.ints.release();
  c.reals.release();
  c.codes.release();
  c.table.release();
  c.distinct = {};
  c.spans.release();
  c.hasLast = false;
  for (Memo &m : c.memo)
    m = Memo();
  c.variants = std::move(vars);
  c.kind = Kind::Variant;
}

// Marks the row in the bitmap and pushes a filler, so that the store stays as long as the column
// has rows. Row 70, for example, is bit 6 of word 1. A column without a kind has no store, and
// becomeKind adds its fillers later.
void ZvGridData::putNull(Column &c) {
  const std::size_t row = std::size_t(c.filled);
  const std::size_t word = row >> 6;
  if (c.nulls.size() <= word)
    c.nulls.resize(word + 1, 0);
  c.nulls[word] |= quint64(1) << (row & 63);
  switch (c.kind) {
  case Kind::Empty: break;
  case Kind::Integer:
    // The filler has to be 0, because intSum adds the stored numbers without looking at the null
    // bits.
    if (c.wide)
      c.ints.push_back(0);
    else
      c.narrow.push_back(0);
    break;
  case Kind::Real: c.reals.push_back(0.0); break;
  case Kind::Text:
    if (c.coded)
      c.codes.push_back(0);
    else
      c.spans.push_back(Span());
    break;
  case Kind::Variant: c.variants.emplace_back(); break;
  }
  ++c.filled;
}

void ZvGridData::putInt(Column &c, qint64 value) {
  if (c.kind == Kind::Integer) {
    if (!c.wide) {
      // True if the value survives the trip through 32 bits, so the narrow store can take it.
      if (value == qint64(qint32(value))) {
        c.narrow.push_back(qint32(value));
        ++c.filled;
        return;
      }
      widen(c);
    }
    c.ints.push_back(value);
    ++c.filled;
    return;
  }
  if (c.kind == Kind::Real) {
    putReal(c, double(value));
    return;
  }
  // Empty becomes Integer and the second call stores the value above; a text column becomes
  // Variant, where the integer is kept as such.
  becomeKind(c, Kind::Integer);
  if (c.kind == Kind::Variant)
    putVariant(c, QVariant(value));
  else
    putInt(c, value);
}

void ZvGridData::putReal(Column &c, double value) {
  // An integer column is converted and goes on below; a text column has become Variant and takes
  // the value there.
  if (c.kind != Kind::Real) {
    becomeKind(c, Kind::Real);
    if (c.kind == Kind::Variant) {
      putVariant(c, QVariant(value));
      return;
    }
  }
  c.reals.push_back(value);
  ++c.filled;
}

void ZvGridData::putVariant(Column &c, const QVariant &value) {
  if (c.kind != Kind::Variant)
    becomeKind(c, Kind::Variant);
  c.variants.push_back(value);
  ++c.filled;
}

// Stores a text either as a code for one of the column's distinct texts or, once coding has been
// given up, as a span per row. The steps are: find the text among the known ones, else add it if
// coding still pays, else call uncode and fall through to the spans.
void ZvGridData::putUtf8(Column &c, const char *text, qsizetype size) {
  if (c.kind != Kind::Text) {
    becomeKind(c, Kind::Text);
    if (c.kind == Kind::Variant) {
      putVariant(c, QVariant(QString::fromUtf8(text, size)));
      return;
    }
  }
  if (c.coded) {
    if (size <= kCodedLength) {
      const std::size_t distinct = c.distinct.size();
      std::size_t found = distinct;
      if (distinct <= kDirectCodes) { // a state or a kind: compared directly, cheaper than hashing
        for (std::size_t i = 0; i < distinct && found == distinct; ++i) {
          const Span &s = c.distinct[i];
          if (s.length == quint32(size) && sameBytes(m_text.data() + s.offset, text, std::size_t(size)))
            found = i;
        }
      } else {
        const std::size_t mask = c.table.size() - 1;
        // A free slot ends the search and means the text is new. Entries are one above the index
        // in distinct, hence the - 1.
        for (std::size_t slot = hashBytes(text, size) & mask; quint16 entry = c.table[slot];
             slot = (slot + 1) & mask) {
          const Span &s = c.distinct[entry - 1];
          if (s.length == quint32(size) && sameBytes(m_text.data() + s.offset, text, std::size_t(size))) {
            found = entry - 1;
            break;
          }
        }
      }
      if (found < distinct) {
        c.codes.push_back(quint16(found));
        ++c.filled;
        return;
      }
      // From row 64 on, a new text is accepted while at most seven eighths of the rows brought a
      // new one. At 64 rows, 56 distinct texts pass (448 <= 448) and 57 do not (456 > 448), so the
      // column stops coding.
      const bool repeats = c.filled < kCodeTrialRows || distinct * 8 <= std::size_t(c.filled) * 7;
      if (repeats && int(distinct) < kCodeLimit) {
        if (c.table.empty())
          c.table.resize(kFirstCodeSlots, 0);
        if ((distinct + 1) * 2 > c.table.size()) // kept at most half full
          growCodeTable(c);
        // The mask is taken after the table may have grown; a slot worked out before would belong
        // to the old size. The table is filled even while texts are few and compared directly, so
        // that it is complete when hashing takes over.
        const std::size_t mask = c.table.size() - 1;
        std::size_t slot = hashBytes(text, size) & mask;
        while (c.table[slot])
          slot = (slot + 1) & mask;
        c.distinct.push_back(storeBytes(text, size));
        c.table[slot] = quint16(c.distinct.size());
        c.codes.push_back(quint16(c.distinct.size() - 1));
        ++c.filled;
        return;
      }
    }
    uncode(c); // too many distinct texts, or a long one: a span per row from now on
  }
  // Lists read in key order repeat names one after another.
  if (!(c.hasLast && c.last.length == quint32(size) &&
        sameBytes(m_text.data() + c.last.offset, text, std::size_t(size)))) {
    // A text equal to the one before shares its bytes, so a run of equal names is stored once.
    // Equal texts further apart are stored again.
    c.last = storeBytes(text, size);
    c.hasLast = true;
  }
  c.spans.push_back(c.last);
  ++c.filled;
}

// Converts to UTF-8 and hands over to putUtf8, unless the string shares its data with one of the
// two remembered last. The memo holds a copy of the QString, so that data stays alive and the same
// address and size mean the same text.
void ZvGridData::putText(Column &c, const QString &value) {
  // A calculation returns the same few texts on every row: one that was just
  // stored is taken again without converting it.
  if (c.kind == Kind::Text) {
    for (const Memo &m : c.memo) {
      if (m.text.isNull() || m.text.constData() != value.constData() || m.text.size() != value.size())
        continue;
      // A memo counts only in the mode it was made in: a code while the column is coded, a span
      // afterwards.
      if (c.coded && m.code >= 0) {
        c.codes.push_back(quint16(m.code));
        ++c.filled;
        return;
      }
      if (!c.coded && m.code < 0) {
        c.spans.push_back(m.span);
        ++c.filled;
        return;
      }
    }
  }
  // One UTF-16 unit takes at most three bytes in UTF-8 (a surrogate pair takes four for its two
  // units), so the encoder cannot run past the buffer.
  if (m_scratch.size() < value.size() * 3)
    m_scratch.resize(value.size() * 3);
  QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
  char *end = encoder.appendToBuffer(m_scratch.data(), value);
  putUtf8(c, m_scratch.constData(), end - m_scratch.constData());
  // In a column that has turned into variants there is neither code nor span to remember, and a
  // null string would look like an unused memo.
  if (c.kind != Kind::Text || value.isNull())
    return;
  Memo &m = c.memo[c.memoNext];
  c.memoNext = (c.memoNext + 1) % 2;
  m.text = value;
  // putUtf8 has just added this row, so the last element is the code or span of the text. The mode
  // is read after the call, as the call may have ended the coding.
  m.code = c.coded ? int(c.codes[c.codes.size() - 1]) : -1;
  m.span = c.coded ? Span() : c.spans[c.spans.size() - 1];
}

// Adds one row to the column, whatever the value: each path ends in one of the put methods, which
// add exactly one element and raise c.filled by one.
void ZvGridData::append(Column &column, const QVariant &value) {
  if (!value.isValid() || value.isNull()) {
    putNull(column);
    return;
  }
  // The usual kinds are read directly; the rest through the conversions.
  switch (value.metaType().id()) {
  case QMetaType::LongLong: putInt(column, *static_cast<const qlonglong *>(value.constData())); return;
  case QMetaType::Int: putInt(column, *static_cast<const int *>(value.constData())); return;
  case QMetaType::Bool: putInt(column, *static_cast<const bool *>(value.constData()) ? 1 : 0); return;
  case QMetaType::QString: putText(column, *static_cast<const QString *>(value.constData())); return;
  case QMetaType::Double: putReal(column, *static_cast<const double *>(value.constData())); return;
  default: break;
  }
  switch (kindOf(value)) {
  case Kind::Integer: putInt(column, value.toLongLong()); return;
  case Kind::Real: putReal(column, value.toDouble()); return;
  case Kind::Text: putText(column, value.toString()); return;
  default: break;
  }
  putVariant(column, value);
}

void ZvGridData::appendRow(const QVariantList &values) { appendRow(values.constData(), int(values.size())); }

// Values missing at the end of a short row become null and surplus ones are ignored, so the read
// columns keep equal lengths.
void ZvGridData::appendRow(const QVariant *values, int count) {
  for (int f = 0; f < m_readFieldCount; ++f)
    append(m_columns[f], f < count ? values[f] : QVariant());
  finishRow();
}

// To be called once per row, after all read fields have their value. The row is counted first, so
// that the record handed to the calculations refers to an existing row.
void ZvGridData::finishRow() {
  const int row = m_rowCount++;
  // Earlier fields of this row are already stored, so a calculation may read them.
  const std::size_t calcs = std::min(m_calcFunctions.size(), m_columns.size() - std::size_t(m_readFieldCount));
  if (m_calcCaches.size() < calcs)
    m_calcCaches.resize(calcs);
  for (std::size_t i = 0; i < calcs; ++i)
    append(m_columns[m_readFieldCount + i], m_calcFunctions[i](ZvGridRecord(*this, row, &m_calcCaches[i])));
}

// Reads the statement from its next step to the end. The statement is neither reset nor finalized
// here, and on an error the rows read so far stay in the grid.
void ZvGridData::loadFromStatement(sqlite3_stmt *statement, int expectedRows) {
  const int n = sqlite3_column_count(statement);
  QStringList names;
  for (int i = 0; i < n; ++i)
    names << QString::fromUtf8(sqlite3_column_name(statement, i));
  // The order matters, since reset sets the reserve back to 0. The sixteenth on top covers a list
  // that has grown since it was counted: 1600 expected rows reserve 1700.
  reset(names);
  if (expectedRows > 0)
    reserve(expectedRows + expectedRows / 16);
  for (;;) {
    const int rc = sqlite3_step(statement);
    if (rc == SQLITE_DONE)
      break;
    if (rc != SQLITE_ROW)
      throw ZvError(ZvErrorClass::Database,
                    QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(statement))));
    // Each value is read through its sqlite3_value: one look-up of the
    // column instead of one per call. The connection is used from this
    // thread only, so the value needs no lock of its own.
    for (int i = 0; i < n; ++i) {
      Column &c = m_columns[i];
      sqlite3_value *value = sqlite3_column_value(statement, i);
      switch (sqlite3_value_type(value)) {
      case SQLITE_INTEGER: {
        const qint64 v = sqlite3_value_int64(value);
        // The usual case without a call; everything else, including the first value of a column
        // and one too large for 32 bits, is left to putInt.
        if (c.kind == Kind::Integer && !c.wide && v == qint64(qint32(v))) {
          c.narrow.push_back(qint32(v));
          ++c.filled;
        } else {
          putInt(c, v);
        }
        break;
      }
      case SQLITE_FLOAT: putReal(c, sqlite3_value_double(value)); break;
      case SQLITE_TEXT: {
        // The text is fetched before its length: this call may convert the value to UTF-8, and the
        // byte count has to be that of the converted text.
        const char *text = reinterpret_cast<const char *>(sqlite3_value_text(value));
        putUtf8(c, text, sqlite3_value_bytes(value));
        break;
      }
      case SQLITE_BLOB: {
        const char *blob = static_cast<const char *>(sqlite3_value_blob(value));
        putVariant(c, QVariant(QByteArray(blob, sqlite3_value_bytes(value))));
        break;
      }
      default: putNull(c); break;
      }
    }
    finishRow();
  }
}

// The same loop as loadFromStatement on top of FastQuery, without a row count to reserve by. The
// bytes of a text go straight to putUtf8, with no QString in between.
void ZvGridData::loadFromFastQuery(TLib::FastQuery &query) {
  const int n = query.columnCount();
  QStringList names;
  for (int i = 0; i < n; ++i)
    names << query.columnName(i);
  reset(names);
  using Type = TLib::FastQuery::Type;
  while (query.next()) {
    for (int i = 0; i < n; ++i) {
      Column &c = m_columns[i];
      switch (query.type(i)) {
      case Type::Integer: {
        const qint64 v = query.intValue(i);
        if (c.kind == Kind::Integer && !c.wide && v == qint64(qint32(v))) {
          c.narrow.push_back(qint32(v));
          ++c.filled;
        } else {
          putInt(c, v);
        }
        break;
      }
      case Type::Real: putReal(c, query.realValue(i)); break;
      case Type::Text: {
        const QByteArrayView text = query.utf8(i);
        putUtf8(c, text.data(), text.size());
        break;
      }
      case Type::Blob: putVariant(c, query.value(i)); break;
      default: putNull(c); break;
      }
    }
    finishRow();
  }
}

void ZvGridData::loadFromQuery(QSqlQuery &query) {
  const QSqlRecord record = query.record();
  QStringList names;
  for (int i = 0; i < record.count(); ++i)
    names << record.fieldName(i);
  reset(names);
  const int n = int(names.size());
  QVariantList row;
  row.resize(n);
  // A query already standing on a row is read from that row on, otherwise from the next one;
  // calling next() in both cases would lose the current row.
  bool onRow = query.isValid() || query.next();
  while (onRow) {
    for (int i = 0; i < n; ++i)
      row[i] = query.value(i);
    appendRow(row.constData(), n);
    onRow = query.next();
  }
}

// Gives the value back in the kind of the column, not of the query: an integer in a real column
// comes out as a double. Row and field must be in range, here and in the readers below.
QVariant ZvGridData::value(int row, int field) const {
  const Column &c = m_columns[field];
  if (isNull(row, field))
    return QVariant();
  switch (c.kind) {
  case Kind::Integer: return QVariant(qint64(c.wide ? c.ints[row] : c.narrow[row]));
  case Kind::Real: return QVariant(c.reals[row]);
  case Kind::Text: return QVariant(QString::fromUtf8(bytes(textSpan(c, row))));
  case Kind::Variant: return c.variants[row];
  case Kind::Empty: break;
  }
  return QVariant();
}

qint64 ZvGridData::intValue(int row, int field) const {
  const Column &c = m_columns[field];
  if (isNull(row, field))
    return 0;
  switch (c.kind) {
  case Kind::Integer: return c.wide ? c.ints[row] : c.narrow[row];
  case Kind::Real: return qint64(std::llround(c.reals[row]));
  case Kind::Text: return bytes(textSpan(c, row)).trimmed().toLongLong();
  case Kind::Variant: return c.variants[row].toLongLong();
  case Kind::Empty: break;
  }
  return 0;
}

double ZvGridData::realValue(int row, int field) const {
  const Column &c = m_columns[field];
  if (isNull(row, field))
    return 0.0;
  switch (c.kind) {
  case Kind::Integer: return double(c.wide ? c.ints[row] : c.narrow[row]);
  case Kind::Real: return c.reals[row];
  case Kind::Text: return QString::fromUtf8(bytes(textSpan(c, row))).trimmed().toDouble();
  case Kind::Variant: return c.variants[row].toDouble();
  case Kind::Empty: break;
  }
  return 0.0;
}

QString ZvGridData::text(int row, int field) const {
  const Column &c = m_columns[field];
  if (isNull(row, field))
    return QString();
  switch (c.kind) {
  case Kind::Integer: return QString::number(c.wide ? c.ints[row] : c.narrow[row]);
  // Fifteen significant digits hide the noise of binary fractions: 0.1 + 0.2 shows as 0.3.
  case Kind::Real: return QString::number(c.reals[row], 'g', 15);
  case Kind::Text: return QString::fromUtf8(bytes(textSpan(c, row)));
  case Kind::Variant: return c.variants[row].toString();
  case Kind::Empty: break;
  }
  return QString();
}

// Hands out the stored bytes without a conversion. Nulls and columns of another kind give a null
// view, so a caller has to use text() for numbers.
QByteArrayView ZvGridData::utf8(int row, int field) const {
  const Column &c = m_columns[field];
  return c.kind == Kind::Text && !isNull(row, field) ? bytes(textSpan(c, row)) : QByteArrayView();
}

qint64 ZvGridData::intSum(int field, const quint8 *mask) const {
  const Column &c = m_columns[field];
  if (c.kind != Kind::Integer) {
    // Values are converted one by one before they are added: two reals of 0.5 count as 1 each and
    // give 2, where realSum gives 1.
    qint64 sum = 0;
    for (int r = 0; r < m_rowCount; ++r)
      if (!mask || mask[r])
        sum += intValue(r, field);
    return sum;
  }
  // NULL rows hold 0.
  auto add = [&](const auto &values) {
    qint64 sum = 0;
    // While a calculation runs, the last row is already counted but may not have a value in this
    // column yet, so the shorter of the two lengths is used.
    const std::size_t n = std::min(values.size(), std::size_t(m_rowCount));
    if (mask) {
      for (std::size_t r = 0; r < n; ++r)
        sum += mask[r] ? qint64(values[r]) : 0;
    } else {
      for (std::size_t r = 0; r < n; ++r)
        sum += qint64(values[r]);
    }
    return sum;
  };
  return c.wide ? add(c.ints) : add(c.narrow);
}

double ZvGridData::realSum(int field, const quint8 *mask) const {
  double sum = 0;
  for (int r = 0; r < m_rowCount; ++r)
    if (!mask || mask[r])
      sum += realValue(r, field);
  return sum;
}

// -1 says that the column has no codes, either because it is not text or because coding was given
// up. This can change while rows are being added.
int ZvGridData::distinctCount(int field) const {
  const Column &c = m_columns[field];
  return c.kind == Kind::Text && c.coded ? int(c.distinct.size()) : -1;
}

QByteArrayView ZvGridData::distinctText(int field, int code) const {
  return bytes(m_columns[field].distinct[code]);
}

// A null row has the filler code 0, which is also the code of the first distinct text, so a caller
// must ask isNull before it trusts the code.
int ZvGridData::code(int row, int field) const {
  const Column &c = m_columns[field];
  return c.kind == Kind::Text && c.coded ? int(c.codes[row]) : -1;
}

int ZvGridData::compareText(QStringView a, QStringView b) {
  return PersianOrder::compare(a, b);
}

// Nulls are equal to each other and less than any value. Variants without an order between them
// count as equal here, whereas sortedOrder refuses to sort such a column.
int ZvGridData::compare(int field, int rowA, int rowB) const {
  const Column &c = m_columns[field];
  const bool na = isNull(rowA, field), nb = isNull(rowB, field);
  if (na || nb)
    return na == nb ? 0 : (na ? -1 : 1);
  switch (c.kind) {
  case Kind::Integer: {
    const qint64 a = intValue(rowA, field), b = intValue(rowB, field);
    return a < b ? -1 : (a > b ? 1 : 0);
  }
  case Kind::Real: return c.reals[rowA] < c.reals[rowB] ? -1 : (c.reals[rowA] > c.reals[rowB] ? 1 : 0);
  case Kind::Text: return compareText(text(rowA, field), text(rowB, field));
  case Kind::Variant: {
    const QPartialOrdering o = QVariant::compare(c.variants[rowA], c.variants[rowB]);
    if (o == QPartialOrdering::Less)
      return -1;
    if (o == QPartialOrdering::Greater)
      return 1;
    return 0;
  }
  case Kind::Empty: break;
  }
  return 0;
}

// Fills order with row numbers and leaves the data where it is. On false, for a field out of range
// or values that cannot be compared, order holds the rows in read order, so it can be used either
// way.
bool ZvGridData::sortedOrder(int field, bool descending, std::vector<int> &order) const {
  order.resize(m_rowCount);
  std::iota(order.begin(), order.end(), 0);
  if (field < 0 || field >= fieldCount())
    return false;
  const Column &c = m_columns[field];

  // Nulls come first (last when descending), in read order; ties keep the read
  // order in both directions.
  std::vector<int> nullRows;
  std::vector<int> rows;
  // No bitmap means no null was ever stored, which saves the test per row.
  if (c.nulls.empty()) {
    rows = order;
  } else {
    rows.reserve(m_rowCount);
    for (int r = 0; r < m_rowCount; ++r)
      (isNull(r, field) ? nullRows : rows).push_back(r);
  }
  // Puts the nulls at their end of the list around the sorted rows; each branch that sorts ends
  // here.
  auto finish = [&](const std::vector<int> &sorted) {
    order.clear();
    if (!descending)
      order.insert(order.end(), nullRows.begin(), nullRows.end());
    order.insert(order.end(), sorted.begin(), sorted.end());
    if (descending)
      order.insert(order.end(), nullRows.begin(), nullRows.end());
  };

  // Numbers: sort (value, row) pairs; the row breaks ties, so the order is stable.
  auto sortPairs = [&](const auto &values) {
    using T = std::decay_t<decltype(values[0])>;
    std::vector<std::pair<T, int>> keyed;
    keyed.reserve(rows.size());
    for (int r : rows)
      keyed.emplace_back(values[r], r);
    if (descending)
      std::sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) {
        // Only the values are reversed. Swapping the pairs as a whole would also turn round the
        // rows of equal values.
        return a.first > b.first || (a.first == b.first && a.second < b.second);
      });
    else
      std::sort(keyed.begin(), keyed.end());
    std::vector<int> sorted;
    sorted.reserve(keyed.size());
    for (const auto &k : keyed)
      sorted.push_back(k.second);
    finish(sorted);
  };

  switch (c.kind) {
  case Kind::Empty:
    return true;
  case Kind::Integer:
    if (c.wide)
      sortPairs(c.ints);
    else
      sortPairs(c.narrow);
    return true;
  case Kind::Real:
    sortPairs(c.reals);
    return true;
  case Kind::Text: {
    Utf8Reader read;
    if (c.coded) {
      // Few distinct texts: rank them once, then place the rows by rank with
      // a counting sort, which is stable.
      const int n = int(c.distinct.size());
      std::vector<QString> texts;
      texts.reserve(n);
      // The reader reuses its buffer, so each text is copied before the next one is read.
      for (const Span &s : c.distinct)
        texts.push_back(read(bytes(s)).toString());
      std::vector<int> byText(n);
      std::iota(byText.begin(), byText.end(), 0);
      std::sort(byText.begin(), byText.end(), [&](int a, int b) { return compareText(texts[a], texts[b]) < 0; });
      std::vector<int> rank(n);
      // Turning the ranks round does the descending order, so the steps below are the same for
      // both directions.
      for (int i = 0; i < n; ++i)
        rank[byText[i]] = descending ? n - 1 - i : i;
      // Counts go one place higher than their rank, so the running sum leaves in start[k] the
      // first position for rank k. Three rows with ranks 1, 0, 1 give start 0, 1, 3 and the order
      // 1, 0, 2.
      std::vector<int> start(n + 1, 0);
      for (int r : rows)
        ++start[rank[c.codes[r]] + 1];
      for (int i = 1; i <= n; ++i)
        start[i] += start[i - 1];
      std::vector<int> sorted(rows.size());
      for (int r : rows)
        sorted[start[rank[c.codes[r]]]++] = r;
      finish(sorted);
      return true;
    }
    // Many distinct texts: write every text's sort weights once into one
    // buffer (big-endian, so memcmp orders them) and sort small keys over it.
    // Texts of equal weights keep the read order.
    constexpr int kHeadWords = 3; // the first twelve characters' weights
    struct Key {
      quint64 head[kHeadWords];
      int offset;
      int length;
      int row;
    };
    const PersianOrder::Weights &w = PersianOrder::weights();
    std::size_t total = 0;
    for (int r : rows)
      total += c.spans[r].length; // UTF-8 bytes: at least as many as UTF-16 units
    std::vector<quint16> buffer;
    buffer.reserve(total);
    std::vector<Key> keys;
    keys.reserve(rows.size());
    for (int r : rows) {
      // The view is used up within this pass, before the next read overwrites it.
      const QStringView t = read(bytes(c.spans[r]));
      const char16_t *p = reinterpret_cast<const char16_t *>(t.data());
      Key k{{0, 0, 0}, int(buffer.size()), int(t.size()), r};
      for (qsizetype i = 0; i < t.size(); ++i) {
        const quint16 weight = w.weight(p[i]);
        // Four weights to a word, the first in the top bits, so comparing two words compares four
        // characters in order: the fifth character goes to the top of head[1]. Places past the end
        // of a short text stay 0.
        if (i < 4 * kHeadWords)
          k.head[i / 4] |= quint64(weight) << (48 - 16 * (i % 4));
        // Bytes swapped for memcmp, which looks at the first byte first: on a little-endian
        // machine the weight 0x0102 is then stored as 01 02. The words in head are compared as
        // numbers and need no swap.
        buffer.push_back(quint16((weight >> 8) | (weight << 8)));
      }
      keys.push_back(k);
    }
    const quint16 *base = buffer.data();
    auto compareKeys = [base](const Key &a, const Key &b) {
      for (int i = 0; i < kHeadWords; ++i)
        if (a.head[i] != b.head[i])
          return a.head[i] < b.head[i] ? -1 : 1;
      // How far both texts go on beyond the twelve characters already compared; zero or less if
      // either ends there. Offsets count weights, while memcmp takes bytes, hence the factor 2.
      const int n = std::min(a.length, b.length) - 4 * kHeadWords;
      if (n > 0) {
        const int cmp = std::memcmp(base + a.offset + 4 * kHeadWords, base + b.offset + 4 * kHeadWords,
                                    std::size_t(n) * 2);
        if (cmp != 0)
          return cmp;
      }
      // Equal as far as both go: the shorter text comes first.
      return a.length == b.length ? 0 : (a.length < b.length ? -1 : 1);
    };
    // std::sort is not stable, so equal keys are ordered by row, in the same way for both
    // directions.
    std::sort(keys.begin(), keys.end(), [&](const Key &a, const Key &b) {
      const int cmp = compareKeys(a, b);
      if (cmp != 0)
        return descending ? cmp > 0 : cmp < 0;
      return a.row < b.row;
    });
    std::vector<int> sorted;
    sorted.reserve(keys.size());
    for (const Key &k : keys)
      sorted.push_back(k.row);
    finish(sorted);
    return true;
  }
  case Kind::Variant: {
    // Values of kinds that have no order between them cannot be sorted.
    for (std::size_t i = 1; i < rows.size(); ++i)
      if (QVariant::compare(c.variants[rows[0]], c.variants[rows[i]]) == QPartialOrdering::Unordered)
        return false;
    auto less = [&](int a, int b) {
      return QVariant::compare(c.variants[a], c.variants[b]) == QPartialOrdering::Less;
    };
    // Descending swaps the arguments instead of reversing the result, so that rows of equal values
    // keep the read order.
    if (descending)
      std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) { return less(b, a); });
    else
      std::stable_sort(rows.begin(), rows.end(), less);
    finish(rows);
    return true;
  }
  }
  return true;
}

// Counts the elements in use, not the room reserved for them, nor the memory variants hold outside
// themselves, so the process may use more than this.
std::size_t ZvGridData::memoryUse() const {
  std::size_t bytes = m_text.size();
  for (const Column &c : m_columns) {
    bytes += c.nulls.size() * sizeof(quint64);
    bytes += c.narrow.size() * sizeof(qint32) + c.ints.size() * sizeof(qint64) + c.reals.size() * sizeof(double);
    bytes += c.codes.size() * sizeof(quint16) + c.table.size() * sizeof(quint16) + c.distinct.size() * sizeof(Span);
    bytes += c.spans.size() * sizeof(Span) + c.variants.size() * sizeof(QVariant);
  }
  return bytes;
}
