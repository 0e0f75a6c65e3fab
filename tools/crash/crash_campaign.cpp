// crash_campaign: power cuts and kill -9 during invoice saves, backups and restores.
//
//   crash_campaign FOLDER [POWERCUTS [KILLS [SEED]]]   (defaults 300, 500, 1)
//
// Builds a shop database in FOLDER/DB, then again and again starts a worker on it:
// the invoice worker (this program with "drive"), pelarin-admin backup or
// pelarin-admin restore. A power cut run loads powercut_shim.so, which cuts at a
// random file system call (see README.md); a kill run sends SIGKILL after a random
// time. After each run the folder is checked:
//   - DB/Pelarin.db is there and passes integrity_check and foreign_key_check;
//   - every header agrees with its lines, none is without lines, and stock is the
//     starting stock moved by the stored invoices;
//   - every save, delete and payment the worker reported done is in the database
//     (only the one operation under way at the cut may be there or not);
//   - after a restore the database is wholly the old one or wholly the archive's,
//     and wholly the archive's when pelarin-admin reported success;
//   - every archive in BackUp/ passes pelarin-admin verify, and a reported backup exists.
// Prints one line per failure and the totals; exits 1 when anything failed.
#include "common/connection.h"
#include "common/records.h"
#include "common/zverror.h"
#include "core/invoice_fixture.h"
#include "core/testdb.h"
#include "invoices/core/invoice_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <random>

using namespace Invoices;

namespace {

// ---- the invoice worker ----------------------------------------------------------

// One stored invoice as the checks compare it: totals, line count, paid.
QString invoiceState(qint64 id) {
  QSqlQuery q = TLib::PrepareAndRun(QStringLiteral("SELECT TotalPrice, RowNumber, IFNULL(Pay, 0) FROM Factor "
                                                   "WHERE FactorId = ?"),
                                    {id});
  if (!q.next())
    return QStringLiteral("absent");
  return QStringLiteral("%1/%2/%3").arg(q.value(0).toLongLong()).arg(q.value(1).toInt()).arg(q.value(2).toInt());
}

void say(const QString &line) {
  std::printf("%s\n", qPrintable(line));
  std::fflush(stdout); // said = acknowledged: the cut may come right after
}

int drive(const QString &database, int operations, quint64 seed) {
  std::mt19937_64 random(seed);
  auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  TConnectionForm::open(database);
  // The negative control: without syncs a cut must be seen to do damage.
  if (qEnvironmentVariableIsSet("CRASH_NEGATIVE_CONTROL"))
    QSqlQuery(SQLConn()).exec(QStringLiteral("PRAGMA synchronous = OFF"));
  QVector<qint64> options, invoices;
  for (QSqlQuery q = TLib::PrepareAndRun(QStringLiteral("SELECT KalaOptionId FROM KalaOption")); q.next();)
    options << q.value(0).toLongLong();
  for (QSqlQuery q = TLib::PrepareAndRun(QStringLiteral("SELECT FactorId FROM Factor")); q.next();)
    invoices << q.value(0).toLongLong();
  auto addLine = [&](Invoice &inv) {
    LineEntry e;
    e.kalaOptionName = QStringLiteral("کالا");
    e.kalaOptionId = options.at(pick(0, int(options.size()) - 1));
    e.details = QStringLiteral("شرح");
    e.quantity = QString::number(pick(1, 4));
    e.price = QString::number(pick(1000, 900000));
    e.discountUnit = pick(0, 1) ? DiscountUnit::Percent : DiscountUnit::Rial;
    e.discount = QString::number(pick(0, 30));
    const LineResult r = EnterLine(inv, e);
    if (!r.ok && std::getenv("CRASH_VERBOSE"))
      std::fprintf(stderr, "line refused: %s\n", qPrintable(r.message));
  };
  // Lines the stock refuses are skipped, as the user would.
  auto addLines = [&](Invoice &inv, int count) {
    for (int tries = 0; (count > 0 || inv.lines.isEmpty()) && tries < 100; --count, ++tries)
      addLine(inv);
  };
  for (int i = 0; i < operations; ++i) {
    const int dice = invoices.isEmpty() ? 0 : pick(0, 99);
    if (dice < 35) {
      say(QStringLiteral("begin create"));
      Invoice inv = NewInvoice(pick(1, 3), InvoiceFixture::UnofficialPerson);
      addLines(inv, pick(1, 30));
      if (inv.lines.isEmpty() || !SaveInvoice(inv).saved)
        continue;
      invoices << inv.header.FactorId;
      say(QStringLiteral("done %1 %2").arg(inv.header.FactorId).arg(invoiceState(inv.header.FactorId)));
      continue;
    }
    const qint64 id = invoices.at(pick(0, int(invoices.size()) - 1));
    say(QStringLiteral("begin %1").arg(id));
    if (dice < 75) {
      std::optional<Invoice> inv = LoadInvoice(id);
      if (!inv)
        continue;
      for (int n = pick(1, 8); n > 0; --n) {
        if (pick(0, 2) == 0 && inv->lines.size() > 1)
          RemoveLine(*inv, pick(0, int(inv->lines.size()) - 1));
        else
          addLine(*inv);
      }
      if (!SaveInvoice(*inv).saved)
        continue;
    } else if (dice < 85) {
      if (!DeleteInvoice(id))
        continue;
      invoices.removeAll(id);
    } else if (!SetPaid(id, pick(0, 1))) {
      continue;
    }
    say(QStringLiteral("done %1 %2").arg(id).arg(invoiceState(id)));
  }
  TConnectionForm::destroy();
  return 0;
}

// ---- the checks -------------------------------------------------------------------

using States = QMap<qint64, QString>; // invoice id -> invoiceState()

QStringList rows(const QString &sql) {
  QStringList result;
  for (QSqlQuery q = TLib::PrepareAndRun(sql); q.next();) {
    QStringList cells;
    for (int i = 0; i < q.record().count(); ++i)
      cells << q.value(i).toString();
    result << cells.join(QLatin1Char(' '));
  }
  return result;
}

States storedStates() {
  States states;
  for (QSqlQuery q = TLib::PrepareAndRun(QStringLiteral("SELECT FactorId FROM Factor")); q.next();)
    states.insert(q.value(0).toLongLong(), QString());
  for (auto it = states.begin(); it != states.end(); ++it)
    it.value() = invoiceState(it.key());
  return states;
}

class Campaign {
public:
  Campaign(const QString &folder, quint64 seed) : m_folder(folder), m_random(seed) {}

  bool prepare() {
    QDir(m_folder).removeRecursively();
    QDir().mkpath(m_folder + QStringLiteral("/DB"));
    if (!QFile::copy(emptyDatabasePath(), database()))
      return false;
    TConnectionForm::open(database());
    InvoiceFixture::fillShop();
    InvoiceFixture::fillManyOptions(150);
    m_startStock = InvoiceFixture::stockSnapshot();
    TConnectionForm::close();
    // Some invoices and a first archive, so that restores have something to do.
    run(Kind::Invoices, Mode::Plain, 40);
    m_expected = checkedStates();
    run(Kind::Backup, Mode::Plain, 0);
    return m_failures.isEmpty() && !archives().isEmpty();
  }

  enum class Kind { Invoices, Backup, Restore };
  enum class Mode { Plain, PowerCut, Kill };

  // One run of a worker with a cut or a kill; true when it was cut or killed.
  bool round(Kind kind, Mode mode) {
    const bool hit = run(kind, mode, 25);
    ++m_runs[int(mode)];
    if (hit)
      ++m_hits[int(mode)][int(kind)];
    return hit;
  }

  void report() const {
    const char *kinds[] = {"invoice saves", "backups", "restores"};
    for (int m = 1; m <= 2; ++m) {
      std::printf("%s: %d runs, %d %s (", m == 1 ? "power cuts" : "kills", m_runs[m],
                  m_hits[m][0] + m_hits[m][1] + m_hits[m][2], m == 1 ? "cut" : "killed");
      for (int k = 0; k < 3; ++k)
        std::printf("%s%d during %s", k ? ", " : "", m_hits[m][k], kinds[k]);
      std::printf(")\n");
    }
    std::printf("acknowledged operations checked: %d; restores seen done: %d, seen undone: %d; "
                "archives verified: %d; temporary files left by cut runs: %d\n",
                m_acked, m_restoresDone, m_restoresUndone, m_verified, m_leftovers);
    std::printf("failures: %d\n", int(m_failures.size()));
    for (const QString &f : m_failures)
      std::printf("  %s\n", qPrintable(f));
  }

  bool failed() const { return !m_failures.isEmpty(); }
  int hits(Mode mode) const { return m_hits[int(mode)][0] + m_hits[int(mode)][1] + m_hits[int(mode)][2]; }

private:
  QString database() const { return m_folder + QStringLiteral("/DB/Pelarin.db"); }
  QString backupFolder() const { return m_folder + QStringLiteral("/BackUp"); }
  QString tool(const QString &name) const {
    return QDir(QCoreApplication::applicationDirPath()).filePath(name);
  }
  QString admin() const { return QDir(QStringLiteral(PELARIN_PROGRAM_DIR)).filePath(QStringLiteral("pelarin-admin")); }

  QStringList archives() const {
    return QDir(backupFolder()).entryList({QStringLiteral("*.zip")}, QDir::Files, QDir::Name);
  }

  void fail(const QString &text) {
    m_failures << QStringLiteral("run %1: %2").arg(m_runNumber).arg(text);
    std::printf("FAIL run %d: %s\n", m_runNumber, qPrintable(text));
    std::fflush(stdout);
  }

  int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }

  QProcess *start(Kind kind, const QStringList &extraEnv, int operations, QString *archive) {
    auto *p = new QProcess;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString &e : extraEnv)
      env.insert(e.section(QLatin1Char('='), 0, 0), e.section(QLatin1Char('='), 1));
    p->setProcessEnvironment(env);
    if (kind == Kind::Invoices) {
      p->start(QCoreApplication::applicationFilePath(),
               {QStringLiteral("drive"), database(), QString::number(operations), QString::number(pick(1, 1 << 30))});
    } else if (kind == Kind::Backup) {
      p->start(admin(), {QStringLiteral("--folder"), m_folder, QStringLiteral("backup")});
    } else {
      const QStringList all = archives();
      *archive = backupFolder() + QLatin1Char('/') + all.at(pick(0, int(all.size()) - 1));
      p->start(admin(),
               {QStringLiteral("--folder"), m_folder, QStringLiteral("restore"), *archive});
    }
    p->waitForStarted();
    return p;
  }

  // Calls on the watched folder in an uncut run of this kind, learnt again every
  // tenth time (the database and the archives grow, and with them the calls).
  long callCount(Kind kind, int operations) {
    long &known = m_calls[int(kind)];
    if (known == 0 || ++m_sinceCount[int(kind)] % 10 == 0) {
      const QString countFile = m_folder + QStringLiteral(".count");
      QString archive;
      QProcess *p = start(kind, {QStringLiteral("LD_PRELOAD=") + tool(QStringLiteral("powercut_shim.so")),
                                 QStringLiteral("CRASH_DIR=") + m_folder, QStringLiteral("CRASH_AT=0"),
                                 QStringLiteral("CRASH_COUNT_FILE=") + countFile},
                          operations, &archive);
      p->waitForFinished(-1);
      afterRun(kind, *p, false, archive);
      delete p;
      QFile f(countFile);
      known = f.open(QIODevice::ReadOnly) ? f.readAll().trimmed().toLong() : 1;
      if (m_sinceCount[int(kind)] == 0)
        std::printf("an uncut %s run makes %ld file system calls\n",
                    kind == Kind::Invoices ? "invoice" : kind == Kind::Backup ? "backup" : "restore", known);
    }
    return std::max(known, 1L);
  }

  // Run time of an unkilled run of this kind in ms (learnt once).
  int runTime(Kind kind, int operations) {
    int &known = m_times[int(kind)];
    if (known == 0) {
      QElapsedTimer t;
      t.start();
      QString archive;
      QProcess *p = start(kind, {}, operations, &archive);
      p->waitForFinished(-1);
      known = std::max<int>(20, int(t.elapsed()));
      afterRun(kind, *p, false, archive);
      delete p;
    }
    return known;
  }

  bool run(Kind kind, Mode mode, int operations) {
    ++m_runNumber;
    QStringList env;
    if (mode == Mode::PowerCut) {
      const long calls = callCount(kind, operations);
      env << QStringLiteral("LD_PRELOAD=") + tool(QStringLiteral("powercut_shim.so"))
          << QStringLiteral("CRASH_DIR=") + m_folder
          << QStringLiteral("CRASH_AT=%1").arg(std::uniform_int_distribution<long>(1, calls)(m_random))
          << QStringLiteral("CRASH_SEED=%1").arg(pick(1, 1 << 30));
    }
    const int killAfter = mode == Mode::Kill ? pick(0, runTime(kind, operations)) : 0;
    QString archive;
    QProcess *p = start(kind, env, operations, &archive);
    bool hit = false;
    if (mode == Mode::Kill) {
      if (!p->waitForFinished(killAfter)) {
        p->kill(); // SIGKILL
        hit = true;
      }
    }
    p->waitForFinished(-1);
    if (mode == Mode::PowerCut)
      hit = p->exitStatus() == QProcess::NormalExit && p->exitCode() == 99;
    afterRun(kind, *p, hit, archive);
    delete p;
    return hit;
  }

  // ---- after each run ----

  States checkedStates() {
    States states;
    if (!QFileInfo::exists(database())) {
      fail(QStringLiteral("the database file is missing"));
      return states;
    }
    try {
      TConnectionForm::open(database()); // a hot journal is rolled back here
      const QStringList integrity = rows(QStringLiteral("PRAGMA integrity_check"));
      if (integrity != QStringList{QStringLiteral("ok")})
        fail(QStringLiteral("integrity_check: ") + integrity.join(QLatin1String("; ")));
      const QStringList keys = rows(QStringLiteral("PRAGMA foreign_key_check"));
      if (!keys.isEmpty())
        fail(QStringLiteral("foreign_key_check: ") + keys.join(QLatin1String("; ")));
      const QStringList bare = rows(QStringLiteral(
          "SELECT FactorId FROM Factor f WHERE NOT EXISTS (SELECT 1 FROM FactorDetails d WHERE d.FactorId = f.FactorId)"));
      if (!bare.isEmpty())
        fail(QStringLiteral("headers without lines: ") + bare.join(QLatin1Char(' ')));
      const QStringList problems = InvoiceFixture::consistencyProblems(m_startStock);
      if (!problems.isEmpty())
        fail(QStringLiteral("invoices: ") + problems.mid(0, 5).join(QLatin1String("; ")));
      states = storedStates();
      TConnectionForm::close();
    } catch (const ZvError &e) {
      fail(QStringLiteral("database: ") + e.message());
      TConnectionForm::close();
    }
    return states;
  }

  // The acknowledged invoice operations of an invoice run against the stored states.
  void checkInvoices(const QByteArray &output, const States &after) {
    States expected = m_expected;
    QString underWay; // "create", an id, or empty
    for (const QByteArray &raw : output.split('\n')) {
      const QStringList w = QString::fromUtf8(raw).split(QLatin1Char(' '));
      if (w.value(0) == QLatin1String("begin")) {
        underWay = w.value(1);
      } else if (w.value(0) == QLatin1String("done") && w.size() == 3) {
        expected.insert(w.at(1).toLongLong(), w.at(2));
        ++m_acked;
        underWay.clear();
      }
    }
    expected.remove(0);
    bool newSeen = false;
    for (qint64 id : QSet<qint64>(expected.keyBegin(), expected.keyEnd()) + QSet<qint64>(after.keyBegin(), after.keyEnd())) {
      const QString want = expected.value(id, QStringLiteral("absent"));
      const QString got = after.value(id, QStringLiteral("absent"));
      if (want == got || underWay == QString::number(id))
        continue;
      if (underWay == QLatin1String("create") && want == QLatin1String("absent") && !newSeen) {
        newSeen = true; // the invoice being created at the cut
        continue;
      }
      fail(QStringLiteral("invoice %1: acknowledged %2, stored %3").arg(id).arg(want, got));
    }
  }

  bool verifyArchive(const QString &name) {
    QProcess p;
    p.start(admin(), {QStringLiteral("verify"), backupFolder() + QLatin1Char('/') + name});
    p.waitForFinished(-1);
    ++m_verified;
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
  }

  void afterRun(Kind kind, QProcess &p, bool hit, const QString &restored) {
    const QByteArray out = p.readAllStandardOutput();
    const QByteArray err = p.readAllStandardError();
    if (!hit && (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0))
      fail(QStringLiteral("uncut run failed (%1, exit code %2, %3): %4")
               .arg(p.exitStatus() == QProcess::NormalExit ? QStringLiteral("exited") : QStringLiteral("crashed"))
               .arg(p.exitCode())
               .arg(p.errorString(), QString::fromUtf8(out + err).trimmed()));
    const States before = m_expected;
    const States after = checkedStates();
    if (kind == Kind::Invoices) {
      checkInvoices(out, after);
    } else if (kind == Kind::Restore) {
      const States wanted = m_archiveStates.value(QFileInfo(restored).fileName());
      const bool acknowledged = out.startsWith("restore: restored");
      if (after == wanted && (acknowledged || after != before))
        ++m_restoresDone;
      else if (after == before && !acknowledged)
        ++m_restoresUndone;
      else if (after != wanted || after != before)
        fail(QStringLiteral("restore %1: the database is neither the old one nor the archive's%2")
                 .arg(restored, acknowledged ? QStringLiteral(" (reported done)") : QString()));
    } else if (after != before) {
      fail(QStringLiteral("a backup changed the invoices"));
    }
    m_expected = after;

    // Archives: new or changed ones must verify; a reported backup must exist.
    const QStringList now = archives();
    for (const QString &name : now) {
      const QFileInfo info(backupFolder() + QLatin1Char('/') + name);
      const QString stamp = QStringLiteral("%1 %2").arg(info.size()).arg(info.lastModified().toMSecsSinceEpoch());
      if (m_archiveStamps.value(name) == stamp)
        continue;
      if (!verifyArchive(name)) {
        fail(QStringLiteral("archive %1 does not verify").arg(name));
        QFile::remove(info.filePath()); // reported once
        continue;
      }
      m_archiveStamps.insert(name, stamp);
      // A new backup holds the invoices as they were before this run; the copy a
      // restore keeps of the replaced database likewise. Names go by the second, so
      // a backup within the same second as the last one replaces its archive.
      m_archiveStates.insert(name, before);
    }
    if (kind == Kind::Backup && out.startsWith("backup: ")) {
      const QString reported = QFileInfo(QString::fromUtf8(out.mid(8)).trimmed()).fileName();
      if (!now.contains(reported))
        fail(QStringLiteral("reported backup %1 is missing").arg(reported));
    }
    // Anything else the run left (working folders, temporary names) is counted and cleared.
    for (const QFileInfo &f : QDir(m_folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
      if (f.fileName() == QLatin1String("DB") || f.fileName() == QLatin1String("BackUp") || f.fileName().endsWith(QLatin1String(".count")))
        continue;
      ++m_leftovers;
    }
    for (const QFileInfo &f : QDir(m_folder + QStringLiteral("/DB")).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
      // A lock left by a killed run stays: the next run must see it is stale.
      if (f.fileName() != QLatin1String("Pelarin.db") && f.fileName() != QLatin1String("Pelarin.lock"))
        ++m_leftovers, f.isDir() ? QDir(f.filePath()).removeRecursively() : QFile::remove(f.filePath());
    // A few archives are enough to restore from; the oldest go.
    QStringList kept = archives();
    while (kept.size() > 6) {
      const QString oldest = kept.takeFirst();
      QFile::remove(backupFolder() + QLatin1Char('/') + oldest);
      m_archiveStates.remove(oldest);
      m_archiveStamps.remove(oldest);
    }
    for (const QFileInfo &f : QDir(backupFolder()).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
      if (f.suffix() != QLatin1String("zip"))
        ++m_leftovers, f.isDir() ? QDir(f.filePath()).removeRecursively() : QFile::remove(f.filePath());
  }

  QString m_folder;
  std::mt19937_64 m_random;
  QHash<qint64, qint64> m_startStock;
  States m_expected;
  QMap<QString, States> m_archiveStates;
  QMap<QString, QString> m_archiveStamps;
  QStringList m_failures;
  long m_calls[3] = {0, 0, 0};
  int m_sinceCount[3] = {0, 0, 0};
  int m_times[3] = {0, 0, 0};
  int m_runs[3] = {0, 0, 0};
  int m_hits[3][3] = {{0}};
  int m_runNumber = 0, m_acked = 0, m_restoresDone = 0, m_restoresUndone = 0, m_verified = 0, m_leftovers = 0;
};

} // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  std::setvbuf(stdout, nullptr, _IOLBF, 0); // progress shows while it runs
  const QStringList args = app.arguments();
  try {
    if (args.value(1) == QLatin1String("drive") && args.size() == 5)
      return drive(args.at(2), args.at(3).toInt(), args.at(4).toULongLong());
    if (args.size() < 2 || args.value(1) == QLatin1String("drive")) {
      std::fprintf(stderr, "usage: crash_campaign FOLDER [POWERCUTS [KILLS [SEED]]]\n");
      return 2;
    }
    const int cuts = args.size() > 2 ? args.at(2).toInt() : 300;
    const int kills = args.size() > 3 ? args.at(3).toInt() : 500;
    Campaign campaign(QFileInfo(args.at(1)).absoluteFilePath(), args.size() > 4 ? args.at(4).toULongLong() : 1);
    if (!campaign.prepare()) {
      campaign.report();
      return 1;
    }
    // Invoice saves most often; backups and restores in turn.
    const Campaign::Kind order[] = {Campaign::Kind::Invoices, Campaign::Kind::Backup, Campaign::Kind::Invoices,
                                    Campaign::Kind::Restore};
    for (int i = 0; campaign.hits(Campaign::Mode::PowerCut) < cuts; ++i)
      campaign.round(order[i % 4], Campaign::Mode::PowerCut);
    for (int i = 0; campaign.hits(Campaign::Mode::Kill) < kills; ++i)
      campaign.round(order[i % 4], Campaign::Mode::Kill);
    campaign.report();
    return campaign.failed() ? 1 : 0;
  } catch (const ZvError &e) {
    std::fprintf(stderr, "crash_campaign: %s\n", qPrintable(e.message()));
    return 2;
  }
}
