// An update database (Update/DB.sqlite below a program folder) made from
// db/update_schema.sql, with the rows a test stores in it.
#pragma once

#include <QString>
#include <QVariant>

class UpdateDbFixture {
public:
  // Creates <programFolder>/Update/DB.sqlite from the schema (replacing one there).
  explicit UpdateDbFixture(const QString &programFolder);
  ~UpdateDbFixture();
  UpdateDbFixture(const UpdateDbFixture &) = delete;
  UpdateDbFixture &operator=(const UpdateDbFixture &) = delete;

  QString path() const { return m_path; }
  void addScript(qint64 id, double dbVer, const QString &appVer, const QString &sqlText);
  void setScript(qint64 id, const QString &sqlText);

private:
  void exec(const QString &sql, const QVariantList &values = {});
  QString m_path;
  QString m_connection;
};
