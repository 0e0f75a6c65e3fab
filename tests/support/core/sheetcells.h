// The cells of a written .xlsx workbook's first sheet, read back as a reader
// of the file sees them.
#pragma once

#include <QMap>
#include <QString>

struct SheetCell {
  QString value;      // an inline string's text, or a number's digits
  bool text = false;  // stored as a string, not a number
  QString formula;    // without "="
  bool operator==(const SheetCell &o) const { return value == o.value && text == o.text && formula == o.formula; }
};

// By cell name ("B2"); empty when the workbook or its sheet cannot be read.
QMap<QString, SheetCell> sheetCells(const QString &workbook);
