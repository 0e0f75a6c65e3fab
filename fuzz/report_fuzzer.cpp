// libFuzzer target for the report template reader and the expression evaluator.
// A tool, not part of the build or of CI: see build.sh beside this file.
//
// First byte even: the rest is a template file. A template that reads must write
// back to the same template, and must lay out without failing.
// First byte odd: the rest is an object text (and, after a NUL, a number format)
// evaluated against a small fixed dataset.
#include "report/core/reportdata.h"
#include "report/core/reportexpr.h"
#include "report/core/reportlayout.h"
#include "report/core/reportxml.h"

#include <QGuiApplication>
#include <cstdlib>

using namespace Report;

namespace {

ReportData &fixedData() {
  static ReportData data = [] {
    ReportData d;
    ReportDataset lines(QStringLiteral("frxDBDataset1"), {QStringLiteral("Row"), QStringLiteral("Price"),
                                                          QStringLiteral("Details")});
    lines.appendRow({1, qint64(9223372036854775000LL), QStringLiteral("کالا")});
    lines.appendRow({2, qint64(1000), QVariant()});
    lines.appendRow({3, QStringLiteral("12x"), QStringLiteral("[Horof]")});
    d.addDataset(lines);
    ReportDataset header(QStringLiteral("frxDBDataset2"), {QStringLiteral("FactorNo")});
    header.appendRow({qint64(-9223372036854775807LL - 1)});
    d.addDataset(header);
    d.setVariable(QStringLiteral("Horof"), QStringLiteral("[frxDBDataset1.\"Price\"] 'q' \"q\""));
    return d;
  }();
  return data;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static QGuiApplication app(*argc, *argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0)
    return 0;
  const QByteArray input(reinterpret_cast<const char *>(data + 1), int(size - 1));
  if ((data[0] & 1) == 0) {
    ReportTemplate tpl;
    QString error;
    if (!readTemplate(input, &tpl, &error))
      return 0;
    ReportTemplate again;
    if (!readTemplate(writeTemplate(tpl), &again, &error) || !(again == tpl))
      abort(); // what we write we must read back unchanged
    const LaidReport laid = layoutReport(tpl, fixedData());
    if (laid.pageCount() > 100000)
      abort();
    return 0;
  }
  const int nul = input.indexOf('\0');
  const QString text = QString::fromUtf8(nul < 0 ? input : input.left(nul));
  const QString format = nul < 0 ? QString() : QString::fromUtf8(input.mid(nul + 1)).left(64);
  EvalContext c;
  c.data = &fixedData();
  c.line = 2;
  c.currentRow.insert(QStringLiteral("frxDBDataset1"), 1);
  c.isolateValues = (size & 2) != 0;
  evaluateText(text, format, c);
  formatInteger(qint64(size) * -7919, format);
  return 0;
}
