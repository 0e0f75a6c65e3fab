// bench_saves DB
//
// The saves of the settings, customer and catalogue editors on a copy of the
// large database (made by bench_generate): each core save the editor calls on
// "ذخیره", next to the same statements stepped natively in one BEGIN IMMEDIATE
// transaction on the program's own connection (same pragmas, same syncs).
// Minimum CPU times (a commit's wait for the disk is no CPU time, so the figures
// compare the work of both sides); figures only, never a failure on a time.
#include "catalogue/core/catalogue_store.h"
#include "common/connection.h"
#include "common/zverror.h"
#include "customers/core/customer_store.h"
#include "maintenance/core/settingsstore.h"

#include "benchcommon.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

using namespace bench;

namespace {

// Prints one side's figures on a single row: the CPU and wall times kept in the Times, then its
// median. The flush pushes the row out at once, so a long run shows its progress case by case even
// when the output goes to a pipe or a file.
void line(const char *what, const Times &t) {
  std::printf("  %-40s cpu %8.3f ms   wall %8.3f ms (median %8.3f)\n", what, t.cpu, t.wall, t.median());
  std::fflush(stdout);
}

// The synchronous mode of the program's connection: the program's own (syncs on
// every commit) or none, to see the work without the disk's wait.
bool g_synced = true;

// Runs the save and its native twin in turns, `runs` times each (`i` numbers the
// run). Synced, the ratio is of the median wall times, what the user waits for;
// unsynced, of the minimum CPU times, the work of each side.
void compare(const char *name, int runs, const std::function<void(int)> &program,
             const std::function<void(int)> &native) {
  // Both collections start empty here, so each case in each pass has its own figures. An exception
  // from either side is not caught here: it leaves through main's handlers and ends the whole
  // benchmark.
  Times mine, raw;
  for (int i = 0; i < runs; ++i)
    timePair(
        i, mine, [&] { program(i); }, raw, [&] { native(i); });
  // Both passes run the same cases, so the suffix keeps their RATIO lines apart:
  // "settings_save_tax" with syncs and "settings_save_tax_nosync" without.
  const QByteArray label = QByteArray(name) + (g_synced ? "" : "_nosync");
  std::printf("%s\n", label.constData());
  line("program", mine);
  line("native", raw);
  if (g_synced)
    ratio(label.constData(), mine.median(), raw.median());
  else
    ratio(label.constData(), mine, raw);
}

} // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  const QString path = bench::databaseArgument(argc, argv, "bench_saves");
  if (path.isEmpty())
    return 2;
  const int unsyncedRuns = bench::runsFromEnvironment(200);
  // A synced save waits for the disk, so that pass gets a quarter of the runs but at least five:
  // 200 gives 50, while 12 gives 5 rather than 3.
  const int syncedRuns = std::max(5, unsyncedRuns / 4);
  // Declared outside the try block so that the folder, and the copy in it, outlives everything
  // that uses the database. The folder is deleted when main returns.
  QTemporaryDir work;
  const QString copy = QDir(work.path()).filePath(QStringLiteral("copy.db"));
  if (!QFile::copy(path, copy)) {
    std::fprintf(stderr, "bench_saves: cannot copy %s\n", qPrintable(path));
    return 1;
  }
  try {
    TConnectionForm::open(copy);
    RawDb raw(TConnectionForm::nativeHandle());
    std::printf("bench_saves: %s (copy), %d runs synced, %d without syncs\n", qPrintable(path), syncedRuns,
                unsyncedRuns);
    // Synced first (the program's mode), then without syncs; each pass saves new rows.
    for (int pass = 0; pass < 2; ++pass) {
      // This flag is also read by compare(), for the label and the choice of ratio, so it must be
      // set before the pass's first case.
      g_synced = pass == 0;
      if (!g_synced)
        raw.run(QStringLiteral("PRAGMA synchronous = OFF"));
      const int runs = g_synced ? syncedRuns : unsyncedRuns;
      // Only person() adds this to the run number: run 3 is customer 3 in the first pass and
      // customer 100003 in the second. The two ranges stay apart as long as a pass has no more
      // than 100000 runs.
      const int base = pass * 100000; // the unsynced pass saves other customers and goods
      // IMMEDIATE takes the write lock at the start instead of at the first write. Both helpers
      // are called inside the timed lambdas, so opening and committing the transaction count
      // towards the native time.
      auto begin = [&] { raw.run(QStringLiteral("BEGIN IMMEDIATE")); };
      auto commit = [&] { raw.run(QStringLiteral("COMMIT")); };

      // ---- Settings: the particulars (every key updated) and the tax rate.
      SettingsStore::Particulars particulars;
      particulars.fullName = QStringLiteral("فروشگاه نمونه");
      particulars.personGroup = QStringLiteral("2");
      particulars.nationalCode = QStringLiteral("10101010101");
      particulars.sabtNo = QStringLiteral("12345");
      particulars.codeEghtesadi = QStringLiteral("411111111111");
      particulars.mobile = QStringLiteral("09121234567");
      particulars.phone = QStringLiteral("02112345678");
      particulars.address = QStringLiteral("تهران، خیابان آزادی، پلاک ۱۰");
      particulars.codePosti = QStringLiteral("1234567890");
      SettingsStore::SaveParticulars(particulars); // every key has its row from here on
      // A snapshot taken once, before the timed runs change the phone number. The native side
      // therefore has to put in the number of its own run while it walks these rows.
      const auto rows = SettingsStore::ParticularsRows(particulars);
      compare(
          "settings_save_particulars", runs,
          [&](int i) {
            // A new number in every run gives the save a changed value to write: run 7 stores
            // 2100000007. The sum is an int, which leaves room for about 47 million runs.
            particulars.phone = QString::number(2100000000 + i);
            SettingsStore::SaveParticulars(particulars);
          },
          [&](int i) {
            begin();
            // Each row is a pair of setting name and value, bound in the reverse order because the
            // value comes first in the UPDATE. All rows share one transaction, hence one commit
            // for the whole set.
            for (const auto &row : rows)
              raw.run(QStringLiteral("UPDATE Setting SET SettingValue = ? WHERE SettingName = ?"),
                      {row.first == QLatin1String("cPhone") ? QString::number(2100000000 + i) : row.second,
                       row.first});
            commit();
          });
      // The rate cycles through 0 to 19, so consecutive runs store different values: run 19 saves
      // 19 and run 20 saves 0.
      compare(
          "settings_save_tax", runs, [&](int i) { SettingsStore::SaveTax(QString::number(i % 20)); },
          [&](int i) {
            begin();
            raw.run(QStringLiteral("UPDATE Setting SET SettingValue = ? WHERE SettingName = ?"),
                    {QString::number(i % 20), QStringLiteral("TaxValue")});
            commit();
          });

      // ---- Customers: a new customer (national-code check, key, insert) and an edit.
      auto person = [base](int run, const char *side) {
        // Builds the same customer each time it is given the same run and side, which lets the
        // edit case below recreate the record that the insert case stored.
        const int i = base + run;
        Customers::PersonRecord p;
        p.PersonFullName = QStringLiteral("مشتری آزمایشی %1 %2").arg(QLatin1String(side)).arg(i);
        p.Mobile = QStringLiteral("0912%1").arg(i, 7, 10, QLatin1Char('0'));
        // The leading digit separates the sides, so neither finds the other's customer in the
        // national-code check. In the second pass, run 3 gives 7000100003 for the program and
        // 8000100003 for the native side, ten digits each.
        p.NationalCode = QStringLiteral("%1%2").arg(side[0] == 'p' ? 7 : 8).arg(i, 9, 10, QLatin1Char('0'));
        p.Address = QStringLiteral("اصفهان، خیابان چهارباغ");
        p.Sex = true;
        p.RasmiOrNot = false;
        return p;
      };
      // Holds the keys of the program's inserts, indexed by run number. Both sides of the edit
      // case read it, so the insert case must come first and with the same number of runs.
      std::vector<qint64> newIds;
      compare(
          "customer_save_new", runs,
          [&](int i) {
            const auto r = Customers::InsertPerson(person(i, "p"));
            // A refused insert would leave newIds one entry short and shift the later ones against
            // their run numbers, so the benchmark stops here instead.
            if (r.outcome != Customers::InsertResult::Stored)
              throw std::runtime_error("customer not stored");
            newIds.push_back(r.personId);
          },
          [&](int i) {
            const Customers::PersonRecord p = person(i, "n");
            begin();
            raw.run(QStringLiteral("SELECT 1 FROM Person WHERE NationalCode = ? AND NationalCode IS NOT NULL "
                                   "AND TRIM(NationalCode) <> '' LIMIT 1"),
                    {p.NationalCode});
            // The key is worked out inside the INSERT. MAX without GROUP BY yields one row even on
            // an empty table, where IFNULL turns the null into 0 and the first key becomes 1.
            raw.run(QStringLiteral(
                        "INSERT INTO Person (PersonId, PersonGroupId, PersonFullName, Address, Mobile, "
                        "NationalCode, Active, Sex, RasmiOrNot) "
                        "SELECT IFNULL(MAX(PersonId), 0) + 1, 1, ?, ?, ?, ?, 1, 1, 0 FROM Person"),
                    {p.PersonFullName, p.Address, p.Mobile, p.NationalCode});
            commit();
          });
      compare(
          "customer_save_edit", runs,
          [&](int i) {
            Customers::PersonChanges c;
            // The texts are those stored by the insert, national code included, so the comment is
            // the field that changes from the inserted record.
            c.texts = person(i, "p");
            c.texts.Cmnt = QStringLiteral("ویرایش %1").arg(i);
            if (Customers::UpdatePerson(newIds.at(i), c) != Customers::UpdateOutcome::Stored)
              throw std::runtime_error("customer not updated");
          },
          [&](int i) {
            // Uses the "p" record although this is the native side, because it edits the row the
            // program inserted. The "n" record would carry the national code of another stored
            // customer.
            const Customers::PersonRecord p = person(i, "p");
            begin();
            raw.run(QStringLiteral("SELECT IFNULL(PersonGroupId, 0) FROM Person WHERE PersonId = ?"),
                    {newIds.at(i)});
            // The row's own key is excluded, since the customer already holds this national code
            // and would otherwise be found as its own duplicate.
            raw.run(QStringLiteral("SELECT 1 FROM Person WHERE NationalCode = ? AND PersonId <> ? "
                                   "AND TRIM(NationalCode) <> '' LIMIT 1"),
                    {p.NationalCode, newIds.at(i)});
            raw.run(QStringLiteral(
                        "UPDATE Person SET PersonFullName = ?, Address = ?, Mobile = ?, NationalCode = ?, "
                        "Cmnt = ? WHERE PersonId = ?"),
                    {p.PersonFullName, p.Address, p.Mobile, p.NationalCode,
                     QStringLiteral("ویرایش %1").arg(i), newIds.at(i)});
            commit();
          });

      // ---- Catalogue: a goods group, goods, an option (new and edited).
      const qint64 group =
          TLib::ScalarQuery(QStringLiteral("SELECT MIN(KalaGroupId) FROM KalaGroup")).toLongLong();
      compare(
          "goods_group_save_new", runs,
          [&](int i) { Catalogue::InsertGroup(QStringLiteral("گروه %1").arg(i)); },
          [&](int i) {
            begin();
            raw.run(QStringLiteral("INSERT INTO KalaGroup (KalaGroupId, KalaGroupName) "
                                   "SELECT IFNULL(MAX(KalaGroupId), 0) + 1, ? FROM KalaGroup"),
                    {QStringLiteral("گروه خام %1").arg(i)});
            commit();
          });
      // Keys of the goods the program inserted, by run number. The options of both sides are
      // attached to these goods, so this case has to run before the option cases.
      std::vector<qint64> kalas;
      compare(
          "goods_save_new", runs,
          [&](int i) { kalas.push_back(Catalogue::InsertKala(group, QStringLiteral("کالا %1").arg(i))); },
          [&](int i) {
            begin();
            raw.run(QStringLiteral("INSERT INTO Kala (KalaId, KalaGroupId, KalaName) "
                                   "SELECT IFNULL(MAX(KalaId), 0) + 1, ?, ? FROM Kala"),
                    {group, QStringLiteral("کالای خام %1").arg(i)});
            commit();
          });
      // Captures kalas by reference and reads it when called, so it can be used only after
      // goods_save_new has filled the entry for that run. A missing entry makes at() throw, which
      // ends the benchmark through main's handler.
      auto option = [&](int i) {
        Catalogue::KalaOptionRecord o;
        o.KalaOptionName = QStringLiteral("مدل %1").arg(i);
        o.KalaId = kalas.at(i);
        o.KalaOptionCode = QStringLiteral("C-%1").arg(i);
        o.Price = 1250000 + i;
        o.Number = 40;
        o.KalaOrKhadamat = true;
        o.VahedId = Catalogue::DefaultVahedId;
        o.Active = true;
        return o;
      };
      // The order of these eleven columns is a contract with optionValues() and with the
      // placeholders of both statements below. Adding or moving a column means changing all of
      // them together.
      const QString optionColumns =
          QStringLiteral("KalaOptionName, KalaId, KalaOptionCode, Price, Details, Number, BarCode, TaxCode, "
                         "KalaOrKhadamat, VahedId, Active");
      auto optionValues = [](const Catalogue::KalaOptionRecord &o) {
        // KalaId, Number and VahedId are dereferenced without a check, which relies on option()
        // having set them. The empty QVariants take the places of Details, BarCode and TaxCode,
        // and the two literal 1s those of KalaOrKhadamat and Active.
        return QVariantList{
            o.KalaOptionName, *o.KalaId, o.KalaOptionCode, o.Price, QVariant(), *o.Number, QVariant(),
            QVariant(),       1,         *o.VahedId,       1};
      };
      // Keys of the options the program inserted; the edit case updates these same rows from both
      // sides.
      std::vector<qint64> options;
      compare(
          "option_save_new", runs, [&](int i) { options.push_back(Catalogue::InsertOption(option(i))); },
          [&](int i) {
            begin();
            raw.run(QStringLiteral("INSERT INTO KalaOption (KalaOptionId, %1) "
                                   "SELECT IFNULL(MAX(KalaOptionId), 0) + 1, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ? "
                                   "FROM KalaOption")
                        .arg(optionColumns),
                    optionValues(option(i)));
            commit();
          });
      compare(
          "option_save_edit", runs,
          [&](int i) {
            Catalogue::KalaOptionRecord o = option(i);
            o.KalaOptionId = options.at(i);
            // The two sides edit the same row but add different amounts, so neither writes a price
            // the other has just stored. For run 4 the inserted 1250004 becomes 1251004 here and
            // 1252004 on the native side.
            o.Price += 1000;
            Catalogue::UpdateOption(o);
          },
          [&](int i) {
            Catalogue::KalaOptionRecord o = option(i);
            o.Price += 2000;
            begin();
            raw.run(
                QStringLiteral("UPDATE KalaOption SET KalaOptionName = ?, KalaId = ?, KalaOptionCode = ?, "
                               "Price = ?, Details = ?, Number = ?, BarCode = ?, TaxCode = ?, "
                               "KalaOrKhadamat = ?, VahedId = ?, Active = ? WHERE KalaOptionId = ?"),
                optionValues(o) + QVariantList{options.at(i)});
            // The option's key is appended last in the values above because the WHERE placeholder
            // follows the eleven column placeholders.
            commit();
          });
    }
  } catch (const ZvError &e) {
    std::fprintf(stderr, "bench_saves: %s\n", qPrintable(e.message()));
    return 1;
  } catch (const std::exception &e) {
    std::fprintf(stderr, "bench_saves: %s\n", e.what());
    return 1;
  }
  // Comes after the try block, where raw has already been destroyed, and before the temporary
  // folder is removed, so the database is closed by the time its file is deleted.
  TConnectionForm::destroy();
  return 0;
}
