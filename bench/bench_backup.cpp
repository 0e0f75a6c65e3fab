// bench_backup DB [RUNS]
//
// Times the backup and the restore of a large database (made by bench_generate)
// against SQLite's backup API alone, on a copy of DB in a temporary program
// folder. Prints, per step, the median and the minimum of RUNS runs (3 by
// default): wall time and processor time of the process in milliseconds, and
// one line per measured path:
//   RATIO <name> <program_ms> <raw_ms> <ratio>
// with the minimum processor time (all threads), raw being the backup API
// copying the same database; and the archive's size against the file's
// (RATIO backup_archive_MiB). Prints figures only; it never fails on a time.
#include "common/clock.h"
#include "common/connection.h"
#include "common/snapshot.h"
#include "maintenance/core/backup.h"
#include "maintenance/core/restore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "benchstats.h"

#include <cstdio>
#include <sys/resource.h>
#include <functional>
#include <vector>

namespace {

double milliseconds(const QElapsedTimer &timer) {
  return double(timer.nsecsElapsed()) / 1e6;
}

// Processor time of the whole process (all threads), ms: on a shared machine
// the wall time grows with the load, this much less.
double cpuMilliseconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto ms = [](const timeval &t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

struct Timing {
  Stats wall;
  Stats cpu;
};

// Runs the step the given number of times; false from the step stops the program.
Timing timed(const char *label, int runs, const std::function<bool()> &step) {
  std::vector<double> samples, cpu;
  for (int i = 0; i < runs; ++i) {
    QElapsedTimer timer;
    const double cpuBefore = cpuMilliseconds();
    timer.start();
    if (!step()) {
      std::fprintf(stderr, "%s failed\n", label);
      std::exit(1);
    }
    samples.push_back(milliseconds(timer));
    cpu.push_back(cpuMilliseconds() - cpuBefore);
  }
  const Timing t{stats(samples), stats(cpu)};
  std::printf("  %-34s runs %d  wall median %8.0f ms  min %8.0f ms  processor min %8.0f ms\n", label, runs,
              t.wall.median, t.wall.min, t.cpu.min);
  std::fflush(stdout);
  return t;
}

// Minimum processor time of the whole process: the backup uses two threads.
void ratio(const char *name, const Timing &program, const Timing &raw) {
  std::printf("RATIO %s %.3f %.3f %.2f\n", name, program.cpu.min, raw.cpu.min, program.cpu.min / raw.cpu.min);
}

} // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() < 2 || !QFileInfo(args.at(1)).isFile()) {
    std::fprintf(stderr, "usage: bench_backup DB [RUNS]\n");
    return 2;
  }
  const int runs = args.size() > 2 ? qMax(1, args.at(2).toInt()) : 3;
  // Beside the database: the same disk as a shop's program folder.
  QTemporaryDir program(QFileInfo(args.at(1)).absolutePath() + QStringLiteral("/bench_backup-XXXXXX"));
  QDir(program.path()).mkpath(QStringLiteral("DB"));
  const QString database = TConnectionForm::defaultDatabasePath(program.path());
  if (!QFile::copy(args.at(1), database)) {
    std::fprintf(stderr, "cannot copy %s\n", qPrintable(args.at(1)));
    return 1;
  }
  const qint64 size = QFileInfo(database).size();
  std::printf("database %s: %.1f MB\n", qPrintable(args.at(1)), double(size) / 1e6);

  // Each backup lands in its own second.
  qint64 tick = 0;
  Clock::setSource([&tick] { return QDateTime(QDate(2024, 4, 30), QTime(9, 0, 0)).addSecs(tick++); });

  const QString copy = QDir(program.path()).filePath(QStringLiteral("raw.db"));
  const Timing raw = timed("backup API alone", runs, [&] {
    QString error;
    Snapshot::Options options;
    options.checkIntegrity = false;
    options.durable = false;
    const bool ok = Snapshot::Take(database, copy, &error, options);
    QFile::remove(copy);
    return ok;
  });
  timed("file copy (for comparison)", runs, [&] {
    const bool ok = QFile::copy(database, copy);
    QFile::remove(copy);
    return ok;
  });
  timed("integrity_check alone", runs, [&] {
    QString error;
    return Snapshot::CheckIntegrity(database, &error);
  });

  // The program's backup: snapshot, integrity check beside Deflate level 1, fsync, rename.
  QString archive;
  const Timing backup = timed("backup (window, exit, admin)", runs, [&] {
    if (!archive.isEmpty())
      QFile::remove(archive);
    const Backup::Result result = Backup::MakeDatabaseBackup(program.path());
    archive = result.archivePath;
    return result.ok();
  });
  const qint64 archiveSize = QFileInfo(archive).size();
  std::printf("  archive %.1f MB = %.1f %% of the database\n", double(archiveSize) / 1e6,
              100.0 * double(archiveSize) / double(size));

  // The restore as pelarin-admin runs it: inspect, extract, check, safety backup, replace.
  const Timing restore = timed("restore (all steps)", runs, [&] {
    const Restore::Result result = Restore::Run(archive, program.path());
    if (!result.ok())
      std::fprintf(stderr, "%s\n", qPrintable(result.text));
    // The safety archives are not what is measured; they go.
    for (const QString &name :
         QDir(Backup::backupFolder(program.path())).entryList({QStringLiteral("*_BeforeRestore.zip")}))
      QFile::remove(QDir(Backup::backupFolder(program.path())).filePath(name));
    return result.ok();
  });
  const Timing check = timed("restore: extract and check only", runs, [&] {
    Restore::Candidate candidate;
    QTemporaryDir work(QDir(program.path()).filePath(QStringLiteral("work-XXXXXX")));
    return Restore::Inspect(archive, &candidate).ok() && Restore::Extract(&candidate, work.path()).ok();
  });

  ratio("backup", backup, raw);
  ratio("restore", restore, raw);
  ratio("restore_check", check, raw);
  // The archive against the database file, in MiB.
  std::printf("RATIO backup_archive_MiB %.3f %.3f %.3f\n", double(archiveSize) / 1048576.0, double(size) / 1048576.0,
              double(archiveSize) / double(size));
  return 0;
}
