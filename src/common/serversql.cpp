/*
 * Translates SQL written for the embedded engine into the server's dialect. statement() walks one
 * statement once, copying quoted texts and comments through copyQuoted before it looks at words,
 * and rewrites placeholders, functions, LIKE, ORDER BY and INSERT OR IGNORE as it goes. script()
 * splits a whole schema script, leaves out what has no use on the server, rewrites column types
 * with columnDefinition and then passes each remaining statement through statement(). The text
 * made for a Persian sort calls the function that persianKeyFunction() defines, so the server must
 * have that function first. No state is carried from one call to the next.
 */
#include "common/serversql.h"

#include "common/persianorder.h"
#include "common/zverror.h"

#include <QRegularExpression>

namespace ServerSql {

namespace {

bool isWordStart(QChar c) { return c.isLetter() || c == u'_'; }
// Digits and '$' continue a word but do not start one, so the letters in 12abc are not taken for a
// word.
bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$'; }

// Copies a quoted text or a comment starting at i into out; returns the index after it,
// or i when nothing quoted starts there.
qsizetype copyQuoted(const QString &sql, qsizetype i, QString &out) {
  const QChar c = sql[i];
  if (c == u'\'' || c == u'"' || c == u'`' || c == u'[') {
    const QChar close = c == u'[' ? u']' : c;
    qsizetype j = i + 1;
    while (j < sql.size()) {
      if (sql[j] == close) {
        // A doubled quote is part of the text: 'it''s' is one piece. The bracket form has no such
        // doubling.
        if (close != u']' && j + 1 < sql.size() && sql[j + 1] == close) {
          j += 2;
          continue;
        }
        break;
      }
      ++j;
    }
    // A quote that is not closed runs to the end of the text.
    const qsizetype end = std::min(j + 1, sql.size());
    // The server quotes identifiers with double quotes only. For [Name] at index 0, end is 6 and
    // mid(1, 4) gives Name, written as "Name".
    if (c == u'`' || c == u'[') // identifiers quoted the embedded engine's other ways
      out += u'"' + sql.mid(i + 1, end - i - 2) + u'"';
    else
      out += QStringView(sql).mid(i, end - i);
    return end;
  }
  // The line end is left for the caller, so splitStatements still sees where the next line starts.
  if (c == u'-' && i + 1 < sql.size() && sql[i + 1] == u'-') {
    qsizetype j = sql.indexOf(u'\n', i);
    if (j < 0)
      j = sql.size();
    out += QStringView(sql).mid(i, j - i);
    return j;
  }
  if (c == u'/' && i + 1 < sql.size() && sql[i + 1] == u'*') {
    qsizetype j = sql.indexOf(QLatin1String("*/"), i + 2);
    j = j < 0 ? sql.size() : j + 2;
    out += QStringView(sql).mid(i, j - i);
    return j;
  }
  return i;
}

// The result is a view into sql: callers find its position from data() - constData(), so sql must
// stay alive and unchanged. Only spaces are skipped, so an empty word means that punctuation, a
// quote or the end comes next.
QStringView nextWord(const QString &sql, qsizetype from) {
  qsizetype i = from;
  while (i < sql.size() && sql[i].isSpace())
    ++i;
  qsizetype j = i;
  while (j < sql.size() && isWordChar(sql[j]))
    ++j;
  return QStringView(sql).mid(i, j - i);
}

// At the end of the text a null character comes back, which equals none of the characters callers
// test for.
QChar nextChar(const QString &sql, qsizetype from) {
  while (from < sql.size() && sql[from].isSpace())
    ++from;
  return from < sql.size() ? sql[from] : QChar();
}

// After CROSS: JOIN table [alias] ON …
bool crossJoinWithOn(const QString &sql, qsizetype from) {
  QStringView w = nextWord(sql, from);
  if (w.compare(QLatin1String("JOIN"), Qt::CaseInsensitive) != 0)
    return false;
  // For "JOIN Items i ON" the words read are Items, i and ON. The first one is the table, so ON
  // counts only from the second word on.
  for (int i = 0; i < 3; ++i) {
    w = nextWord(sql, w.data() - sql.constData() + w.size());
    if (w.isEmpty())
      return false;
    if (w.compare(QLatin1String("ON"), Qt::CaseInsensitive) == 0)
      return i > 0;
  }
  return false;
}

// The statement is put on one line and cut at 160 characters to keep the message readable.
ZvError scriptError(const QString &what, const QString &statement) {
  return ZvError(ZvErrorClass::Database,
                 QStringLiteral("%1 has no server form: %2").arg(what, statement.simplified().left(160)));
}

// Top-level pieces of a parenthesised list, split at commas.
QStringList splitTopLevel(const QString &list) {
  // Commas inside parentheses or quotes do not split: "a INT, b NUMERIC(10, 2)" gives "a INT" and
  // " b NUMERIC(10, 2)". Spaces stay in the pieces, so joining them with commas restores the
  // layout.
  QStringList pieces;
  QString current;
  int depth = 0;
  for (qsizetype i = 0; i < list.size();) {
    const qsizetype after = copyQuoted(list, i, current);
    if (after != i) {
      i = after;
      continue;
    }
    const QChar c = list[i];
    if (c == u'(')
      ++depth;
    else if (c == u')')
      --depth;
    if (c == u',' && depth == 0) {
      pieces << current;
      current.clear();
    } else {
      current += c;
    }
    ++i;
  }
  if (!current.trimmed().isEmpty())
    pieces << current;
  return pieces;
}

// Words that open a table constraint where a column name could stand; such entries have no type to
// translate.
const QStringList &constraintWords() {
  static const QStringList words{QStringLiteral("PRIMARY"), QStringLiteral("UNIQUE"), QStringLiteral("FOREIGN"),
                                 QStringLiteral("CHECK"), QStringLiteral("CONSTRAINT")};
  return words;
}

// One column definition in the server's types; key gets the column's name when
// it is the table's integer key (assigned by the database when not given).
QString columnDefinition(const QString &withComments, QString *key) {
  // Comment lines before the column stay as they are.
  static const QRegularExpression comments(QStringLiteral(R"(^(\s*--[^\n]*\n)*)"));
  // A comment written after a comma lands at the front of the next column's piece and would hide
  // the column's name from the pattern below. The pattern takes all leading comment lines at once.
  const qsizetype lead = comments.match(withComments).capturedLength(0);
  if (lead > 0)
    return withComments.left(lead) + columnDefinition(withComments.mid(lead), key);
  const QString &definition = withComments;
  // Captures the leading space, the name (bare or quoted), the gap, the type word and an optional
  // length such as (10, 2). What follows stays in rest.
  static const QRegularExpression head(QStringLiteral(R"(^(\s*)("[^"]+"|\w+)(\s+)(\w+)(\s*\(\s*\d+\s*(?:,\s*\d+\s*)?\))?)"));
  const QRegularExpressionMatch m = head.match(definition);
  // A column without a type, or an entry like CHECK (a > 0), does not match and passes unchanged.
  if (!m.hasMatch())
    return definition;
  const QString name = m.captured(2);
  // A quoted name keeps its quotes here, so a column called "CHECK" is still treated as a column.
  if (constraintWords().contains(name.toUpper()))
    return definition;
  const QString type = m.captured(4).toUpper();
  QString rest = definition.mid(m.capturedEnd(0));
  // The server has no such word; the trigger from keyTrigger fills the key instead.
  rest.replace(QRegularExpression(QStringLiteral(R"(\s+AUTOINCREMENT\b)"), QRegularExpression::CaseInsensitiveOption),
               QString());
  QString serverType;
  if (type == QLatin1String("INTEGER") || type == QLatin1String("INT") || type == QLatin1String("BIGINT")) {
    // The embedded engine's integers hold up to 64 bits, which the server's INTEGER would not. "Id
    // INTEGER PRIMARY KEY AUTOINCREMENT" becomes "Id BIGINT PRIMARY KEY" and key gets Id; PRIMARY
    // KEY must follow the type directly to be seen.
    serverType = QStringLiteral("BIGINT");
    if (key && QRegularExpression(QStringLiteral(R"(^\s*PRIMARY\s+KEY\b)"), QRegularExpression::CaseInsensitiveOption)
                   .match(rest)
                   .hasMatch())
      *key = name;
  } else if (type == QLatin1String("BOOLEAN") || type == QLatin1String("BOOL")) {
    // Keeps 0 and 1 as numbers, so comparisons such as Paid = 1 go on working, and a bound bool,
    // sent as "1" or "0", fits. "Paid BOOLEAN NOT NULL" becomes "Paid SMALLINT CHECK (Paid IN (0,
    // 1)) NOT NULL".
    serverType = QStringLiteral("SMALLINT CHECK (%1 IN (0, 1))").arg(name);
  } else if (type == QLatin1String("BLOB")) {
    serverType = QStringLiteral("BYTEA");
  } else if (type == QLatin1String("DATETIME")) {
    serverType = QStringLiteral("TEXT");
  } else if (type == QLatin1String("REAL") || type == QLatin1String("DOUBLE") || type == QLatin1String("FLOAT")) {
    serverType = QStringLiteral("DOUBLE PRECISION");
  } else if (type == QLatin1String("TEXT") || type == QLatin1String("VARCHAR") || type == QLatin1String("CHAR") ||
             type == QLatin1String("NVARCHAR")) {
    // Texts compare and sort by their code points, as on the file, whatever
    // the locale the server database was made with.
    serverType = m.captured(4) + m.captured(5) + QStringLiteral(" COLLATE \"C\"");
  } else {
    // Other types, such as NUMERIC(10, 2), keep their spelling and length.
    serverType = m.captured(4) + m.captured(5);
  }
  return m.captured(1) + name + m.captured(3) + serverType + rest;
}

// The trigger runs before the insert, so the key is filled before the server checks it for NULL,
// and a row that brings its own key keeps it. Table Items with key Id gives the trigger TK_Items
// and the argument 'id', the way the server stores an unquoted name.
QString keyTrigger(const QString &table, const QString &key) {
  // db/server/010_functions.sql holds the function.
  return QStringLiteral("CREATE OR REPLACE TRIGGER TK_%1 BEFORE INSERT ON %1 FOR EACH ROW WHEN (NEW.%2 IS NULL) "
                        "EXECUTE FUNCTION pelarin_next_key('%3')")
      .arg(table, key, key.toLower());
}

// Statements of a script, split at ";" outside quotes and comments and at GO
// lines; a trigger's body (BEGIN … END) stays whole.
QStringList splitStatements(const QString &sqlText) {
  QStringList out;
  QString current;
  const auto flush = [&] {
    // Leading comments are not part of the statement.
    QString s = current.trimmed();
    // Callers look at the first word to tell what a statement is, so it must be the command
    // itself. A piece made of line comments alone ends up empty and is dropped.
    while (s.startsWith(QLatin1String("--"))) {
      const qsizetype nl = s.indexOf(u'\n');
      s = nl < 0 ? QString() : s.mid(nl + 1).trimmed();
    }
    if (!s.isEmpty())
      out << s;
    current.clear();
  };
  int openBlocks = 0;
  for (qsizetype i = 0; i < sqlText.size();) {
    const qsizetype after = copyQuoted(sqlText, i, current);
    if (after != i) {
      i = after;
      continue;
    }
    const QChar c = sqlText[i];
    const bool lineStart = i == 0 || sqlText[i - 1] == u'\n';
    // Reached only outside quotes and comments, so a line GO inside a quoted text does not split.
    if (lineStart) {
      const qsizetype nl = sqlText.indexOf(u'\n', i);
      const QStringView line = QStringView(sqlText).mid(i, (nl < 0 ? sqlText.size() : nl) - i).trimmed();
      if (line.compare(QLatin1String("GO"), Qt::CaseInsensitive) == 0) {
        flush();
        // A block left open does not swallow the statements after the GO line.
        openBlocks = 0;
        i = nl < 0 ? sqlText.size() : nl + 1;
        continue;
      }
    }
    // The word is taken whole, so the letters of END inside a name like EndDate do not count.
    if (isWordStart(c) && (i == 0 || !isWordChar(sqlText[i - 1]))) {
      qsizetype j = i;
      while (j < sqlText.size() && isWordChar(sqlText[j]))
        ++j;
      const QStringView word = QStringView(sqlText).mid(i, j - i);
      // BEGIN opens a block only when the statement so far mentions TRIGGER; a plain "BEGIN;" of a
      // transaction ends at its semicolon.
      if (word.compare(QLatin1String("BEGIN"), Qt::CaseInsensitive) == 0 &&
          current.simplified().toUpper().contains(QLatin1String("TRIGGER")))
        ++openBlocks;
      else if (word.compare(QLatin1String("END"), Qt::CaseInsensitive) == 0 && openBlocks > 0)
        --openBlocks;
      current += word;
      i = j;
      continue;
    }
    // Inside a trigger's body the semicolon falls through and is copied as part of the statement.
    if (c == u';' && openBlocks == 0) {
      flush();
      ++i;
      continue;
    }
    current += c;
    ++i;
  }
  // The last statement needs no semicolon or GO after it.
  flush();
  return out;
}

// The first words in upper case, up to count. Reading stops at "(" and at a word that starts with
// a quote, so the list may be shorter than asked; callers use value(), which gives an empty string
// past the end.
QStringList words(const QString &statement, int count) {
  QStringList out;
  qsizetype i = 0;
  while (out.size() < count) {
    const QStringView w = nextWord(statement, i);
    if (w.isEmpty())
      break;
    out << w.toString().toUpper();
    i = w.data() - statement.constData() + w.size();
    // Steps over punctuation that touches the word, so main.Items gives MAIN and ITEMS.
    while (i < statement.size() && !isWordChar(statement[i]) && !statement[i].isSpace() && statement[i] != u'(')
      ++i;
    if (i < statement.size() && statement[i] == u'(')
      break;
  }
  return out;
}

// The body of the first (...) of a statement and where it lies.
bool parenthesised(const QString &statement, qsizetype &open, qsizetype &close) {
  open = statement.indexOf(u'(');
  if (open < 0)
    return false;
  int depth = 0;
  // copyQuoted is called just to step over quotes and comments, so a ")" in a default text does
  // not close the list; what it copies is thrown away.
  QString ignored;
  for (qsizetype i = open; i < statement.size();) {
    const qsizetype after = copyQuoted(statement, i, ignored);
    if (after != i) {
      i = after;
      continue;
    }
    if (statement[i] == u'(')
      ++depth;
    else if (statement[i] == u')' && --depth == 0) {
      close = i;
      return true;
    }
    ++i;
  }
  return false;
}

} // namespace

// "A = ? AND B LIKE ?" becomes "A = $1 AND B ILIKE $2" with valueCount 2. Without numbered the
// question marks stay, though they are still counted. names collects the spelling of each unquoted
// word, from which the reader restores column names.
Statement statement(const QString &sql, bool numbered) {
  Statement result;
  QString &out = result.text;
  out.reserve(sql.size() + 16);
  QString previous; // the last word, upper case
  bool ignoreConflicts = false;
  // char(n) is the character n (chr on the server), except as a column type.
  const bool definition = nextWord(sql, 0).compare(QLatin1String("CREATE"), Qt::CaseInsensitive) == 0 ||
                          nextWord(sql, 0).compare(QLatin1String("ALTER"), Qt::CaseInsensitive) == 0;
  // The file sorts NULL before every value: each ORDER BY term says so here.
  int depth = 0;
  int orderDepth = -1; // depth of the ORDER BY being read, -1 outside one
  bool termDesc = false, termNulls = false;
  qsizetype termStart = 0; // where the term being read starts in out
  // Closes one ORDER BY term. The server's own default puts NULL last when ascending and first
  // when descending, the reverse of the file, so both are spelled out; a term with its own NULLS
  // words is left alone. Blanks are moved behind the added words: "a DESC LIMIT 5" becomes "a DESC
  // NULLS LAST LIMIT 5".
  const auto endTerm = [&] {
    if (orderDepth >= 0 && !termNulls) {
      bool blank = false;
      while (out.endsWith(u' ')) {
        out.chop(1);
        blank = true;
      }
      out += termDesc ? QLatin1String(" NULLS LAST") : QLatin1String(" NULLS FIRST");
      if (blank)
        out += u' ';
    }
    termDesc = termNulls = false;
  };
  for (qsizetype i = 0; i < sql.size();) {
    // Quoted texts come first, so a question mark or LIKE inside one is neither counted nor
    // changed.
    const qsizetype after = copyQuoted(sql, i, out);
    if (after != i) {
      i = after;
      continue;
    }
    const QChar c = sql[i];
    if (c == u'(') {
      ++depth;
    } else if (c == u')') {
      // In OVER (ORDER BY a) the sort began at depth 1, and this parenthesis closes it. It must be
      // tested before depth goes down; the one closing a call such as f(a) inside a term lies
      // deeper and is passed over.
      if (orderDepth == depth) {
        endTerm();
        orderDepth = -1;
      }
      --depth;
    } else if (c == u',' && orderDepth == depth) {
      endTerm();
      // The comma itself is added to out further down, so the next term starts one place later.
      termStart = out.size() + 1;
    } else if (c == u';' && orderDepth >= 0) {
      endTerm();
      orderDepth = -1;
    }
    if (c == u'?') {
      ++result.valueCount;
      out += numbered ? QLatin1Char('$') + QString::number(result.valueCount) : QStringLiteral("?");
      ++i;
      continue;
    }
    if (isWordStart(c) && (i == 0 || !isWordChar(sql[i - 1]))) {
      qsizetype j = i;
      while (j < sql.size() && isWordChar(sql[j]))
        ++j;
      const QString word = sql.mid(i, j - i);
      const QString upper = word.toUpper();
      result.names.insert(word.toLower(), word);
      if (orderDepth == depth && upper == QLatin1String("COLLATE") &&
          nextWord(sql, j).compare(QLatin1String(PersianOrder::kCollation), Qt::CaseInsensitive) == 0) {
        // The Persian order sorts by the key of pelarin_persian_key (persianKeyFunction).
        const QString term = out.mid(termStart).trimmed();
        // The term is taken back out of the finished text and wrapped: "ORDER BY Name COLLATE …"
        // becomes "ORDER BY pelarin_persian_key(Name)". Parts of it already translated stay so.
        out.truncate(termStart);
        out += QStringLiteral(" pelarin_persian_key(%1)").arg(term);
        const QStringView name = nextWord(sql, j);
        // Goes on after the collation's name, so a following DESC is still read as part of this
        // term.
        i = name.data() - sql.constData() + name.size();
        previous = QStringLiteral("PERSIAN");
        continue;
      }
      if (orderDepth == depth) {
        if (upper == QLatin1String("DESC"))
          termDesc = true;
        else if (upper == QLatin1String("NULLS"))
          termNulls = true;
        else if (upper == QLatin1String("LIMIT") || upper == QLatin1String("OFFSET") || upper == QLatin1String("UNION") ||
                 upper == QLatin1String("EXCEPT") || upper == QLatin1String("INTERSECT") ||
                 upper == QLatin1String("FOR")) {
          endTerm();
          orderDepth = -1;
        }
      }
      if (upper == QLatin1String("BY") && previous == QLatin1String("ORDER")) {
        // previous holds the last word, so any blanks or line ends between ORDER and BY do not
        // matter.
        orderDepth = depth;
        termDesc = termNulls = false;
        // BY is not in out yet, so its length is added to reach the place after it.
        termStart = out.size() + word.size();
      }
      // The parenthesis tells the function from a column of the same name; the same test guards
      // the next two.
      if (upper == QLatin1String("IFNULL") && nextChar(sql, j) == u'(') {
        out += QLatin1String("COALESCE");
      } else if (upper == QLatin1String("CHAR") && !definition && nextChar(sql, j) == u'(') {
        out += QLatin1String("chr");
      } else if (upper == QLatin1String("JSON_EACH") && nextChar(sql, j) == u'(') {
        out += QLatin1String("pelarin_json_each"); // the keys of a bound JSON array (db/server)
      } else if (upper == QLatin1String("TEMP") && j < sql.size() && sql[j] == u'.') {
        out += QLatin1String("pg_temp");
      } else if (upper == QLatin1String("LIKE") && previous != QLatin1String("ILIKE")) {
        // The embedded engine's LIKE ignores the case of Latin letters; the server's does not.
        out += QLatin1String("ILIKE");
      } else if (upper == QLatin1String("CROSS") && crossJoinWithOn(sql, j)) {
        // The embedded engine's CROSS JOIN … ON fixes the join order; the server plans it itself.
        const QStringView join = nextWord(sql, j);
        // Drops CROSS by going on at the word JOIN. A CROSS JOIN without ON is kept, since the
        // server wants a condition after a plain JOIN.
        j = join.data() - sql.constData();
      } else if (upper == QLatin1String("OR") && previous == QLatin1String("INSERT") &&
                 nextWord(sql, j).compare(QLatin1String("IGNORE"), Qt::CaseInsensitive) == 0) {
        const QStringView ignore = nextWord(sql, j);
        j = ignore.data() - sql.constData() + ignore.size();
        // "INSERT OR IGNORE INTO T" becomes "INSERT INTO T" here, and the matching clause is added
        // once the whole statement is read.
        ignoreConflicts = true;
        while (out.endsWith(u' '))
          out.chop(1);
      } else {
        out += word;
      }
      previous = upper;
      i = j;
      continue;
    }
    out += c;
    ++i;
  }
  // The sort ran to the end of the text, where no later word or parenthesis closed its last term.
  if (orderDepth >= 0) {
    while (!out.isEmpty() && (out.back().isSpace() || out.back() == u';'))
      out.chop(1);
    endTerm();
  }
  if (ignoreConflicts) {
    // The clause has to come before a closing semicolon, so that is removed first.
    while (!out.isEmpty() && (out.back().isSpace() || out.back() == u';'))
      out.chop(1);
    out += QLatin1String(" ON CONFLICT DO NOTHING");
  }
  return result;
}

QString persianKeyFunction() {
  QString from, to;
  const PersianOrder::Weights &w = PersianOrder::weights();
  for (char16_t c = 0x0600; c < 0x0700; ++c) {
    // Only characters whose weight differs are listed. translate() swaps the nth character of the
    // first list for the nth of the second and deletes those without a partner, so both lists must
    // grow together.
    if (w.weight(c) != c) {
      from += QChar(c);
      to += QChar(w.weight(c));
    }
  }
  // The zero-width non-joiner lies outside the range of the loop and is added by itself.
  from += QChar(0x200C);
  to += QChar(w.weight(0x200C));
  // Texts of equal weights follow by their code points, as on the file: the key
  // ends with the text itself after a separator below every letter.
  return QStringLiteral("CREATE OR REPLACE FUNCTION pelarin_persian_key(t TEXT) RETURNS TEXT LANGUAGE sql "
                        "IMMUTABLE PARALLEL SAFE AS $$ SELECT translate(t, '%1', '%2') || chr(1) || t COLLATE \"C\" $$")
      .arg(from, to);
}

// Takes a bare column list without its parentheses. With nullptr no integer key is reported, so
// the caller gets no key trigger from here.
QString columnTypes(const QString &definition) {
  QStringList columns = splitTopLevel(definition);
  for (QString &column : columns)
    column = columnDefinition(column, nullptr);
  return columns.join(QLatin1Char(','));
}

QStringList script(const QString &sqlText) {
  QStringList out;
  QStringList leftOut; // the embedded trigram tables: the server has its own indexes
  // Whole words are compared without regard to case, as words() returned the names in upper case.
  // Only tables met earlier in this script are known, so a virtual table must be created before
  // the statements that use it.
  const auto mentionsLeftOut = [&](const QString &s) {
    for (const QString &name : std::as_const(leftOut))
      if (QRegularExpression(QStringLiteral("\\b%1\\b").arg(QRegularExpression::escape(name)),
                             QRegularExpression::CaseInsensitiveOption)
              .match(s)
              .hasMatch())
        return true;
    return false;
  };
  for (const QString &raw : splitStatements(sqlText)) {
    const QStringList w = words(raw, 6);
    if (w.isEmpty())
      continue;
    const QString first = w.value(0);
    if (first == QLatin1String("PRAGMA"))
      continue; // settings of the embedded engine's connection
    if (first == QLatin1String("CREATE") && w.value(1) == QLatin1String("VIRTUAL")) {
      // In CREATE VIRTUAL TABLE IF NOT EXISTS the name is word 6, counting from 0, and without IF
      // it is word 3. The six words in w end at word 5, so they are read again.
      const int at = w.value(3) == QLatin1String("IF") ? 6 : 3;
      const QStringList more = words(raw, at + 1);
      leftOut << more.value(at);
      continue;
    }
    if ((first == QLatin1String("CREATE") && w.contains(QLatin1String("TRIGGER"))) ||
        (first == QLatin1String("DROP") && w.value(1) == QLatin1String("TRIGGER"))) {
      // Dropping a trigger has no effect to carry over, and a trigger that serves a left-out table
      // goes with it. Any other trigger stops the script with an error, so it is not lost
      // silently.
      if (first == QLatin1String("DROP") || mentionsLeftOut(raw))
        continue;
      throw scriptError(QStringLiteral("A trigger"), raw);
    }
    // A statement that fills or reads a left-out table is left out whole.
    if (mentionsLeftOut(raw))
      continue;
    // OR IGNORE is turned into a conflict clause by statement(); the other forms are refused here.
    if (first == QLatin1String("INSERT") && w.value(1) == QLatin1String("OR") &&
        w.value(2) != QLatin1String("IGNORE"))
      throw scriptError(QStringLiteral("INSERT OR ") + w.value(2), raw);
    // Upkeep commands that define nothing.
    if (first == QLatin1String("VACUUM") || first == QLatin1String("ANALYZE") || first == QLatin1String("REINDEX"))
      continue;

    QString text = raw;
    QString table;
    QString key;
    const bool createTable = first == QLatin1String("CREATE") &&
                             (w.value(1) == QLatin1String("TABLE") || w.value(2) == QLatin1String("TABLE"));
    if (createTable) {
      qsizetype open = 0, close = 0;
      if (!parenthesised(text, open, close))
        throw scriptError(QStringLiteral("CREATE TABLE"), raw);
      QStringList columns = splitTopLevel(text.mid(open + 1, close - open - 1));
      // Once a key column is found, the later columns get nullptr, so the first one is kept.
      for (QString &column : columns)
        column = columnDefinition(column, key.isEmpty() ? &key : nullptr);
      QString tail = text.mid(close + 1);
      // These table options have no server form; the comma that may stand between them goes in the
      // next step.
      tail.replace(QRegularExpression(QStringLiteral(R"(\b(WITHOUT\s+ROWID|STRICT)\b)"),
                                      QRegularExpression::CaseInsensitiveOption),
                   QString());
      tail.remove(QLatin1Char(','));
      // The last word before the parenthesis: "CREATE TABLE IF NOT EXISTS Items (" gives Items.
      table = text.left(open).simplified().section(QLatin1Char(' '), -1);
      text = text.left(open + 1) + columns.join(QLatin1Char(',')) + QLatin1Char(')') + tail;
    } else if (first == QLatin1String("ALTER") && w.value(1) == QLatin1String("TABLE")) {
      static const QRegularExpression add(
          QStringLiteral(R"(^(.*?\bADD\s+(?:COLUMN\s+)?(?:IF\s+NOT\s+EXISTS\s+)?)(.*)$)"),
          QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
      // A widened text keeps the code-point order of its column.
      static const QRegularExpression retype(
          QStringLiteral(R"(^(.*\bALTER\s+COLUMN\s+\w+\s+TYPE\s+(?:VARCHAR|TEXT|CHAR)\b(?:\s*\(\s*\d+\s*\))?)\s*$)"),
          QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
      const QRegularExpressionMatch m = add.match(text);
      const QRegularExpressionMatch r = retype.match(text);
      if (r.hasMatch())
        text = r.captured(1) + QStringLiteral(" COLLATE \"C\"");
      else if (m.hasMatch()) {
        // A column the table has already is not added again, as the file's upgrade skips it.
        QString head = m.captured(1);
        // "ALTER TABLE T ADD COLUMN Note TEXT" gets IF NOT EXISTS before Note, and the rest is
        // translated like a column of CREATE TABLE.
        if (!head.contains(QLatin1String("EXISTS"), Qt::CaseInsensitive))
          head += QStringLiteral("IF NOT EXISTS ");
        text = head + columnDefinition(m.captured(2), nullptr);
      }
    }
    // The types are done by now. The text still starts with CREATE or ALTER, so statement() leaves
    // a CHAR(n) column type as it is.
    out << statement(text, false).text;
    // The trigger follows directly after its table, which must exist first; temporary tables get
    // none.
    if (!key.isEmpty() && !w.contains(QLatin1String("TEMP")) && !w.contains(QLatin1String("TEMPORARY")))
      out << keyTrigger(table, key);
  }
  return out;
}

} // namespace ServerSql
