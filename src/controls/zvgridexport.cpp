// Export of grid rows to an .xlsx workbook, as the grid shows them.
#include "controls/zvgrid.h"

#include "common/atomicreplace.h"

#include <QFile>
#include <QHeaderView>
#include <QTableView>
#include <cstring>
#include <map>
#include <xlsxwriter.h>

namespace {

QByteArray cellName(lxw_row_t row, lxw_col_t col) {
  char name[32];
  lxw_rowcol_to_cell(name, row, col);
  return QByteArray(name);
}

} // namespace

bool ZvGrid::writeXlsx(const QString &target, const std::vector<int> &records, QString *error,
                       const ExportProgress &progress) const {
  if (error)
    error->clear();
  // Written beside the target and renamed at the end: no half workbook ever stands at its name.
  const QString path = AtomicReplace::BesidePath(target, QStringLiteral("part"));
  const ZvGridData &data = m_model->store();
  const QVector<ZvGridColumn> cols = m_model->columns();

  // The shown data columns in the order they stand on screen; column A is the
  // first one, at the right edge of the right-to-left sheet as in the grid.
  QHeaderView *header = view()->horizontalHeader();
  std::vector<int> shown;
  for (int visual = 0; visual < header->count(); ++visual) {
    const int logical = header->logicalIndex(visual);
    const int dc = m_model->dataColumn(logical);
    if (dc >= 0 && !header->isSectionHidden(logical))
      shown.push_back(dc);
  }

  // Rows go out in order straight to the sheet's file, texts inline: no table
  // of every cell and no shared-string table to search, which for a long list
  // cost more than the rest of the export.
  lxw_workbook_options options{};
  options.constant_memory = LXW_TRUE;
  lxw_workbook *book = workbook_new_opt(QFile::encodeName(path).constData(), &options);
  if (!book) {
    if (error)
      *error = QStringLiteral("cannot create %1").arg(target);
    return false;
  }
  lxw_worksheet *sheet = workbook_add_worksheet(book, nullptr);
  worksheet_right_to_left(sheet);

  lxw_format *titleFormat = workbook_add_format(book);
  format_set_bold(titleFormat);
  format_set_align(titleFormat, LXW_ALIGN_CENTER);
  format_set_bg_color(titleFormat, 0xE8E8E8);
  format_set_border(titleFormat, LXW_BORDER_THIN);
  std::map<QString, lxw_format *> numberFormats;
  auto numberFormat = [&](const QString &format, bool bold) -> lxw_format * {
    if (format.isEmpty() && !bold)
      return nullptr;
    const QString key = format + (bold ? QStringLiteral("|b") : QString());
    auto it = numberFormats.find(key);
    if (it != numberFormats.end())
      return it->second;
    lxw_format *f = workbook_add_format(book);
    if (!format.isEmpty())
      format_set_num_format(f, format.toUtf8().constData());
    if (bold)
      format_set_bold(f);
    numberFormats[key] = f;
    return f;
  };

  // What each exported column needs on every row, looked up once.
  struct Out {
    int dc;
    int field;
    lxw_format *format;
  };
  std::vector<Out> outs;
  outs.reserve(shown.size());
  for (std::size_t c = 0; c < shown.size(); ++c) {
    const ZvGridColumn &column = cols[shown[c]];
    const lxw_col_t xc = lxw_col_t(c);
    worksheet_set_column_pixels(sheet, xc, xc, uint32_t(qMax(30, column.width)), nullptr);
    worksheet_write_string(sheet, 0, xc, column.title.toUtf8().constData(), titleFormat);
    outs.push_back({shown[c], m_model->fieldOfColumn(shown[c]), numberFormat(column.format, false)});
  }

  QByteArray text; // a cell's text with its closing NUL
  lxw_row_t row = 1;
  const qint64 total = qint64(records.size());
  bool stopped = false;
  for (int record : records) {
    if (progress && (row - 1) % 500 == 0 && !progress(qint64(row - 1), total)) {
      stopped = true;
      break;
    }
    for (std::size_t c = 0; c < outs.size(); ++c) {
      const Out &out = outs[c];
      const int f = out.field;
      if (f < 0 || data.isNull(record, f))
        continue;
      const lxw_col_t xc = lxw_col_t(c);
      switch (data.kind(f)) {
      case ZvGridData::Kind::Integer:
        worksheet_write_number(sheet, row, xc, double(data.intValue(record, f)), out.format);
        continue;
      case ZvGridData::Kind::Real:
        worksheet_write_number(sheet, row, xc, data.realValue(record, f), out.format);
        continue;
      case ZvGridData::Kind::Text:
        if (!out.format) { // shown as stored: its bytes as they are
          const QByteArrayView bytes = data.utf8(record, f);
          text.resize(bytes.size()); // keeps its room and the closing NUL
          if (!bytes.isEmpty())
            std::memcpy(text.data(), bytes.data(), std::size_t(bytes.size()));
          worksheet_write_string(sheet, row, xc, text.constData(), nullptr);
          continue;
        }
        break;
      default:
        break;
      }
      bool isNumber = false;
      const double number = out.format ? data.text(record, f).trimmed().toDouble(&isNumber) : 0.0;
      if (isNumber)
        worksheet_write_number(sheet, row, xc, number, out.format);
      else
        worksheet_write_string(sheet, row, xc, m_model->displayText(record, out.dc).toUtf8().constData(), nullptr);
    }
    ++row;
  }

  // Footers of the exported rows, as formulas that carry their values.
  const lxw_row_t first = 1, last = row - 1;
  for (std::size_t c = 0; c < shown.size(); ++c) {
    const int dc = shown[c];
    const ZvFooterKind kind = cols[dc].footer;
    if (kind == ZvFooterKind::None)
      continue;
    const lxw_col_t xc = lxw_col_t(c);
    lxw_format *fmt = numberFormat(kind == ZvFooterKind::Sum ? cols[dc].format : QString(), true);
    if (kind == ZvFooterKind::Count) {
      const double count = double(records.size());
      if (records.empty())
        worksheet_write_number(sheet, row, xc, 0, fmt);
      else
        worksheet_write_formula_num(
            sheet, row, xc,
            QByteArray("=ROWS(" + cellName(first, xc) + ":" + cellName(last, xc) + ")").constData(), fmt, count);
      continue;
    }
    const int f = m_model->fieldOfColumn(dc);
    double sum = 0;
    for (int record : records)
      if (f >= 0)
        sum += data.realValue(record, f);
    if (records.empty())
      worksheet_write_number(sheet, row, xc, 0, fmt);
    else
      worksheet_write_formula_num(
          sheet, row, xc, QByteArray("=SUM(" + cellName(first, xc) + ":" + cellName(last, xc) + ")").constData(),
          fmt, sum);
  }

  const lxw_error result = workbook_close(book);
  if (stopped) {
    QFile::remove(path);
    return false;
  }
  if (result != LXW_NO_ERROR) {
    QFile::remove(path);
    if (error)
      *error = QString::fromUtf8(lxw_strerror(result));
    return false;
  }
  QString renameError;
  if (!AtomicReplace::RenameOver(path, target, &renameError)) {
    QFile::remove(path);
    if (error)
      *error = renameError;
    return false;
  }
  if (progress)
    progress(total, total);
  return true;
}
