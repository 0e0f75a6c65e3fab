// Writes the default layouts as the shipped template files:
//   make_report_templates <folder>   (resources/reports in the source tree)
#include "invoices/core/invoiceprint_layouts.h"
#include "report/core/reportxml.h"

#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  if (app.arguments().size() != 2) {
    QTextStream(stderr) << "usage: make_report_templates FOLDER\n";
    return 2;
  }
  const QDir folder(app.arguments().at(1));
  for (const QString &name : InvoicePrint::DefaultTemplateNames()) {
    QString error;
    if (!Report::saveTemplateFile(folder.filePath(name), InvoicePrint::DefaultLayout(name), &error)) {
      QTextStream(stderr) << name << ": " << error << "\n";
      return 1;
    }
  }
  return 0;
}
