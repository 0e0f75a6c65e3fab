/*
 * Moves setting values as text between callers and two separate stores: rows of the Setting table,
 * reached through SQL with bound parameters, and a per-user QSettings store that is opened anew on
 * each call.
 */
#include "common/settings.h"

#include "common/records.h"
#include "common/zverror.h"

#include <QSettings>
#include <QSqlQuery>

namespace TLib {

QString ReadSetting(const QString &name) {
  const QVariant value =
      ScalarQuery(QStringLiteral("SELECT SettingValue FROM Setting WHERE SettingName = ?"), {name});
  return value.isNull() ? QString() : value.toString();
}

bool WriteSetting(const QString &name, const QString &value) {
  return ExecSql(QStringLiteral("UPDATE Setting SET SettingValue = ? WHERE SettingName = ?"), {value, name}) > 0;
}

QString GetSetting(const QString &strVarName) {
  QSettings store(QStringLiteral("Zerovan"), QStringLiteral("Pelarin"));
  if (store.status() != QSettings::NoError)
    return {};
  return store.value(strVarName).toString();
}

void SaveSetting(const QString &strVarName, const QString &strValue) {
  QSettings store(QStringLiteral("Zerovan"), QStringLiteral("Pelarin"));
  store.setValue(strVarName, strValue);
  // setValue only changes the value in memory; sync writes it out now, so that the status read
  // next reflects a failed write.
  store.sync();
  if (store.status() != QSettings::NoError)
    throw ZvError(ZvErrorClass::InputOutput,
                  QStringLiteral("Cannot write the setting %1 to %2").arg(strVarName, store.fileName()));
}

} // namespace TLib
