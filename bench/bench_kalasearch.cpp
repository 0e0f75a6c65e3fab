// bench_kalasearch DB
//
// The goods search and the catalogue list on a large database (made by
// bench_generate; 10,000 goods options):
//  1. the search statement of every keystroke through the program's code
//     (Catalogue::SearchStatement read into the grid's rows) next to the same
//     statement stepped through the native SQLite library;
//  2. the search window itself: one typed character, the re-query and a
//     synchronous repaint of the list;
//  3. the catalogue list: opening it, clicking through the groups and through
//     the goods of a group.
// Times are milliseconds (median and minimum of several runs). It prints
// figures only and never fails on a time. The database is only read.
#include "catalogue/core/catalogue_store.h"
#include "catalogue/kalalistform.h"
#include "common/connection.h"
#include "common/records.h"
#include "common/zverror.h"
#include "controls/zvgrid.h"
#include "invoices/kalasearchform.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableView>

#include <sqlite3.h>

#include "benchstats.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {


double msSince(const QElapsedTimer &clock) {
  return double(clock.nsecsElapsed()) / 1e6;
}

Stats timeRuns(int runs, const std::function<void()> &work) {
  std::vector<double> samples;
  for (int i = 0; i < runs; ++i) {
    QElapsedTimer clock;
    clock.start();
    work();
    samples.push_back(msSince(clock));
  }
  return stats(samples);
}

// The same statement through the native library: prepare, bind, step every
// row and read every column, as the program's reading does.
class RawDb {
public:
  explicit RawDb(const QString &path) {
    if (sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
      throw ZvError(ZvErrorClass::Database, QString::fromUtf8(sqlite3_errmsg(m_db)));
  }
  ~RawDb() { sqlite3_close(m_db); }

  int run(const Catalogue::Statement &statement) {
    sqlite3_stmt *stmt = nullptr;
    const QByteArray sql = statement.sql.toUtf8();
    if (sqlite3_prepare_v2(m_db, sql.constData(), int(sql.size()), &stmt, nullptr) != SQLITE_OK)
      throw ZvError(ZvErrorClass::Database, QString::fromUtf8(sqlite3_errmsg(m_db)));
    std::vector<QByteArray> texts;
    for (int i = 0; i < statement.params.size(); ++i) {
      texts.push_back(statement.params[i].toString().toUtf8());
      sqlite3_bind_text(stmt, i + 1, texts.back().constData(), int(texts.back().size()), SQLITE_STATIC);
    }
    int rows = 0;
    const int columns = sqlite3_column_count(stmt);
    volatile std::size_t sink = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      ++rows;
      for (int c = 0; c < columns; ++c) {
        if (sqlite3_column_type(stmt, c) == SQLITE_TEXT)
          sink = sink + std::size_t(sqlite3_column_bytes(stmt, c));
        else
          sink = sink + std::size_t(sqlite3_column_int64(stmt, c));
      }
    }
    sqlite3_finalize(stmt);
    return rows;
  }

private:
  sqlite3 *m_db = nullptr;
};

void typeOne(QWidget *target, QChar c) {
  QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
  QApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
  QApplication::sendEvent(target, &release);
}

void print(const char *what, const Stats &s, int rows = -1) {
  if (rows >= 0)
    std::printf("  %-44s median %8.2f ms   min %8.2f ms   (%d rows)\n", what, s.median, s.min, rows);
  else
    std::printf("  %-44s median %8.2f ms   min %8.2f ms\n", what, s.median, s.min);
}

} // namespace

int main(int argc, char **argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  if (argc < 2 || !QFileInfo(QString::fromLocal8Bit(argv[1])).isFile()) {
    std::fprintf(stderr, "usage: bench_kalasearch DB (a database made by bench_generate)\n");
    return 2;
  }
  const QString path = QString::fromLocal8Bit(argv[1]);
  try {
    TConnectionForm::open(path);
    RawDb raw(path);
    const int options = TLib::ScalarQuery(QStringLiteral("SELECT COUNT(*) FROM KalaOption")).toInt();
    std::printf("bench_kalasearch: %s\n  %d goods options, %d goods, %d groups\n\n", qPrintable(path),
                options, TLib::ScalarQuery(QStringLiteral("SELECT COUNT(*) FROM Kala")).toInt(),
                TLib::ScalarQuery(QStringLiteral("SELECT COUNT(*) FROM KalaGroup")).toInt());

    // What a user types: a goods name taken from the data, one letter more each time.
    const QString name =
        TLib::ScalarQuery(QStringLiteral("SELECT KalaName FROM Kala WHERE KalaId = "
                                         "(SELECT KalaId FROM Kala ORDER BY KalaId LIMIT 1 OFFSET 777)"))
            .toString();
    const QString typed = name.left(std::min<qsizetype>(name.size(), 8));
    std::printf("1. Search statement per keystroke (typing \"%s\"), program vs native SQLite\n",
                qPrintable(typed));
    ZvGrid grid;
    const int runs = 15;
    std::vector<QString> texts{QString()};
    for (int i = 1; i <= typed.size(); ++i)
      texts.push_back(typed.left(i));
    std::vector<double> programAll, rawAll;
    for (const QString &text : texts) {
      const Catalogue::Statement statement =
          text.isEmpty() ? Catalogue::SearchStatement() : Catalogue::SearchStatement(text);
      int rows = 0;
      const Stats program = timeRuns(runs, [&] {
        grid.open(statement.sql, statement.params);
        rows = grid.recordCount();
      });
      const Stats qtsql = timeRuns(runs, [&] {
        QSqlQuery query = TLib::PrepareAndRun(statement.sql, statement.params);
        const int columns = query.record().count();
        volatile int sink = 0;
        while (query.next())
          for (int c = 0; c < columns; ++c)
            sink = sink + int(query.value(c).isNull());
      });
      int rawRows = 0;
      const Stats native = timeRuns(runs, [&] { rawRows = raw.run(statement); });
      if (rawRows != rows)
        std::printf("  !! row counts differ: program %d, native %d\n", rows, rawRows);
      programAll.push_back(program.median);
      rawAll.push_back(native.median);
      const QByteArray label =
          text.isEmpty() ? QByteArray("(opening list, all options)") : ("\"" + text.toUtf8() + "\"");
      std::printf("  %-30s program %7.2f ms (min %6.2f)   QtSql only %7.2f ms (min %6.2f)   native %7.2f ms "
                  "(min %6.2f)   %5d rows\n",
                  label.constData(), program.median, program.min, qtsql.median, qtsql.min, native.median,
                  native.min, rows);
    }

    // For comparison: the list reading every option column instead of the six it uses.
    {
      Catalogue::Statement wide = Catalogue::SearchStatement(typed.left(1));
      wide.sql.replace(QRegularExpression(QStringLiteral("^SELECT .*? FROM")),
                       QStringLiteral("SELECT KalaOption.*, KalaGroup.KalaGroupName, Kala.KalaName FROM"));
      int rows = 0;
      const Stats program = timeRuns(runs, [&] {
        grid.open(wide.sql, wide.params);
        rows = grid.recordCount();
      });
      const Stats native = timeRuns(runs, [&] { raw.run(wide); });
      std::printf("  %-30s program %7.2f ms (min %6.2f)   native %7.2f ms (min %6.2f)   %5d rows\n",
                  ("\"" + typed.left(1).toUtf8() + "\", every option column").constData(), program.median, program.min,
                  native.median, native.min, rows);
    }

    std::printf("\n2. Search window: one typed character -> re-query -> repaint\n");
    {
      auto *form = new TKalaSearchForm;
      form->resize(1000, 700);
      form->show();
      QApplication::processEvents();
      QLineEdit *box = form->searchEdit();
      QWidget *viewport = form->grid()->view()->viewport();
      std::vector<double> perKey, searchPart, paintPart, firstKey;
      for (int round = 0; round < 7; ++round) {
        box->clear();
        QApplication::processEvents();
        for (QChar c : typed) {
          QElapsedTimer clock;
          clock.start();
          typeOne(box, c);
          const double searched = msSince(clock);
          viewport->repaint();
          const double total = msSince(clock);
          (box->text().size() == 1 ? firstKey : perKey).push_back(total);
          searchPart.push_back(searched);
          paintPart.push_back(total - searched);
        }
      }
      print("first letter (most options match)", stats(firstKey));
      print("each further letter", stats(perKey));
      print("  of which the search (query + rows)", stats(searchPart));
      print("  of which the repaint", stats(paintPart));
      QElapsedTimer clock;
      clock.start();
      box->clear(); // back to every option with goods
      viewport->repaint();
      print("emptying the box (every option)", stats({msSince(clock)}), form->grid()->rowCount());
      delete form;
    }

    std::printf("\n3. Catalogue list\n");
    {
      TKalaListForm *form = nullptr;
      const Stats opening = timeRuns(5, [&] {
        delete form;
        form = new TKalaListForm;
        form->resize(1400, 700);
        form->show();
        form->repaint();
      });
      print("opening (three grids read and painted)", opening);
      ZvGrid *groups = form->groupGrid();
      std::vector<double> groupClicks;
      for (int row = 0; row < groups->rowCount(); ++row) {
        groups->setCurrentRow(row);
        QElapsedTimer clock;
        clock.start();
        form->groupClick();
        form->repaint();
        groupClicks.push_back(msSince(clock));
      }
      print("group click (its goods and their options)", stats(groupClicks), groups->rowCount());
      ZvGrid *kalas = form->kalaGrid();
      std::vector<double> kalaClicks;
      for (int row = 0; row < kalas->rowCount(); ++row) {
        kalas->setCurrentRow(row);
        QElapsedTimer clock;
        clock.start();
        form->kalaClick();
        form->repaint();
        kalaClicks.push_back(msSince(clock));
      }
      print("goods click (its options)", stats(kalaClicks), kalas->rowCount());
      delete form;
    }
    TConnectionForm::destroy();
  } catch (const ZvError &error) {
    std::fprintf(stderr, "bench_kalasearch: %s\n", qPrintable(error.message()));
    return 1;
  }
  return 0;
}
