// bench_generate [--scale N] OUT.db
//
// Copies the shipped empty database and fills it with a large, realistic data
// set for the benchmarks: 100,000 customers, 50 goods groups, 2,000 goods,
// 10,000 goods options, 200,000 invoices and 1,000,000 invoice lines; with
// --scale N the customers, invoices and lines N times as many (--scale 10:
// 1,000,000 customers, 2,000,000 invoices, 10,000,000 lines), the catalogue
// as it is.
//
// Everything is generated in C++ from a fixed seed, so two runs give the same
// file, and written with the native SQLite library through prepared statements
// in one transaction. The file is built beside OUT.db and only renamed to it
// once the integrity and foreign-key checks have passed.
#include "common/calendar.h"
#include "common/textchecks.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <numeric>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

// ---------------------------------------------------------------------------
// Sizes of the data set.
int g_scale = 1; // --scale
// The scaled counts are plain int. At the largest accepted scale, 50, they come to 5,000,000
// customers, 10,000,000 invoices and 50,000,000 lines, well inside the range of int.
constexpr int kBasePersons = 100000;
// Also the length of kGoodsGroups. A longer table does not compile, while a shorter one would end
// in zeroed entries without name or prices, so change both together.
constexpr int kKalaGroups = 50;
// Keep this a multiple of kKalaGroups: catalogue() gives each group kKalas / kKalaGroups goods
// (2000 / 50 = 40), and a remainder would be dropped along with the options counted for it.
constexpr int kKalas = 2000;
// Has to lie between 1 and 9 times kKalas (2,000 to 18,000), because splitCounts() hands each of
// the goods 1 to 9 options and could not reach a total outside that span.
constexpr int kKalaOptions = 10000;
constexpr int kBaseFactors = 200000;
// Bound to kBaseFactors in the same way: with 1 to 9 lines an invoice the total may be 200,000 to
// 1,800,000. Scaling multiplies both, so the average stays at five.
constexpr int kBaseFactorLines = 1000000;
constexpr int kTaxPercent = 10;         // tax on official invoices
constexpr int kUsualVahedId = 1627;     // the unit most goods are sold in
constexpr std::uint64_t kSeed = 1399;   // fixed: every run writes the same data
constexpr int kFirstYear = 1399;
constexpr int kLastYear = 1404;
// The customers, invoices and lines at the chosen scale.
int scaled(int base) { return base * g_scale; }

using Clock = std::chrono::steady_clock;

// Measured on the steady clock, so setting the system time during a long run does not distort the
// printed durations.
double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Text is kept with ARABIC YEH and ARABIC KAF, the forms the program stores; the
// lists below are written as typed and go through the program's own normalisation.
std::string fa(const char *typed) {
  // Search texts go through here as well as stored ones, for example the capital's name in
  // loadLookups(), so that both sides of a comparison have the same letter forms.
  return TLib::NormalizeLetters(QString::fromUtf8(typed)).toUtf8().toStdString();
}

std::vector<std::string> faList(std::initializer_list<const char *> typed) {
  std::vector<std::string> out;
  out.reserve(typed.size());
  for (const char *t : typed)
    out.push_back(fa(t));
  return out;
}

// At most maxChars characters (UTF-16 units; every letter used here is one unit).
std::string leftChars(const std::string &text, int maxChars) {
  const QString s = QString::fromStdString(text);
  if (s.size() <= maxChars)
    return text;
  // The cut can fall just after a word, so the blank left at the end is trimmed and the result may
  // be shorter than maxChars. A text that already fits is returned untouched.
  return s.left(maxChars).trimmed().toStdString();
}

// ---------------------------------------------------------------------------
// Random values.
class Random {
public:
  // All draws advance this one engine. Adding, removing or reordering a single draw therefore
  // changes all the data generated after it, even in other tables.
  explicit Random(std::uint64_t seed) : m_engine(seed) {}

  // Uniform in [lo, hi].
  std::int64_t range(std::int64_t lo, std::int64_t hi) {
    // Both ends can come up, and lo must not exceed hi. The distribution is made afresh for each
    // call, so no state but the engine's carries over from one draw to the next.
    return std::uniform_int_distribution<std::int64_t>(lo, hi)(m_engine);
  }
  // From 0.0 up to, but not including, 1.0; callers that take a logarithm of 1 - unit() depend on
  // the open upper end.
  double unit() { return std::uniform_real_distribution<double>(0.0, 1.0)(m_engine); }
  bool chance(double p) { return unit() < p; }
  // An index in [0, n) where the first indexes are much more likely than the last
  // ones: a few best-selling goods and regular customers, a long tail of others.
  std::size_t skewed(std::size_t n, double power = 2.0) {
    // Raising a number below 1 to a power above 1 pulls it towards 0. With n = 1000 and power 2, a
    // draw of 0.5 gives index 250, so half of the draws land in the first quarter.
    const auto i = static_cast<std::size_t>(static_cast<double>(n) * std::pow(unit(), power));
    // Keeps the index inside the list should the floating-point product round up to n. n must be
    // at least 1: for 0 there is no valid index to return.
    return std::min(i, n - 1);
  }
  // The list must not be empty, since the upper bound would then be -1. The result refers into the
  // list itself and lives no longer than it does.
  template <class T> const T &pick(const std::vector<T> &v) { return v[static_cast<std::size_t>(range(0, static_cast<std::int64_t>(v.size()) - 1))]; }
  // The order of the list matters here: its front entries are the frequent ones.
  template <class T> const T &pickSkewed(const std::vector<T> &v, double power = 2.0) { return v[skewed(v.size(), power)]; }
  // Leading zeros are possible, so callers that need a nonzero first digit put it in front
  // themselves.
  std::string digits(int count) {
    std::string s;
    for (int i = 0; i < count; ++i)
      s.push_back(static_cast<char>('0' + range(0, 9)));
    return s;
  }
  template <class It> void shuffle(It first, It last) { std::shuffle(first, last, m_engine); }

private:
  std::mt19937_64 m_engine;
};

// count values in [lo, hi] whose sum is exactly total (total / count on average).
std::vector<int> splitCounts(Random &rnd, int count, int total, int lo, int hi) {
  // Draws each value freely first, which brings the sum close to the total when that is near the
  // middle of the range, then moves random values by one until it matches. The loop can end only
  // if count * lo <= total <= count * hi.
  std::vector<int> out(static_cast<std::size_t>(count));
  long long sum = 0;
  for (int &c : out) {
    c = static_cast<int>(rnd.range(lo, hi));
    sum += c;
  }
  while (sum != total) {
    // A value already at its bound is left alone and another is drawn, so the correction spreads
    // over the list and the values stay in [lo, hi].
    int &c = out[static_cast<std::size_t>(rnd.range(0, count - 1))];
    if (sum < total && c < hi) {
      ++c;
      ++sum;
    } else if (sum > total && c > lo) {
      --c;
      --sum;
    }
  }
  return out;
}

// Iranian national code of a natural person: ten digits, the last one a check digit.
std::string naturalNationalCode(Random &rnd) {
  for (;;) {
    // Nine equal digits are drawn again: such codes can satisfy the check digit arithmetic and are
    // still not accepted as real ones.
    std::string code = rnd.digits(9);
    if (code == std::string(9, code[0]))
      continue;
    // Weights run from 10 for the first digit down to 2 for the ninth. For 123456789 the sum is
    // 210 and 210 % 11 = 1, which is below 2 and is itself the check digit: 1234567891.
    int sum = 0;
    for (int i = 0; i < 9; ++i)
      sum += (code[static_cast<std::size_t>(i)] - '0') * (10 - i);
    const int r = sum % 11;
    // A remainder of 2 to 10 becomes 9 to 1, and 0 or 1 stays, so the result is always a single
    // digit.
    code.push_back(static_cast<char>('0' + (r < 2 ? r : 11 - r)));
    return code;
  }
}

// National id of a legal entity: eleven digits, the last one a check digit
// weighted by the tenth digit.
std::string legalNationalId(Random &rnd) {
  static const int weights[10] = {29, 27, 23, 19, 17, 29, 27, 23, 19, 17};
  std::string code = "10" + rnd.digits(8);
  // The tenth digit plus 2 is added to each digit before weighting. For 1000000001 that is 3: the
  // weights add up to 230, so the sum is 3 * 230 + 29 + 17 = 736.
  const int c = (code[9] - '0') + 2;
  int sum = 0;
  for (int i = 0; i < 10; ++i)
    sum += (code[static_cast<std::size_t>(i)] - '0' + c) * weights[i];
  // A remainder of 10 does not fit in one digit and is written as 0. The example's 736 % 11 is 10,
  // so its id is 10000000010.
  int r = sum % 11;
  if (r == 10)
    r = 0;
  code.push_back(static_cast<char>('0' + r));
  return code;
}

// EAN-13 bar code with the Iranian prefix 626.
std::string barCode(Random &rnd) {
  std::string code = "626" + rnd.digits(9);
  // Digits weigh 1 and 3 in turn, starting with 1. For 626000000000 the sum is 6 + 2 * 3 + 6 = 18,
  // and the check digit 2 fills it up to the next multiple of ten.
  int sum = 0;
  for (int i = 0; i < 12; ++i)
    sum += (code[static_cast<std::size_t>(i)] - '0') * (i % 2 ? 3 : 1);
  // The outer % 10 is for a sum that already is a multiple of ten, where 10 - 0 would otherwise
  // give two digits.
  code.push_back(static_cast<char>('0' + (10 - sum % 10) % 10));
  return code;
}

// ---------------------------------------------------------------------------
// Native SQLite access.
class Database {
public:
  // Opens an existing file; without the create flag a missing one is an error, not a new empty
  // database. NOMUTEX leaves out SQLite's own locking of the connection, so it must not be used by
  // two threads at once.
  explicit Database(const QString &path) {
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
      fail("open " + path.toStdString());
  }
  // SQLite refuses to close a connection that still has prepared statements, so each Insert must
  // be destroyed before its Database. The generator keeps them as locals of its phases for that.
  ~Database() { sqlite3_close(m_db); }
  Database(const Database &) = delete;
  Database &operator=(const Database &) = delete;

  sqlite3 *handle() const { return m_db; }

  // For statements whose result rows do not matter. Failure throws with the SQL text in front of
  // SQLite's message.
  void exec(const char *sql) {
    char *message = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
      // The message is owned by SQLite's allocator, so it is copied before being freed and freed
      // before the throw.
      const std::string text = message ? message : "unknown error";
      sqlite3_free(message);
      throw std::runtime_error(std::string(sql) + ": " + text);
    }
  }

  // Every row of a query, each as its columns' texts (NULL as "").
  std::vector<std::vector<std::string>> rows(const char *sql) {
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(m_db, sql, -1, &stmt, nullptr) != SQLITE_OK)
      fail(sql);
    std::vector<std::vector<std::string>> out;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
      std::vector<std::string> row;
      for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
        // The pointer is valid only until the next step or finalize, hence the copy into a string.
        // NULL and an empty text come out alike.
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, c));
        row.emplace_back(text ? text : "");
      }
      out.push_back(std::move(row));
    }
    // Finalized before the error test so that a failing query does not leave its statement behind.
    // Finalizing reports the step's error again, so fail() still finds the right message.
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE)
      fail(sql);
    return out;
  }

  // First column of the first row as a number. No row, NULL and an empty text all count as 0,
  // while text that does not start with a number makes stoll throw.
  std::int64_t scalar(const char *sql) {
    const auto r = rows(sql);
    return r.empty() || r[0].empty() || r[0][0].empty() ? 0 : std::stoll(r[0][0]);
  }

  // Adds the connection's latest error message, so call it before any other SQLite call on the
  // same connection can replace that message.
  [[noreturn]] void fail(const std::string &what) { throw std::runtime_error(what + ": " + sqlite3_errmsg(m_db)); }

private:
  sqlite3 *m_db = nullptr;
};

// A prepared INSERT: bind the values in column order, then row().
class Insert {
public:
  // Compiled once and run for each row, which spares parsing the SQL a million times. The
  // reference to db is kept, so the database has to outlive this object.
  Insert(Database &db, const char *sql) : m_db(db) {
    if (sqlite3_prepare_v2(db.handle(), sql, -1, &m_stmt, nullptr) != SQLITE_OK)
      db.fail(sql);
  }
  ~Insert() { sqlite3_finalize(m_stmt); }
  Insert(const Insert &) = delete;
  Insert &operator=(const Insert &) = delete;

  // SQLite numbers parameters from 1, so the index is raised before it is used. Each call takes
  // the next column, and a skipped one has to be filled with null() or the later values shift.
  Insert &integer(std::int64_t v) {
    sqlite3_bind_int64(m_stmt, ++m_index, v);
    return *this;
  }
  Insert &null() {
    sqlite3_bind_null(m_stmt, ++m_index);
    return *this;
  }
  Insert &text(const std::string &v) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes at once. Callers can therefore pass temporaries
    // such as fa(...), which are gone before row() runs.
    sqlite3_bind_text(m_stmt, ++m_index, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    return *this;
  }
  // An empty text is stored as NULL: the field was left blank.
  Insert &optText(const std::string &v) { return v.empty() ? null() : text(v); }
  void row() {
    // An INSERT without result rows finishes with SQLITE_DONE in one step; anything else, such as
    // a violated constraint, ends the run with an exception.
    if (sqlite3_step(m_stmt) != SQLITE_DONE)
      m_db.fail(sqlite3_sql(m_stmt));
    // A statement has to be reset before it can be bound again. Clearing the bindings turns them
    // into NULL, so no value of this row can slip into the next one.
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
    m_index = 0;
  }

private:
  Database &m_db;
  sqlite3_stmt *m_stmt = nullptr;
  int m_index = 0;
};

// ---------------------------------------------------------------------------
// Word lists (as typed; normalised when loaded).

struct Words {
  // This list and the two after it are read with pickSkewed(), so an entry's position sets how
  // often it appears.
  std::vector<std::string> maleNames = faList({
      "محمد", "علی", "حسین", "رضا", "مهدی", "امیر", "حسن", "محمدرضا", "مصطفی", "ابوالفضل",
      "علیرضا", "امیرحسین", "سعید", "احمد", "مجید", "حمید", "جواد", "مرتضی", "محسن", "وحید",
      "هادی", "یوسف", "سجاد", "میلاد", "مهران", "بهزاد", "فرهاد", "داوود", "کامران", "بهروز",
      "نیما", "پیمان", "آرش", "بابک", "کیوان", "اکبر", "ناصر", "منصور", "یعقوب", "اسماعیل",
      "کریم", "جلال", "شهرام", "رامین", "سینا", "پارسا", "آرمین", "عرفان", "کوروش", "سیاوش",
      "بیژن", "فریدون", "هوشنگ", "اصغر", "قاسم", "یزدان", "ایمان", "روح‌الله", "حبیب‌الله", "نصرالله"});
  std::vector<std::string> femaleNames = faList({
      "فاطمه", "زهرا", "مریم", "معصومه", "زینب", "سمیه", "نرگس", "الهام", "سارا", "مهسا",
      "نازنین", "لیلا", "شیما", "پریسا", "نیلوفر", "مینا", "سمانه", "فرشته", "کبری", "اعظم",
      "طاهره", "رقیه", "مرضیه", "آزاده", "شیرین", "ژیلا", "هانیه", "ستاره", "یگانه", "کوثر",
      "سحر", "بهاره", "مهناز", "پروین", "شهناز", "فریبا", "نسرین", "اکرم", "صدیقه", "هستی",
      "آیدا", "ریحانه", "ملیکا", "یاسمن", "رویا", "گلناز"});
  // Most frequent first; the last ones are rare.
  std::vector<std::string> surnames = faList({
      "محمدی", "حسینی", "احمدی", "رضایی", "موسوی", "کریمی", "جعفری", "رحیمی", "هاشمی", "صادقی",
      "قاسمی", "عباسی", "نوری", "حیدری", "کاظمی", "اکبری", "ابراهیمی", "مرادی", "سلطانی", "یوسفی",
      "نجفی", "امیری", "زارعی", "طاهری", "فرهادی", "رستمی", "بهرامی", "شریفی", "قربانی", "ملکی",
      "خسروی", "نظری", "سلیمانی", "باقری", "مختاری", "عزیزی", "علیزاده", "حسن‌زاده", "رضازاده", "کیانی",
      "فتحی", "اسدی", "میرزایی", "سبحانی", "توکلی", "منصوری", "جلالی", "فلاحی", "اسلامی", "صفری",
      "شجاعی", "کرمانی", "تهرانی", "اصفهانی", "شیرازی", "تبریزی", "یزدانی", "خراسانی", "رشتی", "قزوینی",
      "پورمحمدی", "نیک‌نام", "ثابتی", "شکوهی", "دهقان", "کشاورز", "آهنگر", "نجار", "زرگر", "بازرگان",
      "وفادوست", "مهرپرور", "نوروزیان", "خوش‌سیما", "آذرنوش"});
  std::vector<std::string> companyCores = faList({
      "پارس", "آریا", "نوین", "سپهر", "البرز", "کاوه", "تابان", "آرمان", "ستاره", "دماوند",
      "زاگرس", "خلیج فارس", "مهر", "آفتاب", "کیمیا", "پیشرو", "پویا", "سپاهان", "هامون", "ارغوان"});
  std::vector<std::string> companyTrades = faList({
      "تجارت", "صنعت", "فناوران", "پخش", "بازرگانی", "الکترونیک", "ساختمانی", "مهندسی", "توسعه", "تولیدی"});
  std::vector<std::string> companyForms = faList({
      "(سهامی خاص)", "(مسئولیت محدود)", "(سهامی عام)", "(تعاونی)"});
  std::vector<std::string> streets = faList({
      "آزادی", "انقلاب", "ولیعصر", "شریعتی", "امام خمینی", "فردوسی", "حافظ", "سعدی", "بهار", "ستارخان",
      "جمهوری", "کشاورز", "مطهری", "طالقانی", "پاسداران", "نواب", "کارگر", "بهشتی", "مدرس", "چمران"});
  // Latin text needs no letter normalisation, so this list and the next two are plain strings.
  std::vector<std::string> latinNames = {"ali", "reza", "sara", "maryam", "hossein", "zahra", "amir",
                                         "mehdi", "neda", "saeed", "info", "sales", "office"};
  std::vector<std::string> mailHosts = {"gmail.com", "yahoo.com", "chmail.ir", "outlook.com"};
  // Four digits each; persons() adds seven more for an eleven-digit number.
  std::vector<std::string> mobilePrefixes = {"0912", "0913", "0915", "0916", "0917", "0919", "0935", "0936",
                                             "0937", "0938", "0939", "0990", "0991", "0901", "0902", "0921"};
  std::vector<std::string> personRemarks = faList({
      "مشتری قدیمی", "خرید عمده", "تسویه ماهانه", "معرفی شده توسط همکار", "فقط تماس تلفنی"});
  std::vector<std::string> brands = faList({
      "آوا", "نیکا", "پرشین", "آریا", "سپهر", "تک‌نو", "آلفا", "کیان", "رایان", "دلتا",
      "نوا", "پارسیان", "ایده‌آل", "مهرسان", "آسمان", "ویستا", "سینا", "البرز", "زاگرس", "تیراژه"});
  // More entries than the nine options one of the goods can have, so its options get different
  // attributes as long as the list stays that long.
  std::vector<std::string> goodsAttributes = faList({
      "رنگ سفید", "رنگ مشکی", "رنگ نقره‌ای", "رنگ آبی", "رنگ قرمز", "سایز کوچک", "سایز متوسط",
      "سایز بزرگ", "بسته ۶ عددی", "بسته ۱۲ عددی", "درجه یک", "وارداتی", "تولید داخل", "طرح جدید",
      "اقتصادی", "ویژه", "حرفه‌ای", "استاندارد"});
  // Eight entries, so a service with nine options starts again from the first attribute, and the
  // option code tells those two apart.
  std::vector<std::string> serviceAttributes = faList({
      "پایه", "استاندارد", "ویژه", "فوری", "در محل", "حضوری", "غیرحضوری", "یک ساله"});
  std::vector<std::string> optionDetails = faList({
      "گارانتی ۱۸ ماهه", "ساخت ایران", "وارداتی", "همراه با کارت گارانتی", "ارسال رایگان",
      "محدودیت در سفارش", "قیمت مصرف‌کننده"});
  std::vector<std::string> lineDetails = faList({
      "تحویل فوری", "ارسال با پست", "تحویل در انبار", "همراه با نصب", "مرجوعی ندارد"});
  std::vector<std::string> factorRemarks = faList({
      "تحویل در محل", "ارسال با باربری", "تسویه تا پایان ماه", "چک به تاریخ سررسید",
      "تخفیف ویژه همکار", "پرداخت از طریق کارتخوان"});
};

// A goods group with the noun its goods are named after and the unit-price range
// in Rials; service groups sell services (no stock).
struct GoodsGroup {
  const char *name;
  const char *noun;
  std::int64_t minPrice;
  std::int64_t maxPrice;
  bool service;
};

// The position in this table becomes the two-digit front of the option codes and the order of the
// group ids. Both prices must be above zero because price() takes their logarithms.
const GoodsGroup kGoodsGroups[kKalaGroups] = {
    {"یخچال و فریزر", "یخچال", 250000000, 1800000000, false},
    {"ماشین لباسشویی", "ماشین لباسشویی", 200000000, 1200000000, false},
    {"اجاق گاز و فر", "اجاق گاز", 80000000, 600000000, false},
    {"جاروبرقی", "جاروبرقی", 40000000, 300000000, false},
    {"لوازم برقی آشپزخانه", "چای‌ساز", 10000000, 80000000, false},
    {"تلویزیون", "تلویزیون", 150000000, 2000000000, false},
    {"گوشی موبایل", "گوشی موبایل", 50000000, 1500000000, false},
    {"لوازم جانبی موبایل", "قاب گوشی", 500000, 15000000, false},
    {"لپ‌تاپ", "لپ‌تاپ", 200000000, 2500000000, false},
    {"قطعات کامپیوتر", "هارد دیسک", 20000000, 400000000, false},
    {"چاپگر و اسکنر", "چاپگر", 50000000, 600000000, false},
    {"تجهیزات شبکه", "مودم", 8000000, 150000000, false},
    {"لوازم التحریر", "دفتر", 100000, 3000000, false},
    {"نوشت‌افزار", "خودکار", 50000, 1500000, false},
    {"کاغذ و مقوا", "کاغذ A4", 1000000, 6000000, false},
    {"کیف و کوله", "کوله‌پشتی", 3000000, 40000000, false},
    {"پوشاک مردانه", "پیراهن مردانه", 4000000, 30000000, false},
    {"پوشاک زنانه", "مانتو", 5000000, 50000000, false},
    {"کفش", "کفش", 8000000, 60000000, false},
    {"ابزار برقی", "دریل", 15000000, 200000000, false},
    {"ابزار دستی", "آچار", 500000, 10000000, false},
    {"لوازم ساختمانی", "سیمان", 1000000, 8000000, false},
    {"رنگ و چسب", "رنگ ساختمانی", 2000000, 40000000, false},
    {"شیرآلات و بهداشتی", "شیر روشویی", 5000000, 80000000, false},
    {"روشنایی", "لامپ", 300000, 20000000, false},
    {"سیم و کابل", "کابل", 1000000, 50000000, false},
    {"مواد غذایی", "برنج", 1000000, 15000000, false},
    {"نوشیدنی", "آب معدنی", 50000, 1000000, false},
    {"حبوبات و خشکبار", "پسته", 2000000, 40000000, false},
    {"لبنیات", "پنیر", 200000, 3000000, false},
    {"شوینده و بهداشتی", "مایع ظرفشویی", 300000, 4000000, false},
    {"آرایشی", "کرم مرطوب‌کننده", 1000000, 20000000, false},
    {"لوازم ورزشی", "توپ فوتبال", 2000000, 60000000, false},
    {"اسباب‌بازی", "ماشین کنترلی", 1000000, 40000000, false},
    {"مبلمان", "مبل راحتی", 100000000, 800000000, false},
    {"فرش و موکت", "فرش ماشینی", 30000000, 400000000, false},
    {"ظروف آشپزخانه", "قابلمه", 2000000, 50000000, false},
    {"لوازم خودرو", "لاستیک", 15000000, 200000000, false},
    {"روغن موتور", "روغن موتور", 3000000, 30000000, false},
    {"کشاورزی", "سم کشاورزی", 2000000, 50000000, false},
    {"لوازم اداری", "صندلی اداری", 20000000, 200000000, false},
    {"تجهیزات پزشکی", "فشارسنج", 10000000, 150000000, false},
    {"کتاب", "کتاب", 500000, 8000000, false},
    {"نرم‌افزار", "نرم‌افزار", 5000000, 300000000, false},
    {"خدمات نصب و راه‌اندازی", "نصب", 1000000, 30000000, true},
    {"خدمات تعمیر", "تعمیر", 1000000, 50000000, true},
    {"حمل و نقل", "ارسال", 500000, 20000000, true},
    {"خدمات نرم‌افزاری", "پشتیبانی", 5000000, 200000000, true},
    {"آموزش", "آموزش", 5000000, 100000000, true},
    {"خدمات مشاوره", "مشاوره", 3000000, 80000000, true},
};

// Log-uniform price in [lo, hi], rounded to whole thousands (tens of thousands
// above ten million) as shops price.
std::int64_t price(Random &rnd, std::int64_t lo, std::int64_t hi) {
  // Spreading the logarithm evenly makes cheap and dear goods equally likely per factor of ten.
  // For 500,000 to 15,000,000 a draw of 0.5 gives their geometric mean, about 2,738,612, which
  // becomes 2,738,000.
  const double v = std::exp(std::log(static_cast<double>(lo)) +
                            rnd.unit() * (std::log(static_cast<double>(hi)) - std::log(static_cast<double>(lo))));
  const std::int64_t step = v >= 1e7 ? 10000 : 1000;
  // The division truncates, so the price goes down to a multiple of the step, and max keeps it
  // from falling to zero.
  return std::max<std::int64_t>(step, static_cast<std::int64_t>(v / static_cast<double>(step)) * step);
}

std::string toText(std::int64_t v) { return std::to_string(v); }

// Concatenation in written order: the pieces of a braced list are evaluated left
// to right, so the random draws inside them happen in the same order with every
// compiler (the operands of + carry no such guarantee).
std::string cat(std::initializer_list<std::string> pieces) {
  // Pieces that draw random values belong in one such list. Joining them with + could swap the
  // draws and so change the data.
  std::string out;
  for (const std::string &p : pieces)
    out += p;
  return out;
}

// Digits as text, zero-padded to width.
std::string padded(std::int64_t v, int width) {
  std::string s = std::to_string(v);
  // A number longer than width is returned whole, not cut: 7 at width 2 gives "07", 123 stays
  // "123".
  return s.size() < static_cast<std::size_t>(width) ? std::string(static_cast<std::size_t>(width) - s.size(), '0') + s : s;
}

// ---------------------------------------------------------------------------
// The generated rows the later tables copy from.

struct PersonRow {
  std::int64_t id;
  std::string fullName, sabtNo, codeEghtesadi, address, cityId, codePosti, nationalCode, mobile, phone;
  bool legal;
  bool rasmi;
};

// One sellable item as the invoice lines need it. lineName is cut shorter than the name stored
// with the option itself.
struct OptionRow {
  std::int64_t id;
  std::string code, lineName;  // code and name as copied onto invoice lines
  std::int64_t price;
  std::int64_t vahedId;
  bool service;
};

// Every Solar date of the years, in order, as yyyy/mm/dd.
std::vector<std::string> solarDays(int firstYear, int lastYear) {
  // The position in this list serves as the day number in invoices(), so adding days to an index
  // moves along the calendar without date arithmetic. Zero padding makes text order equal to date
  // order.
  std::vector<std::string> days;
  for (int y = firstYear; y <= lastYear; ++y)
    for (int m = 1; m <= 12; ++m) {
      // The calendar is asked for each month's length, so a leap year gets its extra day without a
      // rule here.
      const int n = CalendarMonthDays(CalendarKind::Shamsi, static_cast<quint16>(y), static_cast<quint16>(m));
      for (int d = 1; d <= n; ++d)
        days.push_back(std::to_string(y) + "/" + padded(m, 2) + "/" + padded(d, 2));
    }
  return days;
}

// Tax on an official line: rate percent of the net amount, rounded to the nearest
// Rial with an exact half going to the even neighbour.
std::int64_t lineTax(std::int64_t net, int ratePercent) {
  // Integer arithmetic keeps the half exact. At 10 percent, 1,234,565 gives 123,456 and remainder
  // 50, and stays at the even 123,456; 1,234,575 gives 123,457 and remainder 50, and rises to
  // 123,458. net must not be negative.
  const std::int64_t scaled = net * ratePercent;  // tax × 100
  std::int64_t q = scaled / 100;
  const std::int64_t r = scaled % 100;
  if (r > 50 || (r == 50 && (q % 2) != 0))
    ++q;
  return q;
}

// ---------------------------------------------------------------------------

class Generator {
public:
  // Fixing the seed here ties the data to the order of the phases in run() and to the order of
  // draws inside them.
  Generator(Database &db) : m_db(db), m_rnd(kSeed) {}

  // The order is needed: the lookups supply cities and units, and invoices() draws from the
  // customers and options the two phases before it leave in memory. The caller opens and commits
  // the transaction around it.
  void run() {
    loadLookups();
    auto phase = Clock::now();
    persons();
    std::printf("customers: %.1f s\n", secondsSince(phase));
    phase = Clock::now();
    catalogue();
    std::printf("catalogue: %.1f s\n", secondsSince(phase));
    phase = Clock::now();
    invoices();
    std::printf("invoices and lines: %.1f s\n", secondsSince(phase));
  }

private:
  void loadLookups() {
    // Sorted by id because later draws pick a position in this list; without a fixed order the
    // same seed could choose other cities.
    for (const auto &r : m_db.rows("SELECT CityId, CityName FROM City ORDER BY CityId"))
      m_cities.push_back({std::stoll(r[0]), r[1]});
    if (m_cities.empty())
      throw std::runtime_error("the City table is empty: the seed rows are missing");
    // If no city carries this name m_capital stays -1, and persons() then spreads all customers
    // evenly over the cities.
    const std::string capital = fa("تهران");
    for (std::size_t i = 0; i < m_cities.size(); ++i)
      if (m_cities[i].second == capital)
        m_capital = static_cast<long>(i);

    for (const auto &r : m_db.rows("SELECT VahedId FROM Vahed ORDER BY VahedId"))
      m_vahedIds.push_back(std::stoll(r[0]));
    if (m_vahedIds.empty())
      throw std::runtime_error("the Vahed table is empty: the seed rows are missing");
    // The usual unit is replaced by the one with the lowest id when the database lacks it, so that
    // options still refer to an existing row.
    m_usualVahed = std::find(m_vahedIds.begin(), m_vahedIds.end(), kUsualVahedId) != m_vahedIds.end()
                       ? kUsualVahedId
                       : m_vahedIds.front();
    // The other units goods come in: box, carton, set, pack, kilogram, metre.
    for (std::int64_t id : {1613, 1624, 1619, 1628, 164, 165})
      if (std::find(m_vahedIds.begin(), m_vahedIds.end(), id) != m_vahedIds.end())
        m_otherVaheds.push_back(id);
    if (m_usualVahed != kUsualVahedId)
      std::printf("warning: no Vahed row %d; using %lld for most goods\n", kUsualVahedId,
                  static_cast<long long>(m_usualVahed));

    // These ids are written as constants by persons() and invoices(). Foreign keys are not
    // enforced during loading, so a missing row would otherwise show up only after the whole data
    // set had been written.
    const char *required[] = {"SELECT COUNT(*) FROM PersonGroup WHERE PersonGroupId IN (1, 2)",
                              "SELECT COUNT(*) FROM FactorType WHERE FactorTypeId IN (1, 2, 3)",
                              "SELECT COUNT(*) FROM FactorPrintType WHERE FactorPrintTypeId IN (1, 2)"};
    // Matches required entry by entry; a new query needs its count here and a larger loop bound
    // below.
    const int expected[] = {2, 3, 2};
    for (int i = 0; i < 3; ++i)
      if (m_db.scalar(required[i]) != expected[i])
        throw std::runtime_error(std::string("missing seed rows: ") + required[i]);
  }

  void persons() {
    Insert ins(m_db, "INSERT INTO Person (PersonId, PersonGroupId, PersonFullName, Address, CityId, CodePosti, "
                     "Mobile, Phone, Email, NationalCode, CodeEghtesadi, SabtNo, Active, Cmnt, Pic, Sex, RasmiOrNot) "
                     "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    // Numbering goes on after the highest id already in the file, or starts at 1 in an empty
    // table.
    const std::int64_t firstId = m_db.scalar("SELECT IFNULL(MAX(PersonId), 0) FROM Person") + 1;
    // Holds the codes already in the file together with the generated ones, so a repeat is noticed
    // without asking the database for each customer.
    std::unordered_set<std::string> nationalCodes;
    for (const auto &r : m_db.rows("SELECT NationalCode FROM Person WHERE NationalCode IS NOT NULL"))
      nationalCodes.insert(r[0]);

    m_persons.reserve(scaled(kBasePersons));
    for (int i = 0; i < scaled(kBasePersons); ++i) {
      PersonRow p;
      p.id = firstId + i;
      // About one customer in eight is a legal entity. This decides the form of the name, which
      // numbers are filled in, and the group, 2 instead of 1.
      p.legal = m_rnd.chance(0.12);
      bool male = false;
      if (p.legal) {
        const bool shop = m_rnd.chance(0.25);
        p.fullName = shop ? fa("فروشگاه ") + m_rnd.pick(m_words.companyCores)
                          : cat({fa("شرکت "), m_rnd.pick(m_words.companyCores), " ", m_rnd.pick(m_words.companyTrades),
                                 " ", m_rnd.pick(m_words.companyCores), " ", m_rnd.pick(m_words.companyForms)});
        // insert() reports false for a code that is already taken, and a new one is then drawn
        // until it is unique.
        do
          p.nationalCode = legalNationalId(m_rnd);
        while (!nationalCodes.insert(p.nationalCode).second);
        p.sabtNo = toText(m_rnd.range(1000, 999999));
        p.codeEghtesadi = "4" + m_rnd.digits(11);
      } else {
        // Drawn separately because it is needed twice: for the choice of the name list and later
        // for the Sex column.
        male = m_rnd.chance(0.6);
        std::string first = male ? m_rnd.pickSkewed(m_words.maleNames) : m_rnd.pickSkewed(m_words.femaleNames);
        if (male && m_rnd.chance(0.05))
          first = fa("سید ") + first;
        p.fullName = first + " " + m_rnd.pickSkewed(m_words.surnames);
        // The code stays empty for the other 7 percent and is stored as NULL, which the duplicate
        // check leaves out.
        if (m_rnd.chance(0.93)) {  // a few customers are kept without a code
          do
            p.nationalCode = naturalNationalCode(m_rnd);
          while (!nationalCodes.insert(p.nationalCode).second);
          // The customer windows must accept every generated code.
          if (!TLib::CheckCodemeli(QString::fromStdString(p.nationalCode)))
            throw std::runtime_error("generated national code fails the program's check: " + p.nationalCode);
        }
      }
      // A quarter of the customers go straight to the capital and the others are spread evenly,
      // which can hit it again. The test of m_capital comes first, so no draw is spent when it was
      // not found.
      const std::size_t city = m_capital >= 0 && m_rnd.chance(0.25)
                                   ? static_cast<std::size_t>(m_capital)
                                   : static_cast<std::size_t>(m_rnd.range(0, static_cast<std::int64_t>(m_cities.size()) - 1));
      p.cityId = toText(m_cities[city].first);
      p.address = cat({m_cities[city].second, fa("، خیابان "), m_rnd.pick(m_words.streets), fa("، کوچه "),
                       toText(m_rnd.range(1, 40)), fa("، پلاک "), toText(m_rnd.range(1, 250))});
      // The first digit is drawn from 1 to 9 so that the ten-digit code does not begin with zero.
      p.codePosti = m_rnd.chance(0.7) ? cat({toText(m_rnd.range(1, 9)), m_rnd.digits(9)}) : std::string();
      p.mobile = m_rnd.chance(0.95) ? cat({m_rnd.pick(m_words.mobilePrefixes), m_rnd.digits(7)}) : std::string();
      // Eleven digits in all: a zero, a two-digit area part, a first digit from 2 to 8 and seven
      // more.
      p.phone = m_rnd.chance(0.45) ? cat({"0", toText(m_rnd.range(11, 87)), toText(m_rnd.range(2, 8)), m_rnd.digits(7)})
                                   : std::string();
      p.rasmi = p.legal ? m_rnd.chance(0.85) : m_rnd.chance(0.25);
      const std::string email =
          m_rnd.chance(0.2) ? cat({m_rnd.pick(m_words.latinNames), toText(m_rnd.range(10, 9999)), "@",
                                   m_rnd.pick(m_words.mailHosts)})
                            : std::string();

      // The calls follow the column list of the INSERT above exactly. Keep the two in step, since
      // a swapped pair of values of the same type would be stored without complaint.
      ins.integer(p.id)
          .integer(p.legal ? 2 : 1)
          .text(p.fullName)
          .text(p.address)
          .integer(m_cities[city].first)
          .optText(p.codePosti)
          .optText(p.mobile)
          .optText(p.phone)
          .optText(email)
          .optText(p.nationalCode)
          .optText(p.codeEghtesadi)
          .optText(p.sabtNo)
          .integer(m_rnd.chance(0.92) ? 1 : 0)
          .optText(m_rnd.chance(0.05) ? m_rnd.pick(m_words.personRemarks) : std::string())
          .null();
      // Sex has no meaning for a company and stays NULL; for a person 1 is male and 0 female.
      if (p.legal)
        ins.null();
      else
        ins.integer(male ? 1 : 0);
      ins.integer(p.rasmi ? 1 : 0).row();
      // Moved only after all its values have been bound, as p must not be read afterwards.
      m_persons.push_back(std::move(p));
    }
  }

  void catalogue() {
    Insert groupIns(m_db, "INSERT INTO KalaGroup (KalaGroupId, KalaGroupName) VALUES (?,?)");
    Insert kalaIns(m_db, "INSERT INTO Kala (KalaId, KalaGroupId, KalaName) VALUES (?,?,?)");
    Insert optionIns(m_db, "INSERT INTO KalaOption (KalaOptionId, KalaOptionName, KalaId, KalaOptionCode, Price, "
                           "Details, Number, BarCode, TaxCode, KalaOrKhadamat, VahedId, Active) "
                           "VALUES (?,?,?,?,?,?,?,?,?,?,?,?)");
    const std::int64_t firstGroup = m_db.scalar("SELECT IFNULL(MAX(KalaGroupId), 0) FROM KalaGroup") + 1;
    std::int64_t kalaId = m_db.scalar("SELECT IFNULL(MAX(KalaId), 0) FROM Kala") + 1;
    std::int64_t optionId = m_db.scalar("SELECT IFNULL(MAX(KalaOptionId), 0) FROM KalaOption") + 1;

    // The goods nouns, for naming services after what they serve ("تعمير يخچال").
    std::vector<std::string> goodsNouns;
    // Taken in table order; each group later shuffles its own copy, so this list stays as it is.
    for (const GoodsGroup &g : kGoodsGroups)
      if (!g.service)
        goodsNouns.push_back(fa(g.noun));

    // One count for each of the goods, in the order they are created. The running kalaIndex, which
    // is not reset between groups, finds the right entry.
    const std::vector<int> optionsPerKala = splitCounts(m_rnd, kKalas, kKalaOptions, 1, 9);
    const int kalasPerGroup = kKalas / kKalaGroups;
    int kalaIndex = 0;
    for (int g = 0; g < kKalaGroups; ++g) {
      const GoodsGroup &group = kGoodsGroups[g];
      const std::int64_t groupId = firstGroup + g;
      groupIns.integer(groupId).text(fa(group.name)).row();
      const std::string noun = fa(group.noun);
      // Names are kept unique within a group only, so a new set is made for each one.
      std::set<std::string> names;
      std::vector<std::string> servedNouns = goodsNouns;
      // Done for goods groups too, although they do not use the list. Skipping it for them would
      // shift the random sequence and with it all later data.
      m_rnd.shuffle(servedNouns.begin(), servedNouns.end());
      for (int k = 0; k < kalasPerGroup; ++k, ++kalaIndex, ++kalaId) {
        std::string kalaName;
        // Goods draw a new brand and model until the name is new. A service name depends on k
        // alone and would not change on a retry; it is unique because 40 services share 44 nouns,
        // and the suffix carries it up to 88.
        do {
          if (group.service)
            kalaName = noun + " " + servedNouns[static_cast<std::size_t>(k) % servedNouns.size()] +
                       (k >= static_cast<int>(servedNouns.size()) ? fa(" (ویژه)") : std::string());
          else
            kalaName = cat({noun, " ", m_rnd.pick(m_words.brands), fa(" مدل "), toText(m_rnd.range(100, 9999))});
        } while (!names.insert(kalaName).second);
        kalaIns.integer(kalaId).integer(groupId).text(kalaName).row();

        // One base price for the goods as a whole; the options vary around it, so variants of the
        // same article cost about the same.
        const std::int64_t basePrice = price(m_rnd, group.minPrice, group.maxPrice);
        // Shuffled as a copy and then taken from the front, which gives the options different
        // attributes without having to test for repeats.
        std::vector<std::string> attributes = group.service ? m_words.serviceAttributes : m_words.goodsAttributes;
        m_rnd.shuffle(attributes.begin(), attributes.end());
        const int options = optionsPerKala[static_cast<std::size_t>(kalaIndex)];
        for (int o = 0; o < options; ++o, ++optionId) {
          OptionRow opt;
          opt.id = optionId;
          opt.service = group.service;
          const std::string name = kalaName + " - " + attributes[static_cast<std::size_t>(o) % attributes.size()];
          opt.lineName = leftChars(name, 50);
          // Group number and option id, for example 01-00001 for id 1 in the first group. The last
          // five digits of the id are used, so the codes stay distinct while the ids span fewer
          // than 100,000.
          opt.code = padded(g + 1, 2) + "-" + padded(optionId % 100000, 5);
          // A factor from 0.8 up to 1.2. A base of 2,738,000 with factor 1.1 gives 3,011,800,
          // which is cut to 3,011,000; the price is kept at 1,000 or more.
          const double spread = 0.8 + 0.4 * m_rnd.unit();
          opt.price = std::max<std::int64_t>(1000, static_cast<std::int64_t>(static_cast<double>(basePrice) * spread / 1000.0) * 1000);
          // The chance is drawn first, even when there is no other unit, so the number of draws
          // here does not depend on that test.
          opt.vahedId = m_rnd.chance(0.85) || m_otherVaheds.empty() ? m_usualVahed : m_rnd.pick(m_otherVaheds);

          // The option table takes up to 100 characters of the name, the invoice lines up to 50.
          optionIns.integer(opt.id).text(leftChars(name, 100)).integer(kalaId).text(opt.code).integer(opt.price);
          optionIns.optText(m_rnd.chance(0.3) ? m_rnd.pick(m_words.optionDetails) : std::string());
          // Otherwise the stock is 300 times a squared draw, rounded down to 0 to 299. A draw of
          // 0.5 gives 75, so half of the counted goods hold fewer than that and some are sold out.
          if (group.service || m_rnd.chance(0.03))
            optionIns.null();  // services keep no stock; a few goods were never counted
          else
            optionIns.integer(static_cast<std::int64_t>(std::floor(300.0 * std::pow(m_rnd.unit(), 2.0))));
          optionIns.optText(!group.service && m_rnd.chance(0.8) ? barCode(m_rnd) : std::string())
              .optText(m_rnd.chance(0.6) ? "2" + m_rnd.digits(12) : std::string())
              .integer(group.service ? 0 : 1)
              .integer(opt.vahedId)
              .integer(m_rnd.chance(0.95) ? 1 : 0)
              .row();
          // Options of all groups end up in one list in id order; invoices() puts its own random
          // order over it.
          m_options.push_back(std::move(opt));
        }
      }
    }
  }

  void invoices() {
    Insert factorIns(m_db, "INSERT INTO Factor (FactorId, FactorTypeId, FactorPrintTypeId, FactorDate, PersonId, "
                           "PersonFullName, SabtNo, CodeEghtesadi, Address, CityId, CodePosty, NationalCode, Mobile, "
                           "Phone, NaghdPay, SumPrice, Cmnt, SumTakhfif, SumTax, RowNumber, TotalPrice, PayDate, "
                           "RelationNo, FactorNo, Pay) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    Insert lineIns(m_db, "INSERT INTO FactorDetails (FactorDetailsId, FactorId, Row, KalaOptionId, KalaOptionCode, "
                         "KalaOptionName, Number, VahedId, Price, Takhfif, Tax, SumPrice, Details, TotalPrice) "
                         "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    const std::int64_t firstFactor = m_db.scalar("SELECT IFNULL(MAX(FactorId), 0) FROM Factor") + 1;
    std::int64_t lineId = m_db.scalar("SELECT IFNULL(MAX(FactorDetailsId), 0) FROM FactorDetails") + 1;

    // The next printed number of every (kind, print type) pair.
    std::map<std::pair<int, int>, std::int64_t> nextNo;
    for (int kind = 1; kind <= 3; ++kind)
      for (int print = 1; print <= 2; ++print) {
        const std::string sql = "SELECT IFNULL(MAX(FactorNo), 0) FROM Factor WHERE FactorTypeId = " +
                                std::to_string(kind) + " AND FactorPrintTypeId = " + std::to_string(print);
        nextNo[{kind, print}] = m_db.scalar(sql.c_str()) + 1;
      }

    // Invoices are numbered in date order; business grows a little year by year.
    const std::vector<std::string> days = solarDays(kFirstYear, kLastYear);
    const auto lastDay = static_cast<std::int64_t>(days.size()) - 1;
    std::vector<std::int64_t> dayOf(scaled(kBaseFactors));
    // A power below 1 pushes the draws towards the end: 0.5 becomes about 0.57 of the period, so
    // about 42 percent of the invoices fall in its first half. min guards the last index.
    for (auto &d : dayOf)
      d = std::min<std::int64_t>(lastDay, static_cast<std::int64_t>(static_cast<double>(days.size()) *
                                                                      std::pow(m_rnd.unit(), 0.8)));
    // Sorting the days up front makes ids and printed numbers rise with the date as the loop below
    // counts upwards.
    std::sort(dayOf.begin(), dayOf.end());

    // Regular customers buy often, most customers rarely, some never.
    std::vector<std::size_t> customerOrder(m_persons.size());
    std::iota(customerOrder.begin(), customerOrder.end(), 0);
    m_rnd.shuffle(customerOrder.begin(), customerOrder.end());
    std::vector<std::size_t> suppliers;  // purchases come mostly from companies
    // Collected in the shuffled order, so companies near the front are the frequent ones for
    // purchases as well. The list must not stay empty, because pickSkewed() needs an entry.
    for (std::size_t i : customerOrder)
      if (m_persons[i].legal)
        suppliers.push_back(i);
    std::vector<std::size_t> optionOrder(m_options.size());
    std::iota(optionOrder.begin(), optionOrder.end(), 0);
    // The same for the goods: without it the best sellers would all come from the first groups.
    // With power 2 the first tenth of this order gets about 32 percent of the lines.
    m_rnd.shuffle(optionOrder.begin(), optionOrder.end());

    // At least one line for each invoice, five on average. The counts are settled in advance so
    // that the line total comes out exact.
    const std::vector<int> linesPerFactor = splitCounts(m_rnd, scaled(kBaseFactors), scaled(kBaseFactorLines), 1, 9);

    for (int f = 0; f < scaled(kBaseFactors); ++f) {
      const std::int64_t factorId = firstFactor + f;
      const double k = m_rnd.unit();
      // One draw decides: 70 percent are kind 1, 15 percent purchases and 15 percent pro-formas.
      const int kind = k < 0.70 ? 1 : (k < 0.85 ? 2 : 3);
      // Three purchases in ten still come from the general customer list. There, power 2.5 gives
      // the first tenth of the order about 40 percent of the picks.
      const PersonRow &person =
          kind == 2 && m_rnd.chance(0.7) ? m_persons[m_rnd.pickSkewed(suppliers, 1.5)]
                                         : m_persons[customerOrder[m_rnd.skewed(customerOrder.size(), 2.5)]];
      // Whether tax is charged depends mostly on the customer but is drawn for each invoice, so
      // one customer can have both sorts.
      const bool official = m_rnd.chance(person.rasmi ? 0.85 : 0.15);
      const int print = official ? 1 : 2;
      const std::int64_t day = dayOf[static_cast<std::size_t>(f)];

      // Lines first: the header carries their totals.
      const int lineCount = linesPerFactor[static_cast<std::size_t>(f)];
      std::int64_t sumTakhfif = 0, sumTax = 0, sumTotal = 0;
      for (int row = 1; row <= lineCount; ++row, ++lineId) {
        // The reference stays valid because m_options no longer grows in this phase. The same
        // option may appear on several lines of one invoice.
        const OptionRow &opt = m_options[optionOrder[m_rnd.skewed(optionOrder.size(), 2.0)]];
        // Exponentially distributed, so small quantities are common and large ones rare: a draw of
        // 0.5 gives 2, one of 0.9 gives 6, the average is about 3. Taking 1 - unit() keeps the
        // logarithm away from zero.
        const std::int64_t number =
            opt.service ? 1 : 1 + static_cast<std::int64_t>(std::floor(-std::log(1.0 - m_rnd.unit()) * 2.5));
        // Purchases are bought below the selling price.
        const std::int64_t unitPrice = kind == 2 ? std::max<std::int64_t>(1000, opt.price * 8 / 10 / 1000 * 1000) : opt.price;
        const std::int64_t sumPrice = unitPrice * number;
        std::int64_t takhfif = 0;
        // A single draw selects the sort of discount: 15 percent of lines get a round percentage,
        // 10 percent an amount below a tenth in steps of 10,000, which can be 0, and the others
        // none. The discount cannot exceed the line's sum.
        const double d = m_rnd.unit();
        if (d < 0.15)
          takhfif = sumPrice * (5 * m_rnd.range(1, 3)) / 100;  // 5, 10 or 15 percent, truncated
        else if (d < 0.25)
          takhfif = static_cast<std::int64_t>(static_cast<double>(sumPrice) * 0.1 * m_rnd.unit()) / 10000 * 10000;
        // The discount comes off before tax. Two units at 2,408,000 make 4,816,000; 10 percent off
        // is 481,600, the tax on the remaining 4,334,400 is 433,440, and the line total is
        // 4,767,840.
        const std::int64_t tax = official ? lineTax(sumPrice - takhfif, kTaxPercent) : 0;
        const std::int64_t total = sumPrice - takhfif + tax;
        sumTakhfif += takhfif;
        sumTax += tax;
        sumTotal += total;
        // Code, name, unit and price are copied onto the line next to the option's id. The line
        // goes in before its header, which works because foreign keys are not enforced while
        // loading.
        lineIns.integer(lineId)
            .integer(factorId)
            .integer(row)
            .integer(opt.id)
            .text(opt.code)
            .text(opt.lineName)
            .integer(number)
            .integer(opt.vahedId)
            .integer(unitPrice)
            .integer(takhfif)
            .integer(tax)
            .integer(sumPrice)
            .optText(m_rnd.chance(0.1) ? m_rnd.pick(m_words.lineDetails) : std::string())
            .integer(total)
            .row();
      }

      // Older invoices are mostly settled, recent ones often open, pro-formas rarely paid.
      const bool recent = lastDay - day < 30;
      const bool paid = m_rnd.chance(kind == 3 ? 0.03 : (recent ? 0.4 : 0.9));
      // Up to 40 days after the invoice but not past the last generated day, since the index has
      // to stay inside the list. Unpaid invoices get NULL.
      const std::string payDate =
          paid ? days[static_cast<std::size_t>(std::min(lastDay, day + m_rnd.range(0, 40)))] : std::string();

      // The customer's details are copied as they are now, so the invoice carries them itself. The
      // totals are the sums gathered in the line loop, which kChecks later compares with the
      // stored lines.
      factorIns.integer(factorId)
          .integer(kind)
          .integer(print)
          .text(days[static_cast<std::size_t>(day)])
          .integer(person.id)
          .text(person.fullName)
          .optText(person.sabtNo)
          .optText(person.codeEghtesadi)
          .optText(person.address)
          .optText(person.cityId)
          .optText(person.codePosti)
          .optText(person.nationalCode)
          .optText(person.mobile)
          .optText(person.phone)
          .integer(m_rnd.chance(0.6) ? 1 : 0)
          .integer(sumTotal - sumTax)  // after discounts, before tax
          .optText(m_rnd.chance(0.08) ? m_rnd.pick(m_words.factorRemarks) : std::string())
          .integer(sumTakhfif)
          .integer(sumTax)
          .integer(lineCount)
          .integer(sumTotal)
          .optText(payDate)
          .null()
          .integer(nextNo[{kind, print}]++)
          .integer(paid ? 1 : 0)
          .row();
    }
  }

  Database &m_db;
  Random m_rnd;
  Words m_words;
  std::vector<std::pair<std::int64_t, std::string>> m_cities;
  // A position in m_cities, not a CityId; -1 means not found.
  long m_capital = -1;
  std::vector<std::int64_t> m_vahedIds;
  std::int64_t m_usualVahed = kUsualVahedId;
  std::vector<std::int64_t> m_otherVaheds;
  // Filled by persons() and read by invoices(); it holds all the generated customers, so memory
  // use grows with the scale.
  std::vector<PersonRow> m_persons;
  std::vector<OptionRow> m_options;
};

// Checks over the finished file; each query must answer 0.
struct Check {
  const char *what;
  const char *sql;
};

// These compute the sums in SQL, independently of the C++ above. The join in the first query
// reaches each generated invoice because splitCounts() gives it at least one line.
const Check kChecks[] = {
    {"invoices whose totals differ from their lines",
     "SELECT COUNT(*) FROM Factor f JOIN (SELECT FactorId, COUNT(*) AS n, SUM(Takhfif) AS d, SUM(Tax) AS x, "
     "SUM(TotalPrice) AS t FROM FactorDetails GROUP BY FactorId) l ON l.FactorId = f.FactorId "
     "WHERE f.RowNumber <> l.n OR f.SumTakhfif <> l.d OR f.SumTax <> l.x OR f.TotalPrice <> l.t "
     "OR f.SumPrice <> l.t - l.x"},
    {"lines with wrong sums", "SELECT COUNT(*) FROM FactorDetails WHERE SumPrice <> Price * Number "
                              "OR TotalPrice <> SumPrice - Takhfif + Tax OR Takhfif > SumPrice"},
    {"invoice numbers used twice in one (kind, print type)",
     "SELECT COUNT(*) FROM (SELECT 1 FROM Factor GROUP BY FactorTypeId, FactorPrintTypeId, FactorNo "
     "HAVING COUNT(*) > 1)"},
    {"national codes used twice",
     "SELECT COUNT(*) FROM (SELECT 1 FROM Person WHERE NationalCode IS NOT NULL GROUP BY NationalCode "
     "HAVING COUNT(*) > 1)"},
    {"texts with Persian yeh or keheh",
     "SELECT (SELECT COUNT(*) FROM Person WHERE PersonFullName GLOB '*[یک]*' OR Address GLOB '*[یک]*') + "
     "(SELECT COUNT(*) FROM KalaOption WHERE KalaOptionName GLOB '*[یک]*')"},
};

int generate(const QString &outPath) {
  const auto start = Clock::now();
  // The path is compiled in through a macro, which has to be a string literal for QStringLiteral
  // to accept it.
  const QString emptyDb = QStringLiteral(PELARIN_EMPTY_DB_PATH);
  if (!QFileInfo(emptyDb).isFile())
    throw std::runtime_error("empty database not found (build the target empty_database): " + emptyDb.toStdString());
  if (QFileInfo(outPath).absoluteFilePath() == QFileInfo(emptyDb).absoluteFilePath())
    throw std::runtime_error("refusing to overwrite the shipped empty database");

  // Built beside the target and renamed at the end, so OUT.db is never a half-written file.
  const QString partial = outPath + QStringLiteral(".partial");
  // QFile::copy() does not overwrite, so a file left by an interrupted run has to go first.
  QFile::remove(partial);
  QDir().mkpath(QFileInfo(outPath).absolutePath());
  if (!QFile::copy(emptyDb, partial))
    throw std::runtime_error("cannot copy the empty database to " + partial.toStdString());
  // The copy takes over the permissions of the shipped file. Should that be read-only, the copy
  // could not be opened for writing without this.
  QFile::setPermissions(partial, QFile::permissions(partial) | QFileDevice::WriteOwner);

  // Declared outside the block below because the result is needed after the database has been
  // closed. The block's end closes the connection, so the file can then be renamed or removed.
  bool clean = true;
  {
    Database db(partial);
    // Foreign keys are not enforced row by row while loading; foreign_key_check
    // verifies every reference of the finished file below.
    db.exec("PRAGMA foreign_keys = OFF");
    // Speed in exchange for crash protection: nothing is flushed to disk and no rollback journal
    // is kept. A failed load cannot be undone, so main() deletes the partial file instead.
    db.exec("PRAGMA synchronous = OFF");
    db.exec("PRAGMA journal_mode = OFF");
    // A negative size counts in KiB rather than pages, so it does not depend on the page size of
    // the file.
    db.exec("PRAGMA cache_size = -262144");  // 256 MB
    db.exec("PRAGMA temp_store = MEMORY");

    // One transaction for the whole load; otherwise each INSERT would be committed by itself,
    // which is far slower.
    db.exec("BEGIN");
    Generator generator(db);
    generator.run();
    // Reached only if all phases succeeded. Their statements are already finalized, as each Insert
    // ends with its method.
    db.exec("COMMIT");
    const double loaded = secondsSince(start);
    std::printf("generated in %.1f s\n", loaded);

    // Back to the program's own settings before anything else touches the file.
    db.exec("PRAGMA journal_mode = DELETE");
    db.exec("PRAGMA synchronous = FULL");
    auto phase = Clock::now();
    // Stores statistics about the indexes in the file, so the query planner works with them from
    // the first use.
    db.exec("ANALYZE");
    std::printf("ANALYZE: %.1f s\n", secondsSince(phase));

    phase = Clock::now();
    // SQLite answers with a single row "ok" or with rows describing the damage, of which the first
    // is printed.
    const auto integrity = db.rows("PRAGMA integrity_check");
    const bool integrityOk = integrity.size() == 1 && integrity[0][0] == "ok";
    std::printf("integrity_check: %s (%.1f s)\n", integrityOk ? "ok" : integrity[0][0].c_str(), secondsSince(phase));
    phase = Clock::now();
    // One row for each broken reference: the table, its rowid and the table it points to. The
    // first ten are listed and the full number is printed above them.
    const auto foreign = db.rows("PRAGMA foreign_key_check");
    std::printf("foreign_key_check: %zu problem rows (%.1f s)\n", foreign.size(), secondsSince(phase));
    for (std::size_t i = 0; i < foreign.size() && i < 10; ++i)
      std::printf("  %s rowid %s -> %s\n", foreign[i][0].c_str(), foreign[i][1].c_str(), foreign[i][2].c_str());
    clean = integrityOk && foreign.empty();

    phase = Clock::now();
    // Goes on after a failure, so one run reports all the failing checks together.
    for (const Check &check : kChecks) {
      const std::int64_t n = db.scalar(check.sql);
      if (n != 0) {
        std::printf("check failed: %lld %s\n", static_cast<long long>(n), check.what);
        clean = false;
      }
    }
    // clean also carries the two results from above, so this line says FAILED if any test so far
    // did.
    std::printf("consistency checks: %s (%.1f s)\n", clean ? "ok" : "FAILED", secondsSince(phase));

    const char *tables[] = {"Person", "KalaGroup", "Kala", "KalaOption", "Factor", "FactorDetails"};
    for (const char *table : tables)
      std::printf("%-14s %9lld rows\n", table,
                  static_cast<long long>(db.scalar((std::string("SELECT COUNT(*) FROM ") + table).c_str())));
    // Shows how the six number series turned out; a series without gaps that began at 1 has its
    // highest number equal to its count.
    const auto pairs = db.rows("SELECT FactorTypeId, FactorPrintTypeId, COUNT(*), MAX(FactorNo) FROM Factor "
                               "GROUP BY FactorTypeId, FactorPrintTypeId");
    for (const auto &p : pairs)
      std::printf("  invoices kind %s print type %s: %s, numbers up to %s\n", p[0].c_str(), p[1].c_str(),
                  p[2].c_str(), p[3].c_str());
  }

  if (!clean) {
    QFile::remove(partial);
    std::fprintf(stderr, "bench_generate: the generated file failed its checks; nothing written\n");
    return 1;
  }
  // QFile::rename() does not replace an existing file, so the old one is removed first, and not
  // before the new one has passed all checks.
  QFile::remove(outPath);
  if (!QFile::rename(partial, outPath))
    throw std::runtime_error("cannot rename the new database to " + outPath.toStdString());
  std::printf("%s: %.0f MB, total %.1f s\n", QFile::encodeName(outPath).constData(),
              static_cast<double>(QFileInfo(outPath).size()) / (1024.0 * 1024.0), secondsSince(start));
  return 0;
}

} // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  QStringList args = app.arguments();
  // Accepted in this position only: program, --scale, N and the output path make four arguments.
  if (args.size() == 4 && args[1] == QLatin1String("--scale")) {
    bool ok = false;
    g_scale = args[2].toInt(&ok);
    // toInt() reports text that is not a whole number through ok. The upper limit also keeps the
    // products in scaled() within int.
    if (!ok || g_scale < 1 || g_scale > 50) {
      std::fprintf(stderr, "bench_generate: --scale takes a whole number from 1 to 50\n");
      return 2;
    }
    // Takes out the option and its value, leaving the program and the output path as in a call
    // without --scale.
    args.remove(1, 2);
  }
  // Exit status 2 stands for a wrong call, 1 for a failed run and 0 for a finished file.
  if (args.size() != 2) {
    std::fprintf(stderr, "usage: bench_generate [--scale N] OUT.db\n");
    return 2;
  }
  try {
    return generate(args[1]);
  } catch (const std::exception &error) {
    std::fprintf(stderr, "bench_generate: %s\n", error.what());
    // The name has to match the one built in generate(). The Database is already closed when this
    // runs, because leaving the try block destroyed it, and removing a file that was not created
    // does no harm.
    QFile::remove(args[1] + QStringLiteral(".partial"));
    return 1;
  }
}
