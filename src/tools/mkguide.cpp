// Build-time tool: pelarin_mkguide GUIDE.md OUT.html
// Writes the Persian user guide as one right-to-left HTML page for the
// program folder's Help folder; its pictures stay beside it (screenshots/).
#include <QFile>
#include <QGuiApplication>
#include <QTextDocument>
#include <QTextOption>
#include <cstdio>

int main(int argc, char **argv) {
  QGuiApplication app(argc, argv); // fonts and the text layout of QTextDocument
  const QStringList args = app.arguments();
  if (args.size() != 3) {
    std::fprintf(stderr, "usage: pelarin_mkguide GUIDE.md OUT.html\n");
    return 2;
  }
  QFile in(args[1]);
  if (!in.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "pelarin_mkguide: cannot read %s\n", qPrintable(args[1]));
    return 1;
  }
  QTextDocument document;
  document.setMarkdown(QString::fromUtf8(in.readAll()));
  QString html = document.toHtml();
  // The whole page right to left; left-to-right pieces keep their marks.
  html.replace(QStringLiteral("<html>"), QStringLiteral("<html dir=\"rtl\" lang=\"fa\">"));
  html.replace(QStringLiteral("<body "), QStringLiteral("<body dir=\"rtl\" "));
  // Commands and paths in code blocks read left to right.
  html.replace(QStringLiteral("<pre "), QStringLiteral("<pre dir=\"ltr\" "));
  // Pictures as wide as a window of the guide, not as the screen they were taken on.
  html.replace(QStringLiteral("<img src="), QStringLiteral("<img width=\"640\" src="));
  QFile out(args[2]);
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(html.toUtf8()) < 0) {
    std::fprintf(stderr, "pelarin_mkguide: cannot write %s\n", qPrintable(args[2]));
    return 1;
  }
  return 0;
}
