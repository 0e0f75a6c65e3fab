// What the benchmark programs share: the thread's CPU clock, a timer that keeps
// the minimum of wall and CPU time over runs, a window's wait for its first
// paint, the statement a grid ran (captured from it), the native SQLite
// reference (the same statement prepared once, every value of every row read
// once), the process memory and the RATIO lines bench/run_all.sh collects.
#pragma once

#include "benchstats.h"
#include "common/persianorder.h"
#include "controls/zvgrid.h"

#include <QApplication>
#include <QByteArray>
#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <QFile>
#include <QFileInfo>
#include <QtGlobal>
#include <QString>
#include <QStringList>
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

// Counts the paint events of a window: of the window itself or any widget in it.
class PaintWatch : public QObject {
public:
  explicit PaintWatch(QWidget *window) : m_window(window) { qApp->installEventFilter(this); }
  ~PaintWatch() override { qApp->removeEventFilter(this); }
  int paints() const { return m_paints; }
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (event->type() == QEvent::Paint && watched->isWidgetType() &&
        static_cast<QWidget *>(watched)->window() == m_window)
      ++m_paints;
    return false;
  }

private:
  QWidget *m_window;
  int m_paints = 0;
};

// Runs the event loop until `done` holds, waiting for events rather than
// spinning, so that the thread's CPU time holds the work only; gives up after
// five seconds.
inline void loopUntil(const std::function<bool()> &done) {
  QElapsedTimer waited;
  waited.start();
  QTimer wake; // wakes the wait below even when nothing else is due
  wake.start(50);
  while (!done() && waited.elapsed() < 5000)
    QApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// Runs the event loop until `watch` has seen a paint beyond `before`: what the
// user waits for ends with that frame (one pass of the loop paints all of it).
inline void untilPainted(const PaintWatch &watch, int before = 0) {
  loopUntil([&] { return watch.paints() > before; });
}

// The work, then the event loop until the window's next frame is painted.
inline void untilRepainted(QWidget *window, const std::function<void()> &work) {
  PaintWatch watch(window);
  work();
  untilPainted(watch);
}

// The work (a key typed, say), then the event loop until the grid has loaded
// its rows (after a pause, maybe) and the window has painted a frame since.
inline void untilLoadedAndPainted(QWidget *window, ZvGrid *grid, const std::function<void()> &work) {
  PaintWatch watch(window);
  int paintsAtLoad = -1;
  const QMetaObject::Connection loaded =
      QObject::connect(grid, &ZvGrid::dataLoaded, [&] { paintsAtLoad = watch.paints(); });
  work();
  loopUntil([&] { return paintsAtLoad >= 0 && watch.paints() > paintsAtLoad; });
  QObject::disconnect(loaded);
}

// Shows a window made by `make` and returns once its first frame is painted.
template <class Window> Window *openUntilPainted(const std::function<Window *()> &make, int width, int height) {
  Window *window = make();
  window->resize(width, height);
  PaintWatch watch(window);
  window->show();
  untilPainted(watch);
  return window;
}

// The statement a grid of the program last ran and its values, taken from the
// grid after the window ran it.
struct Captured {
  QString sql;
  QVariantList params;
};
inline Captured captured(const ZvGrid *grid) {
  if (grid->lastSql().isEmpty())
    throw std::runtime_error("the grid ran no statement to capture");
  return {grid->lastSql(), grid->lastParams()};
}

// Every read the program runs on a handle while the trace lives, captured as
// SQLite runs it (sqlite3_expanded_sql: the program's text with its values).
class StatementTrace {
public:
  explicit StatementTrace(sqlite3 *handle) : m_db(handle) {
    sqlite3_trace_v2(m_db, SQLITE_TRACE_STMT, &StatementTrace::traced, this);
  }
  ~StatementTrace() { sqlite3_trace_v2(m_db, 0, nullptr, nullptr); }
  StatementTrace(const StatementTrace &) = delete;
  StatementTrace &operator=(const StatementTrace &) = delete;
  const QStringList &reads() const { return m_reads; }

private:
  static int traced(unsigned, void *self, void *statement, void *) {
    char *text = sqlite3_expanded_sql(static_cast<sqlite3_stmt *>(statement));
    const QString sql = QString::fromUtf8(text).trimmed();
    sqlite3_free(text);
    if (sql.startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive) ||
        sql.startsWith(QLatin1String("WITH"), Qt::CaseInsensitive))
      static_cast<StatementTrace *>(self)->m_reads << sql;
    return 0;
  }
  sqlite3 *m_db;
  QStringList m_reads;
};

// The reference: the same statement through the native library on the
// program's own SQLite handle (so both share its options and page cache), or
// on a read-only connection of its own. Each statement is prepared once; a run
// binds the values, steps every row and reads every value once (texts and
// blobs touched, not copied).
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
      // Each value read once through its sqlite3_value, as the grid reads it.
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

  long run(const Captured &statement) { return run(statement.sql, statement.params); }
  // Every statement of a trace, one after the other.
  long runAll(const QStringList &reads) {
    long rows = 0;
    for (const QString &sql : reads)
      rows += run(sql);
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
