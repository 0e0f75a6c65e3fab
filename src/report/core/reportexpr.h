// Text expressions of report objects and display formats of numbers.
//
// A text mixes literal text with bracketed expressions:
//   [Dataset."Field"]  a field of the dataset's current row (its first row outside its band)
//   [Name]             a variable (the value set by the program, else the template's default)
//   [Page#] [TotalPages#] [Line#]
//   [SUM(Dataset."Field")] [COUNT(Dataset)] [COUNT(Dataset."Field")]  over the whole dataset
// Unknown names print as empty; a '[' without its ']' is literal text. Substituted values
// are never scanned again.
#pragma once

#include <QHash>
#include <QString>
#include <QVariant>

namespace Report {

class ReportData;
class ReportTemplate;

// Marks where the page count goes until the layout knows it.
inline constexpr QChar kTotalPagesMark = QChar(0xE000);
// First strong isolate and pop directional isolate: a value keeps its own order
// (phone numbers, codes, IBAN) inside right-to-left text.
inline constexpr QChar kIsolateStart = QChar(0x2068);
inline constexpr QChar kIsolateEnd = QChar(0x2069);

struct EvalContext {
  const ReportData *data = nullptr;
  const ReportTemplate *tpl = nullptr;
  QHash<QString, int> currentRow; // dataset name -> row printed now
  int page = 1;
  int line = 0;
  int totalPages = -1; // -1: not known yet, kTotalPagesMark is written instead
  bool isolateValues = false;
};

// The object's text with every expression replaced; numbers get the format.
QString evaluateText(const QString &text, const QString &format, const EvalContext &context);

// A text split once into literal parts and expressions, for texts printed on
// every row: evaluating it gives the same result as evaluateText.
class ReportDataset;
struct CompiledText {
  // Some part brings stored data (a field or a variable), not only literal text,
  // page numbers and totals.
  bool holdsData = false;
  struct Part {
    bool expression = false;
    QString text; // literal text, or the expression between the brackets
    // A field reference, resolved on first use against the data it was used with.
    bool isField = false;
    QString dataset, field;
    mutable const ReportDataset *resolvedDataset = nullptr;
    mutable int resolvedColumn = -1;
  };
  QVector<Part> parts;
};
CompiledText compileText(const QString &text);
QString evaluateCompiled(const CompiledText &text, const QString &format, const EvalContext &context);

// The value of one expression (the text between the brackets); invalid when unknown.
QVariant evaluateExpression(const QString &expression, const EvalContext &context);

// An integer written with a display format: "#,##0" groups thousands with ",",
// "0" writes plain digits, ".00" adds that many zero decimals. Exact on all of qint64.
QString formatInteger(qint64 value, const QString &format);
// A value as printed: NULL empty, integers (and integral numbers) through the format,
// everything else as its text.
QString formatValue(const QVariant &value, const QString &format);

} // namespace Report
