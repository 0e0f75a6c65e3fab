// Reading a server snapshot (Pelarin.sql) statement by statement, and the
// forms a snapshot of ours may hold. Our own pg_dump call writes a fixed set of
// statements for the shop's schema: settings of the session, the schema, its
// functions, aggregates and tables (with defaults and checks), then the rows,
// then keys, indexes and triggers. A snapshot holding anything else (another
// schema, a role's or the database's settings, a DO block, a grant, a client
// command…) is not a backup of this program and nothing of it is run.
#pragma once

#include <QByteArray>
#include <QString>

class QIODevice;

namespace ServerDump {

// One piece of a snapshot, in the order of the text.
struct Piece {
  enum class Kind { End, Statement, Copy, Refused };
  Kind kind = Kind::End;
  QByteArray text; // the statement as the server is to get it (one statement, no ';')
  // The first piece that puts rows in: before it only definitions may come
  // (functions, tables, defaults, checks); from it on only rows, keys, indexes
  // and triggers, so no definition can change once rows go in.
  bool firstRows = false;
  QString refusal; // Refused: why, with the statement's start
  QString shown;   // Refused: the statement's start, for the user
};

class Reader {
public:
  explicit Reader(QIODevice &in);
  // The next piece. After a Copy, its rows are read with nextRow before the
  // next piece. A Refused piece ends the reading.
  Piece next();
  // One row of the current COPY as written (with its line end); false at the
  // rows' end marker (ended true) or at the end of the text (ended false).
  bool nextRow(QByteArray *row, bool *ended);

private:
  QIODevice &m_in;
  QByteArray m_line; // what is left of the current line
  qsizetype m_at = 0;
  bool m_rows = false;      // a COPY's rows have begun
  bool m_rowsPhase = false; // the first COPY was read
};

// Reads the whole snapshot: empty when every statement is one of ours, else
// the reason (English, with the statement's start); shown gets that start.
QString FirstRefused(const QString &dumpFile, QString *shown = nullptr);

} // namespace ServerDump
