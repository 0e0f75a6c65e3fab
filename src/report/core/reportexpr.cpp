/*
 * Fills report texts with data. compileText() splits a text once into literal parts and bracketed
 * expressions; evaluateCompiled() then produces the output for a given page, line and set of
 * current rows, so one compiled text can serve many rows. Plain dataset fields are read directly,
 * everything else goes through evaluate(), which knows counters, SUM and COUNT, fields and
 * variables. Values pass through formatValue() except variables, which are printed as set. What
 * can't be resolved prints as nothing.
 */
#include "report/core/reportexpr.h"

#include "report/core/reportdata.h"
#include "report/core/reportmodel.h"

#include <QtGlobal>
#include <cmath>

namespace Report {

namespace {

constexpr int kMaxExpressionLength = 256;

// Letters and digits of any script count, so Persian names are valid too.
bool isIdentChar(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

// Dataset."Field" or Dataset.Field; false when the text is not a field reference.
bool parseFieldRef(const QString &text, QString *dataset, QString *field) {
  const int dot = text.indexOf(u'.');
  if (dot <= 0)
    return false;
  const QString ds = text.left(dot).trimmed();
  QString f = text.mid(dot + 1).trimmed();
  // This also rejects function calls: in SUM(D."Tax") the part before the dot is SUM(D, and its
  // bracket stops it from being taken for a field.
  for (QChar c : ds)
    if (!isIdentChar(c))
      return false;
  // One surrounding pair of quotes is removed; a quote still left means the text is no single
  // field name.
  if (f.size() >= 2 && f.startsWith(u'"') && f.endsWith(u'"'))
    f = f.mid(1, f.size() - 2);
  if (f.isEmpty() || f.contains(u'"'))
    return false;
  *dataset = ds;
  *field = f;
  return true;
}

// Reads a value as a whole number without losing anything; when it returns false, *out is
// untouched.
bool toInteger(const QVariant &value, qint64 *out) {
  switch (value.typeId()) {
  case QMetaType::Int:
  case QMetaType::LongLong:
  case QMetaType::Short:
  case QMetaType::Long:
  case QMetaType::Char:
  case QMetaType::SChar:
    *out = value.toLongLong();
    return true;
  case QMetaType::UInt:
  case QMetaType::UShort:
  case QMetaType::UChar:
    *out = qint64(value.toULongLong());
    return true;
  case QMetaType::ULongLong:
  case QMetaType::ULong: {
    const qulonglong u = value.toULongLong();
    // Refused because the conversion would turn so large a number negative.
    if (u > qulonglong(std::numeric_limits<qint64>::max()))
      return false;
    *out = qint64(u);
    return true;
  }
  case QMetaType::Bool:
    *out = value.toBool() ? 1 : 0;
    return true;
  case QMetaType::Double:
  case QMetaType::Float: {
    const double d = value.toDouble();
    // Only whole numbers inside the exact range of a double are integers here.
    if (!std::isfinite(d) || d != std::floor(d) || std::fabs(d) > 9007199254740992.0)
      return false;
    *out = qint64(d);
    return true;
  }
  case QMetaType::QString: {
    const QString s = value.toString().trimmed();
    if (s.isEmpty())
      return false;
    bool ok = false;
    // Digits held as text count as numbers, so they can be summed and grouped; "12.5" is refused.
    const qint64 v = s.toLongLong(&ok);
    if (ok)
      *out = v;
    return ok;
  }
  default:
    return false;
  }
}

const ReportDataset *findDataset(const EvalContext &c, const QString &name) {
  return c.data ? c.data->dataset(name) : nullptr;
}

// COUNT takes a dataset, counting its rows, or a field, counting its values that aren't NULL. SUM
// needs a field. An unknown dataset or field gives nothing, but a SUM over no rows gives 0.
QVariant aggregate(const QString &function, const QString &argument, const EvalContext &c) {
  QString dsName, field;
  const bool isField = parseFieldRef(argument, &dsName, &field);
  if (!isField)
    dsName = argument.trimmed();
  const ReportDataset *ds = findDataset(c, dsName);
  if (!ds)
    return QVariant();
  const int column = isField ? ds->fieldIndex(field) : -1;
  if (isField && column < 0)
    return QVariant();
  if (function == QLatin1String("COUNT")) {
    if (!isField)
      return qint64(ds->rowCount());
    qint64 n = 0;
    for (int r = 0; r < ds->rowCount(); ++r)
      if (ds->value(r, column).isValid())
        ++n;
    return n;
  }
  if (!isField)
    return QVariant();
  qint64 sum = 0;
  for (int r = 0; r < ds->rowCount(); ++r) {
    const QVariant v = ds->value(r, column);
    if (!v.isValid())
      continue;
    qint64 n = 0;
    // Values that aren't whole numbers are left out of the sum.
    if (!toInteger(v, &n))
      continue;
    // A total that does not fit prints nothing rather than a wrong amount.
    if (__builtin_add_overflow(sum, n, &sum))
      return QVariant();
  }
  return sum;
}

} // namespace

namespace {
// The order matters: counters first, since # is no name character, then functions, whose arguments
// may contain dots, then fields and last plain names. isVariable is only ever set to true, so the
// caller must start it at false.
QVariant evaluate(const QString &expressionText, const EvalContext &c, bool *isVariable) {
  const QString expression = expressionText.trimmed();
  if (expression.isEmpty())
    return QVariant();
  if (expression.compare(QLatin1String("Page#"), Qt::CaseInsensitive) == 0)
    return qint64(c.page);
  if (expression.compare(QLatin1String("Line#"), Qt::CaseInsensitive) == 0)
    return qint64(c.line);
  // With a negative totalPages the count isn't known, and kTotalPagesMark stands in its place.
  if (expression.compare(QLatin1String("TotalPages#"), Qt::CaseInsensitive) == 0)
    return c.totalPages >= 0 ? QVariant(qint64(c.totalPages)) : QVariant(QString(kTotalPagesMark));

  const int open = expression.indexOf(u'(');
  if (open > 0 && expression.endsWith(u')')) {
    const QString function = expression.left(open).trimmed().toUpper();
    if (function == QLatin1String("SUM") || function == QLatin1String("COUNT"))
      return aggregate(function, expression.mid(open + 1, expression.size() - open - 2), c);
    return QVariant();
  }

  QString dsName, field;
  if (parseFieldRef(expression, &dsName, &field)) {
    const ReportDataset *ds = findDataset(c, dsName);
    if (!ds)
      return QVariant();
    // A dataset with no current row set is read at row 0, which suits one-row data such as an
    // invoice's header.
    return ds->value(c.currentRow.value(ds->name(), 0), field);
  }

  for (QChar ch : expression)
    if (!isIdentChar(ch))
      return QVariant();
  // A value set in the data wins over the template's default.
  if (c.data && c.data->hasVariable(expression)) {
    *isVariable = true;
    return c.data->variable(expression);
  }
  if (c.tpl)
    if (const VariableDecl *decl = c.tpl->findVariable(expression)) {
      *isVariable = true;
      return decl->defaultValue;
    }
  return QVariant();
}
} // namespace

QVariant evaluateExpression(const QString &expression, const EvalContext &c) {
  bool isVariable = false;
  return evaluate(expression, c, &isVariable);
}

CompiledText compileText(const QString &text) {
  CompiledText compiled;
  auto literal = [&](QStringView part) {
    if (part.isEmpty())
      return;
    // Neighbouring literals are joined, so a bracket that proved literal doesn't split the text
    // into extra parts.
    if (!compiled.parts.isEmpty() && !compiled.parts.last().expression)
      compiled.parts.last().text += part;
    else
      compiled.parts.append(CompiledText::Part{false, part.toString()});
  };
  int i = 0;
  const int n = text.size();
  while (i < n) {
    const int open = text.indexOf(u'[', i);
    if (open < 0) {
      literal(QStringView(text).mid(i));
      break;
    }
    literal(QStringView(text).mid(i, open - i));
    // The closing bracket, not counting any inside a quoted field name.
    // Expressions are short; a longer bracketed run is literal text (and keeps this linear).
    int close = -1;
    bool quoted = false;
    // The closing bracket may be at most 256 characters after the opening one, so an expression
    // has up to 255.
    const int end = qMin(n, open + 1 + kMaxExpressionLength);
    for (int j = open + 1; j < end; ++j) {
      const QChar ch = text.at(j);
      if (ch == u'"')
        quoted = !quoted;
      else if (ch == u'[' && !quoted)
        break; // a new opening bracket: the first one was literal
      else if (ch == u']' && !quoted) {
        close = j;
        break;
      }
    }
    // Only the bracket itself becomes literal and the search resumes right behind it: "a [b [c]"
    // gives the literal "a [b " and the expression c.
    if (close < 0) {
      literal(u"[");
      i = open + 1;
      continue;
    }
    CompiledText::Part part;
    part.expression = true;
    part.text = text.mid(open + 1, close - open - 1);
    part.isField = parseFieldRef(part.text.trimmed(), &part.dataset, &part.field);
    const QString bare = part.text.trimmed();
    // Fields and bare names count as data; function calls and the # counters don't.
    if (part.isField || (!bare.contains(u'(') && !bare.endsWith(u'#')))
      compiled.holdsData = true;
    compiled.parts.append(part);
    i = close + 1;
  }
  return compiled;
}

// The field's column is looked up once per dataset and remembered in the part itself, even though
// text is const, so one compiled text must not be evaluated by two threads at once.
QString evaluateCompiled(const CompiledText &text, const QString &format, const EvalContext &c) {
  QString out;
  for (const CompiledText::Part &part : text.parts) {
    if (!part.expression) {
      out += part.text;
      continue;
    }
    bool isVariable = false;
    QVariant result;
    if (part.isField) {
      const ReportDataset *ds = findDataset(c, part.dataset);
      if (ds) {
        if (part.resolvedDataset != ds) {
          part.resolvedDataset = ds;
          part.resolvedColumn = ds->fieldIndex(part.field);
        }
        result = ds->value(c.currentRow.value(ds->name(), 0), part.resolvedColumn);
      }
    } else {
      result = evaluate(part.text, c, &isVariable);
    }
    // A variable is plain text: printed as set, never formatted or evaluated.
    const QString value = isVariable ? result.toString() : formatValue(result, format);
    // Empty values get no isolation marks, so a field without data leaves no characters behind.
    if (c.isolateValues && !value.isEmpty())
      out += kIsolateStart + value + kIsolateEnd;
    else
      out += value;
  }
  return out;
}

QString evaluateText(const QString &text, const QString &format, const EvalContext &c) {
  // Text without a bracket has nothing to evaluate and skips the compiling.
  if (!text.contains(u'['))
    return text;
  return evaluateCompiled(compileText(text), format, c);
}

QString formatInteger(qint64 value, const QString &format) {
  const bool negative = value < 0;
  // Negating in unsigned arithmetic also works for the smallest qint64, whose positive counterpart
  // doesn't fit the signed type.
  const quint64 magnitude = negative ? quint64(0) - quint64(value) : quint64(value);
  QString digits = QString::number(magnitude);
  if (format.isEmpty())
    return negative ? QStringLiteral("-") + digits : digits;

  const int point = format.indexOf(u'.');
  const QString integerPart = point < 0 ? format : format.left(point);
  const QString fractionPart = point < 0 ? QString() : format.mid(point + 1);
  const bool group = integerPart.contains(u',');
  // Only zeros, commas and the point in the format matter; the number of zeros is capped at 30.
  const int minDigits = qMin(int(integerPart.count(u'0')), 30);
  const int decimals = qMin(int(fractionPart.count(u'0')), 30);
  // Zeros are added before grouping so that they are grouped too: 42 with "0,000" becomes 0,042.
  while (digits.size() < minDigits)
    digits.prepend(u'0');
  if (group) {
    QString grouped;
    grouped.reserve(digits.size() + digits.size() / 3);
    // The size of the first, possibly shorter group. 1234567 has 7 digits, so lead is 1 and commas
    // go before positions 1 and 4: 1,234,567.
    const int lead = digits.size() % 3;
    for (int k = 0; k < digits.size(); ++k) {
      if (k > 0 && (k - lead) % 3 == 0)
        grouped += u',';
      grouped += digits.at(k);
    }
    digits = grouped;
  }
  // The value is whole, so its decimals are just zeros: 5 with "0.00" prints 5.00.
  if (decimals > 0)
    digits += u'.' + QString(decimals, u'0');
  return negative ? QStringLiteral("-") + digits : digits;
}

QString formatValue(const QVariant &value, const QString &format) {
  if (!value.isValid() || value.isNull())
    return QString();
  // Must precede the number test, or a code such as "0012" would lose its leading zeros.
  if (value.typeId() == QMetaType::QString && format.isEmpty())
    return value.toString();
  qint64 n = 0;
  if (toInteger(value, &n))
    return formatInteger(n, format);
  // Reached by doubles that toInteger() refused; they get two decimals whatever the format, so 2.5
  // prints 2.50 while 2.0 was handled above as 2.
  if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
    return QString::number(value.toDouble(), 'f', 2);
  return value.toString();
}

} // namespace Report
