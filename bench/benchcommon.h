// What the benchmark programs share: the thread's CPU clock, a timer that keeps
// the minimum of wall and CPU time over runs, the native SQLite reference (the
// same statement prepared once, every column of every row read), the process
// memory and the RATIO lines bench/run_all.sh collects.
#pragma once

#include "benchstats.h"
#include "common/persianorder.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QtGlobal>
#include <QString>
#include <QVariant>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <limits>
#include <stdexcept>
#include <vector>

namespace bench {

// Window benchmarks need no display: offscreen unless a platform is asked for.
inline void offscreenByDefault() {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
}

// The database named by argv[1]; empty after printing the usage line when it is
// not a file.
inline QString databaseArgument(int argc, char **argv, const char *program) {
  if (argc < 2 || !QFileInfo(QString::fromLocal8Bit(argv[1])).isFile()) {
    std::fprintf(stderr, "usage: %s DB (a database made by bench_generate)\n", program);
    return QString();
  }
  return QString::fromLocal8Bit(argv[1]);
}

// BENCH_RUNS when set to a positive number, else the program's own count.
inline int runsFromEnvironment(int fallback) {
  const int asked = qEnvironmentVariableIntValue("BENCH_RUNS");
  return asked > 0 ? asked : fallback;
}

// CPU time of the calling thread (user and system): unlike the wall clock it
// does not grow while other programs hold the two shared processors.
inline double cpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

struct Times {
  double wall = std::numeric_limits<double>::max();
  double cpu = std::numeric_limits<double>::max();
  std::vector<double> wallSamples;
  void add(double w, double c) {
    wall = std::min(wall, w);
    cpu = std::min(cpu, c);
    wallSamples.push_back(w);
  }
  double median() const { return stats(wallSamples).median; }
};

// Runs the work once and adds its times to `times`.
inline void timeOnce(Times &times, const std::function<void()> &work) {
  QElapsedTimer wall;
  wall.start();
  const double cpu = cpuMs();
  work();
  times.add(double(wall.nsecsElapsed()) / 1e6, cpuMs() - cpu);
}

// One run of the program's work and one of the reference, in turns first, so
// that neither always finds the pages the other has just read.
inline void timePair(int run, Times &program, const std::function<void()> &programWork, Times &reference,
                     const std::function<void()> &referenceWork) {
  if (run % 2 == 0) {
    timeOnce(program, programWork);
    timeOnce(reference, referenceWork);
  } else {
    timeOnce(reference, referenceWork);
    timeOnce(program, programWork);
  }
}

inline Times timeRuns(int runs, const std::function<void()> &work) {
  Times t;
  for (int i = 0; i < runs; ++i)
    timeOnce(t, work);
  return t;
}

// One line for run_all.sh: the program's and the reference's minimum CPU times.
inline void ratio(const char *name, double program, double reference) {
  std::printf("RATIO %s %.3f %.3f %.2f\n", name, program, reference, reference > 0 ? program / reference : 0.0);
  std::fflush(stdout);
}
inline void ratio(const char *name, const Times &program, const Times &reference) {
  ratio(name, program.cpu, reference.cpu);
}

// A KiB figure of /proc/self/status ("VmRSS:", "VmHWM:"), -1 when missing (Linux).
inline long statusKiB(const QByteArray &field) {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly))
    return -1;
  for (const QByteArray &line : status.readAll().split('\n'))
    if (line.startsWith(field))
      return line.mid(field.size()).trimmed().split(' ').value(0).toLong();
  return -1;
}
// Resident memory of the process in KiB, and its peak so far.
inline long rssKiB() { return statusKiB("VmRSS:"); }
inline long peakRssKiB() { return statusKiB("VmHWM:"); }

// The reference: the same statement through the native library on the
// program's own SQLite handle (so both share its options and page cache), or
// on a read-only connection of its own. Each statement is prepared once; a run
// binds the values, steps every row and reads every column (texts and blobs
// touched, not copied).
class RawDb {
public:
  explicit RawDb(sqlite3 *handle) : m_db(handle) {
    if (!m_db)
      throw std::runtime_error("no database handle");
  }
  explicit RawDb(const QString &path) : m_own(true) {
    if (sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
      throw std::runtime_error(sqlite3_errmsg(m_db));
    PersianOrder::registerCollation(m_db); // the program's statements sort Persian text with it
  }
  ~RawDb() {
    for (auto &s : m_statements)
      sqlite3_finalize(s.second);
    if (m_own)
      sqlite3_close(m_db);
  }
  RawDb(const RawDb &) = delete;
  RawDb &operator=(const RawDb &) = delete;

  // Rows read; *dataBytes (when given) gets the bytes of the values: eight per
  // number, the UTF-8 bytes of each text, the bytes of each blob.
  long run(const QString &sql, const QVariantList &params = {}, double *dataBytes = nullptr) {
    sqlite3_stmt *stmt = statement(sql);
    for (int i = 0; i < params.size(); ++i) {
      const QVariant &v = params[i];
      const int id = v.metaType().id();
      if (v.isNull())
        sqlite3_bind_null(stmt, i + 1);
      else if (id == QMetaType::Int || id == QMetaType::LongLong || id == QMetaType::Bool || id == QMetaType::UInt)
        sqlite3_bind_int64(stmt, i + 1, v.toLongLong());
      else if (id == QMetaType::Double)
        sqlite3_bind_double(stmt, i + 1, v.toDouble());
      else {
        const QByteArray text = v.toString().toUtf8();
        sqlite3_bind_text(stmt, i + 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
      }
    }
    const int columns = sqlite3_column_count(stmt);
    long rows = 0;
    double bytes = 0;
    std::size_t sink = 0;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
      ++rows;
      // Each value looked up once, through its sqlite3_value, as the program's reader does.
      for (int c = 0; c < columns; ++c) {
        sqlite3_value *value = sqlite3_column_value(stmt, c);
        switch (sqlite3_value_type(value)) {
        case SQLITE_INTEGER: sink += std::size_t(sqlite3_value_int64(value)); bytes += 8; break;
        case SQLITE_FLOAT: sink += std::size_t(sqlite3_value_double(value)); bytes += 8; break;
        case SQLITE_TEXT: {
          const unsigned char *t = sqlite3_value_text(value);
          const int n = sqlite3_value_bytes(value);
          sink += n ? t[0] + t[n - 1] : 0;
          bytes += n;
          break;
        }
        case SQLITE_BLOB: {
          const auto *b = static_cast<const unsigned char *>(sqlite3_value_blob(value));
          const int n = sqlite3_value_bytes(value);
          sink += n ? b[0] : 0;
          bytes += n;
          break;
        }
        default: break;
        }
      }
    }
    if (rc != SQLITE_DONE)
      throw std::runtime_error(sqlite3_errmsg(m_db));
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    m_sink += sink;
    if (dataBytes)
      *dataBytes = bytes;
    return rows;
  }

  sqlite3 *handle() const { return m_db; }

private:
  sqlite3_stmt *statement(const QString &sql) {
    for (auto &s : m_statements)
      if (s.first == sql)
        return s.second;
    sqlite3_stmt *stmt = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(m_db, text.constData(), int(text.size()), &stmt, nullptr) != SQLITE_OK)
      throw std::runtime_error(sqlite3_errmsg(m_db));
    m_statements.emplace_back(sql, stmt);
    return stmt;
  }

  sqlite3 *m_db = nullptr;
  bool m_own = false;
  std::vector<std::pair<QString, sqlite3_stmt *>> m_statements;
  std::size_t m_sink = 0;
};

} // namespace bench
