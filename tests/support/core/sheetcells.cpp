/*
 * Walks the sheet's XML as a stream and gathers one cell at a time: a c start tag begins it, v, f
 * and t fill it, and the c end tag stores it under its name.
 */
#include "sheetcells.h"

#include "ziptestfiles.h"

#include <QXmlStreamReader>

QMap<QString, SheetCell> sheetCells(const QString &workbook) {
  QMap<QString, SheetCell> cells;
  QXmlStreamReader xml(zipEntry(workbook, "xl/worksheets/sheet1.xml"));
  QString name;
  SheetCell cell;
  while (!xml.atEnd()) {
    const QXmlStreamReader::TokenType token = xml.readNext();
    if (token == QXmlStreamReader::StartElement) {
      if (xml.name() == u"c") {
        name = xml.attributes().value(QStringLiteral("r")).toString();
        // Starting afresh keeps the previous cell's formula or text out of this one.
        cell = SheetCell();
        cell.text = xml.attributes().value(QStringLiteral("t")) == QLatin1String("inlineStr");
      } else if (xml.name() == u"v") {
        cell.value = xml.readElementText();
      } else if (xml.name() == u"f") {
        cell.formula = xml.readElementText();
      } else if (xml.name() == u"t") { // inside <is>, one or more runs
        cell.value += xml.readElementText();
      }
    } else if (token == QXmlStreamReader::EndElement && xml.name() == u"c") {
      cells.insert(name, cell);
    }
  }
  // A missing entry arrives as empty bytes, which the reader also reports as an error.
  if (xml.hasError())
    return {};
  return cells;
}
