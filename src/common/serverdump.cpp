/*
 * Splits a plain SQL dump into its statements and COPY rows while streaming it, and lets through
 * only statements whose whole form is on a fixed list. The reader goes through the text character
 * by character and builds a reduced skeleton of each statement beside its full text; when the
 * closing semicolon comes, the skeleton is matched against the forms allowed in the current phase.
 * Definitions come first, and the first COPY switches the reader to the rows phase for good. After
 * a COPY piece the caller takes the rows one by one until they end, then asks for the next piece.
 * The last function walks a whole file this way and reports the first thing refused.
 */
#include "common/serverdump.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>

namespace ServerDump {

namespace {

// Bytes from 0x80 up are parts of UTF-8 letters and count as name characters. The cast matters
// because char may be signed, and such bytes would then compare as negative.
bool identChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
         (static_cast<unsigned char>(c) >= 0x80);
}

// The tag of a dollar quote starting at text[at] ("$$", "$_$", "$body$"), or
// an empty array when there is none there.
QByteArray dollarTag(const QByteArray &text, qsizetype at) {
  // A '$' right after a name character belongs to that name, as in a$b, and opens no quote.
  if (text.at(at) != '$' || (at > 0 && identChar(text.at(at - 1))))
    return {};
  qsizetype end = at + 1;
  // identChar accepts '$' as well, so the loop has to stop at it explicitly. For "$body$" at 0,
  // end stops at 5 and the tag is the 6 bytes from 0; for "$$" it stops at once and the tag is 2
  // bytes.
  while (end < text.size() && identChar(text.at(end)) && text.at(end) != '$')
    ++end;
  if (end >= text.size() || text.at(end) != '$')
    return {};
  if (end > at + 1 && text.at(at + 1) >= '0' && text.at(at + 1) <= '9')
    return {}; // $1 is a parameter, not a quote
  return text.mid(at, end - at + 1);
}

// The statement with the texts inside quotes left out, quoted names written
// plain, letters in lower case and blanks collapsed: what its form is read from.
class Skeleton {
public:
  // A run of blanks is only remembered here and written as one space before the next character. So
  // the skeleton never starts or ends with a blank, which the anchored forms rely on.
  void add(char c) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      m_blank = !m_text.isEmpty();
      return;
    }
    if (m_blank)
      m_text += ' ';
    m_blank = false;
    m_text += (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
  }
  void addQuotedName(char c) {
    // Anything but a name's own letters becomes '_': a dot stays a dot, so a
    // quoted "public.x" is read as naming a schema (refused, never missed).
    add(identChar(c) || c == '.' ? c : '_');
  }
  // An escaped text's E prefix is part of its quote.
  void dropPrefix() {
    // The e was added before the quote was seen. Without this, is E'a' would read as is e'' and
    // miss the form that ends in is ''.
    if (m_text.endsWith('e'))
      m_text.chop(1);
  }
  QString text() const { return QString::fromUtf8(m_text); }

private:
  QByteArray m_text;
  bool m_blank = false;
};

// Lower case is enough because the skeleton is already lowered, quoted names included. A name with
// a letter outside ASCII does not match and its statement is refused.
const QString kId = QStringLiteral("[a-z_][a-z0-9_$]*");
const QString kOurs = QStringLiteral("pelarin\\.") + kId;

// Anchored at both ends, so nothing may stand before or after the form. Alternatives in a pattern
// must be inside parentheses: a bare "|" would split the anchors between its two sides.
QRegularExpression form(const QString &pattern) {
  return QRegularExpression(QLatin1Char('^') + pattern + QLatin1Char('$'),
                            QRegularExpression::DotMatchesEverythingOption);
}

// Settings our dumps write at their start; the values are plain words or a quoted text.
const QSet<QString> kSessionSettings = {QStringLiteral("statement_timeout"),
                                        QStringLiteral("lock_timeout"),
                                        QStringLiteral("idle_in_transaction_session_timeout"),
                                        QStringLiteral("transaction_timeout"),
                                        QStringLiteral("client_encoding"),
                                        QStringLiteral("standard_conforming_strings"),
                                        QStringLiteral("check_function_bodies"),
                                        QStringLiteral("xmloption"),
                                        QStringLiteral("client_min_messages"),
                                        QStringLiteral("row_security"),
                                        QStringLiteral("default_tablespace"),
                                        QStringLiteral("default_table_access_method")};

// Rows starts with the first COPY; the reader never goes back to Definitions.
enum class Phase { Definitions, Rows };

// Empty when the statement is one of the forms our dumps hold in that phase.
QString refusedForm(const QString &skeleton, const QString &plain, bool rowsPhase, bool *rowsBegin) {
  *rowsBegin = false;
  const Phase phase = rowsPhase ? Phase::Rows : Phase::Definitions;
  // Quoted values are already emptied in the skeleton: SET client_encoding = 'UTF8' arrives as set
  // client_encoding = '', hence the '' alternative.
  static const QRegularExpression setting =
      form(QStringLiteral("set (%1) (?:=|to) (''|[a-z0-9_.-]+)").arg(kId));
  // This form and setval are matched against the plain text, because the skeleton would hide the
  // quoted arguments that decide whether the call is allowed. They are therefore case-sensitive.
  static const QRegularExpression searchPath =
      form(QStringLiteral("SELECT pg_catalog\\.set_config\\('search_path', '', false\\)"));
  static const QRegularExpression setval = form(
      QStringLiteral("SELECT pg_catalog\\.setval\\('pelarin\\.[a-z_][a-z0-9_]*', [0-9]+, (true|false)\\)"));
  static const QRegularExpression copy =
      form(QStringLiteral("copy %1 \\([a-z0-9_$, ]*\\) from stdin").arg(kOurs));
  // Definitions: tables are still empty, nothing of them runs yet.
  static const QList<QRegularExpression> definitions = {
      form(QStringLiteral("create schema pelarin")),
      form(QStringLiteral("create function %1 ?\\(.*").arg(kOurs)),
      form(QStringLiteral("create aggregate %1 ?\\(.*").arg(kOurs)),
      form(QStringLiteral("create table %1 ?\\(.*").arg(kOurs)),
      form(QStringLiteral("create sequence %1( .*)?").arg(kOurs)),
      form(QStringLiteral("alter table only %1 alter column %2 set default .*").arg(kOurs, kId)),
      form(QStringLiteral(
               "alter table only %1 add constraint %2 (primary key|unique|foreign key|check) ?\\(.*")
               .arg(kOurs, kId)),
  };
  // Either phase: what only uses the definitions already checked.
  static const QList<QRegularExpression> either = {
      form(QStringLiteral("alter sequence %1 owned by %1\\.%2").arg(kOurs, kId)),
      form(QStringLiteral("alter table only %1 add constraint %2 (primary key|unique|foreign key) ?\\(.*")
               .arg(kOurs, kId)),
      form(QStringLiteral("create (unique )?index %2 on (only )?%1 using (btree|gin|gist|hash|brin) \\(.*")
               .arg(kOurs, kId)),
      form(
          QStringLiteral("create trigger %2 (before|after) .* on %1 .*execute (function|procedure) %1 ?\\(.*")
              .arg(kOurs, kId)),
      form(QStringLiteral(
          "comment on (table|column|function|aggregate|index|trigger|sequence|constraint|schema) .* is ''")),
  };

  if (const QRegularExpressionMatch m = setting.match(skeleton); m.hasMatch()) {
    if (!kSessionSettings.contains(m.captured(1)))
      return QStringLiteral("a setting of its own");
    // The reader takes a backslash in an ordinary quote as a plain character, which holds only
    // while this setting is on. A quoted 'on' reads as '' and is refused too.
    if (m.captured(1) == QLatin1String("standard_conforming_strings") && m.captured(2) != QLatin1String("on"))
      return QStringLiteral("another reading of quoted texts");
    return {};
  }
  if (searchPath.match(plain).hasMatch())
    return {};
  // A SELECT runs whatever it calls, so the search_path call above and setval are the only ones
  // accepted.
  if (skeleton.startsWith(QLatin1String("select "))) {
    if (setval.match(plain).hasMatch())
      return {};
    return QStringLiteral("a query of its own");
  }
  // Later COPY statements are accepted as well, but only the one met in the definitions phase
  // reports that the rows begin.
  if (copy.match(skeleton).hasMatch()) {
    *rowsBegin = phase == Phase::Definitions;
    return {};
  }

  bool known = false;
  for (const QRegularExpression &f : either)
    known = known || f.match(skeleton).hasMatch();
  bool definition = false;
  for (const QRegularExpression &f : definitions)
    definition = definition || f.match(skeleton).hasMatch();
  if (!known && !definition)
    return QStringLiteral("a statement of its own");
  // Keys and unique constraints are on both lists and pass in either phase; tables, functions,
  // defaults and check constraints are on the first list only and must come before the first COPY.
  if (!known && phase == Phase::Rows)
    return QStringLiteral("a definition after the rows");

  // Every name with a schema names ours (the server's own functions and types
  // aside); the trigram index's operator class is the one thing taken from public.
  static const QRegularExpression qualified(QStringLiteral("(?<![a-z0-9_$.])(%1) ?\\. ?(%1)").arg(kId));
  const bool trigger = skeleton.startsWith(QLatin1String("create trigger "));
  const bool index = skeleton.contains(QLatin1String(" index "));
  for (auto it = qualified.globalMatch(skeleton); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    const QString schema = m.captured(1);
    if (schema == QLatin1String("pelarin") || schema == QLatin1String("pg_catalog"))
      continue;
    // In a trigger's WHEN condition new.x and old.x are the row's columns, not objects in a
    // schema.
    if (trigger && (schema == QLatin1String("new") || schema == QLatin1String("old")))
      continue;
    if (index && schema == QLatin1String("public") &&
        (m.captured(2) == QLatin1String("gin_trgm_ops") || m.captured(2) == QLatin1String("gist_trgm_ops")))
      continue;
    return QStringLiteral("a name in schema %1").arg(schema);
  }
  return {};
}

} // namespace

Reader::Reader(QIODevice &in) : m_in(in) {}

// Each statement is collected three times: text goes out in the piece, plain serves the forms that
// need quoted contents, and the skeleton serves the rest. The position in the line is kept between
// calls, so several statements may share a line.
Piece Reader::next() {
  enum class Mode { Plain, Quote, EscapedQuote, Name, Dollar, Comment };
  Mode mode = Mode::Plain;
  QByteArray tag;
  int commentDepth = 0;
  QByteArray text;
  QByteArray plain; // without comments, for the forms that are read with their texts
  Skeleton skeleton;
  Piece piece;
  auto refuse = [&](const QString &why, const QByteArray &statement) {
    piece.kind = Piece::Kind::Refused;
    piece.shown = QString::fromUtf8(statement.simplified().left(80));
    piece.refusal = QStringLiteral("The server snapshot holds %1, not part of a backup of this program: %2")
                        .arg(why, piece.shown);
    return piece;
  };
  // Left unread, the rows would be parsed as SQL. A file that stops inside them simply gives End
  // here, so a caller who must know that the rows are complete has to read them with nextRow.
  if (m_rows) { // rows of a COPY not read by the caller
    QByteArray row;
    bool ended = false;
    while (nextRow(&row, &ended)) {
    }
  }
  for (;;) {
    if (m_at >= m_line.size()) {
      if (m_in.atEnd()) {
        // Blanks and comments after the last semicolon leave the skeleton empty and are a normal
        // end; anything else is a statement cut off.
        if (!text.trimmed().isEmpty() && !skeleton.text().isEmpty())
          return refuse(QStringLiteral("a statement without its end"), text);
        return piece; // End
      }
      m_line = m_in.readLine();
      m_at = 0;
      // A client command stands on a line of its own between statements. Our
      // dumps hold only the guard lines around them; no other is run.
      if (mode == Mode::Plain && skeleton.text().isEmpty() && m_line.startsWith('\\')) {
        if (m_line.startsWith("\\restrict ") || m_line.startsWith("\\unrestrict ")) {
          m_at = m_line.size();
          text.clear();
          plain.clear();
          continue;
        }
        return refuse(QStringLiteral("a client command"), m_line);
      }
    }
    const char c = m_line.at(m_at);
    const char after = m_at + 1 < m_line.size() ? m_line.at(m_at + 1) : '\0';
    switch (mode) {
    case Mode::Plain:
      // The newline put in place of the comment keeps the words on both sides apart.
      if (c == '-' && after == '-') { // to the line's end
        text += '\n';
        plain += '\n';
        skeleton.add('\n');
        m_at = m_line.size();
        continue;
      }
      if (c == '/' && after == '*') {
        mode = Mode::Comment;
        // PostgreSQL lets block comments nest, so the depth is counted and only the outermost end
        // returns to Plain.
        commentDepth = 1;
        m_at += 2;
        continue;
      }
      // Only a semicolon in Plain mode ends a statement; those in quoted texts, quoted names and
      // dollar-quoted bodies never get here.
      if (c == ';') {
        ++m_at;
        if (skeleton.text().isEmpty()) {
          text.clear();
          plain.clear();
          continue;
        }
        piece.text = text.trimmed();
        bool rowsBegin = false;
        const QString why =
            refusedForm(skeleton.text(), QString::fromUtf8(plain.simplified()), m_rowsPhase, &rowsBegin);
        if (!why.isEmpty())
          return refuse(why, plain);
        piece.kind =
            skeleton.text().startsWith(QLatin1String("copy ")) ? Piece::Kind::Copy : Piece::Kind::Statement;
        if (rowsBegin) {
          // Tells the caller, once per dump, that the definitions are complete and no row has been
          // read yet.
          piece.firstRows = true;
          m_rowsPhase = true;
        }
        if (piece.kind == Piece::Kind::Copy) {
          // nextRow reads straight from the device, so the current line has to count as used up
          // before it is called.
          m_rows = true;
          m_at = m_line.size(); // the rows start on the next line
        }
        return piece;
      }
      text += c;
      plain += c;
      if (c == '\'') {
        // The quote is already appended, so the character before it is at size - 2. E'x' after a
        // blank is an escaped text, while the e of date'x' follows a t and belongs to a longer
        // word.
        const bool escapes = text.size() >= 2 &&
                             (text.at(text.size() - 2) == 'e' || text.at(text.size() - 2) == 'E') &&
                             (text.size() < 3 || !identChar(text.at(text.size() - 3)));
        mode = escapes ? Mode::EscapedQuote : Mode::Quote;
        if (escapes)
          skeleton.dropPrefix();
        skeleton.add('\'');
      } else if (c == '"') {
        mode = Mode::Name;
      } else if (!(tag = dollarTag(m_line, m_at)).isEmpty()) {
        // The first '$' was appended above, so only the rest of the tag is added. The skeleton
        // gets one '$' here and one at the end, and the body between them stays out of it.
        text += tag.mid(1);
        plain += tag.mid(1);
        m_at += tag.size();
        mode = Mode::Dollar;
        skeleton.add('$');
        continue;
      } else {
        skeleton.add(c);
      }
      ++m_at;
      continue;
    case Mode::Quote:
    case Mode::EscapedQuote:
      text += c;
      plain += c;
      ++m_at;
      // The character after a backslash is taken together with it, so \' does not end the text.
      if (mode == Mode::EscapedQuote && c == '\\' && m_at < m_line.size()) {
        text += m_line.at(m_at);
        plain += m_line.at(m_at);
        ++m_at;
      } else if (c == '\'') {
        // A doubled quote stands for one quote inside the text; both are consumed and the mode
        // stays.
        if (after == '\'') {
          text += after;
          plain += after;
          ++m_at;
        } else {
          mode = Mode::Plain;
          skeleton.add('\'');
        }
      }
      continue;
    case Mode::Name:
      text += c;
      plain += c;
      ++m_at;
      if (c == '"') {
        if (after == '"') {
          text += after;
          plain += after;
          ++m_at;
          skeleton.addQuotedName('"');
        } else {
          mode = Mode::Plain;
        }
      } else {
        skeleton.addQuotedName(c);
      }
      continue;
    case Mode::Dollar:
      // Only the same full tag closes the body, so a $$ inside $body$ … $body$ is ordinary text.
      if (c == '$' && m_line.mid(m_at, tag.size()) == tag) {
        text += tag;
        plain += tag;
        m_at += tag.size();
        mode = Mode::Plain;
        skeleton.add('$');
        continue;
      }
      text += c;
      plain += c;
      ++m_at;
      continue;
    case Mode::Comment:
      if (c == '*' && after == '/') {
        m_at += 2;
        if (--commentDepth == 0) {
          mode = Mode::Plain;
          text += ' ';
          skeleton.add(' ');
        }
        continue;
      }
      if (c == '/' && after == '*') {
        ++commentDepth;
        m_at += 2;
        continue;
      }
      ++m_at;
      continue;
    }
  }
}

// Hands out one raw line, its line end included. False with ended set means the closing \. was
// read; false without it means the file stopped first or no COPY is open. A further call after the
// end clears ended again, so the caller must stop at the first false.
bool Reader::nextRow(QByteArray *row, bool *ended) {
  *ended = false;
  if (!m_rows || m_in.atEnd()) {
    m_rows = false;
    return false;
  }
  *row = m_in.readLine();
  // The second form is the marker as the file's last line, without a newline. COPY's text format
  // doubles a backslash in data, so a row cannot look like the marker.
  if (*row == "\\.\n" || *row == "\\.") {
    m_rows = false;
    *ended = true;
    return false;
  }
  return true;
}

// An empty result means the whole file was read and each statement accepted. shown is set only for
// a refused statement or client command, not when the file cannot be opened or stops inside its
// rows.
QString FirstRefused(const QString &dumpFile, QString *shown) {
  QFile file(dumpFile);
  if (!file.open(QIODevice::ReadOnly))
    return QStringLiteral("Cannot read %1").arg(dumpFile);
  Reader reader(file);
  for (;;) {
    const Piece piece = reader.next();
    switch (piece.kind) {
    case Piece::Kind::End:
      return {};
    case Piece::Kind::Refused:
      if (shown)
        *shown = piece.shown;
      return piece.refusal;
    case Piece::Kind::Copy: {
      QByteArray row;
      bool ended = false;
      // The rows are read here rather than left for next() to skip, because only nextRow tells
      // whether the closing marker was found.
      while (reader.nextRow(&row, &ended)) {
      }
      if (!ended)
        return QStringLiteral("The server snapshot ends inside its rows");
      break;
    }
    case Piece::Kind::Statement:
      break;
    }
  }
}

} // namespace ServerDump
