/*
 * Holds report data in memory: tables of values with named fields, and a collection of them looked
 * up by name. Rows are kept as wide as the field list, so a column number from fieldIndex() fits
 * every row. Failed lookups give -1, an invalid QVariant or nullptr, not an error.
 */
#include "report/core/reportdata.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace Report {

// If a query returns two columns of the same name, the first one is found.
int ReportDataset::fieldIndex(const QString &field) const {
  for (int i = 0; i < m_fields.size(); ++i)
    if (m_fields.at(i).compare(field, Qt::CaseInsensitive) == 0)
      return i;
  return -1;
}

// Accepts the -1 of an unknown field, and turns NULL into an invalid value, so callers need only
// test isValid().
QVariant ReportDataset::value(int row, int column) const {
  if (row < 0 || row >= m_rows.size() || column < 0)
    return QVariant();
  const QVector<QVariant> &r = m_rows.at(row);
  if (column >= r.size() || r.at(column).isNull())
    return QVariant();
  return r.at(column);
}

QVariant ReportDataset::value(int row, const QString &field) const { return value(row, fieldIndex(field)); }

void ReportDataset::appendRow(QVector<QVariant> row) {
  // A short row is filled with invalid values and a long one is cut.
  row.resize(m_fields.size());
  m_rows.append(std::move(row));
}

void ReportDataset::setValue(int row, const QString &field, const QVariant &value) {
  const int column = fieldIndex(field);
  if (row < 0 || row >= m_rows.size() || column < 0)
    return;
  m_rows[row][column] = value;
}

void ReportDataset::addField(const QString &field) {
  if (fieldIndex(field) >= 0)
    return;
  m_fields << field;
  for (QVector<QVariant> &row : m_rows)
    row.resize(m_fields.size());
}

ReportDataset ReportDataset::fromQuery(const QString &name, QSqlQuery &query) {
  const QSqlRecord record = query.record();
  QStringList fields;
  for (int i = 0; i < record.count(); ++i)
    fields << record.fieldName(i);
  ReportDataset dataset(name, fields);
  // A freshly executed query stands before its first row and must be advanced; one already on a
  // row is read from that row on.
  if (!query.isValid())
    query.next();
  while (query.isValid()) {
    QVector<QVariant> row(fields.size());
    for (int i = 0; i < fields.size(); ++i)
      row[i] = query.value(i);
    dataset.m_rows.append(std::move(row));
    query.next();
  }
  return dataset;
}

// A dataset of the same name is replaced in place. Adding a new one may move the others in memory,
// so don't keep pointers from dataset() across this call.
void ReportData::addDataset(ReportDataset dataset) {
  for (ReportDataset &existing : m_datasets)
    if (existing.name() == dataset.name()) {
      existing = std::move(dataset);
      return;
    }
  m_datasets.append(std::move(dataset));
}

// Dataset names compare with case, unlike field names.
const ReportDataset *ReportData::dataset(const QString &name) const {
  for (const ReportDataset &d : m_datasets)
    if (d.name() == name)
      return &d;
  return nullptr;
}

ReportDataset *ReportData::dataset(const QString &name) {
  for (ReportDataset &d : m_datasets)
    if (d.name() == name)
      return &d;
  return nullptr;
}

} // namespace Report
