// The data a report prints: named datasets (typed values, NULL printed as empty)
// and variables. A variable's value is plain text: it is printed as it is and
// never read as an expression, so quotes and brackets in it are harmless.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

class QSqlQuery;

namespace Report {

class ReportDataset {
public:
  ReportDataset() = default;
  ReportDataset(QString name, QStringList fields) : m_name(std::move(name)), m_fields(std::move(fields)) {}

  const QString &name() const { return m_name; }
  const QStringList &fields() const { return m_fields; }
  int rowCount() const { return m_rows.size(); }
  // -1 when the dataset has no such field (names compare without case).
  int fieldIndex(const QString &field) const;
  // An invalid QVariant for an unknown field, a row out of range or NULL.
  QVariant value(int row, const QString &field) const;
  QVariant value(int row, int column) const;
  void appendRow(QVector<QVariant> row);
  void setValue(int row, const QString &field, const QVariant &value);
  // A field the program computes; added empty on every row unless it is there.
  void addField(const QString &field);

  // Every row of an executed query, with the query's column names.
  static ReportDataset fromQuery(const QString &name, QSqlQuery &query);

private:
  QString m_name;
  QStringList m_fields;
  QVector<QVector<QVariant>> m_rows;
};

class ReportData {
public:
  void addDataset(ReportDataset dataset);
  const ReportDataset *dataset(const QString &name) const; // nullptr when unknown
  ReportDataset *dataset(const QString &name);

  void setVariable(const QString &name, const QString &value) { m_variables.insert(name, value); }
  bool hasVariable(const QString &name) const { return m_variables.contains(name); }
  QString variable(const QString &name) const { return m_variables.value(name); }
  const QHash<QString, QString> &variables() const { return m_variables; }

private:
  QVector<ReportDataset> m_datasets;
  QHash<QString, QString> m_variables;
};

} // namespace Report
