/*
 * Turns an error into a line of the log file, a message for the user and a text telling what could
 * not be saved or deleted. ErrorRecorder and ErrorRecorder_2 format the line, append it, then pass
 * the message to the presenter, one function object shared by the whole process. Until
 * SetErrorPresenter installs one, errors are still logged and composed.
 */
#include "common/errorlog.h"

#include "common/appvalues.h"
#include "common/clock.h"

#include <QDir>
#include <QFile>

namespace {
// A function-local static is built on first use, so a presenter can be installed even while other
// files' globals are being set up.
std::function<void(const QString &)> &presenter() {
  static std::function<void(const QString &)> p;
  return p;
}

void present(const QString &text) {
  if (presenter())
    presenter()(text);
}
} // namespace

QString ErrorLog::path() { return QDir::current().filePath(QStringLiteral("Error.log")); }

QString ErrorLog::formatLine(const ZvError &error, const QString &formName, const QString &formCaption) {
  QString line = error.className() + QStringLiteral("---") + error.message() + QStringLiteral("/");
  // A null name drops the window part; an empty one keeps its slashes, as in
  // "class---message//caption/".
  if (!formName.isNull())
    line += formName + QStringLiteral("/") + formCaption + QStringLiteral("/");
  line += Clock::now().time().toString(QStringLiteral("HH:mm:ss")) + TodayDate + QStringLiteral("\r\n");
  return line;
}

bool ErrorLog::append(const QString &line) {
  QFile file(path());
  if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
    return false;
  const QByteArray bytes = line.toUtf8();
  const bool written = file.write(bytes) == bytes.size();
  file.close();
  // The error is read after close(), because buffered bytes may reach the disk only then and fail
  // there.
  return written && file.error() == QFileDevice::NoError;
}

namespace TLib {

void SetErrorPresenter(std::function<void(const QString &)> p) { presenter() = std::move(p); }

QString ComposeErrorText(const ZvError &errorMessage, const QString &primaryText) {
  const QString &message = errorMessage.message();
  // The database words a duplicate or a refused delete its own way; both wordings count.
  if (message.contains(QStringLiteral("duplicate key"), Qt::CaseInsensitive) ||
      message.contains(QStringLiteral("UNIQUE constraint failed"), Qt::CaseInsensitive))
    return primaryText + QStringLiteral(" وارد شده تکراری است.");
  if (message.contains(QStringLiteral("DELETE statement conflicted")) ||
      message.contains(QStringLiteral("FOREIGN KEY constraint failed"), Qt::CaseInsensitive))
    return QStringLiteral("جهت حذف ابتدا باید ") + primaryText + QStringLiteral(" را حذف کنید.");
  // The wording is tested first, so this general text is left for database errors that are neither
  // a duplicate nor a refused delete.
  if (errorMessage.className() == QLatin1String(ZvErrorClass::Database))
    return QStringLiteral("امكان ذخيره درست اطلاعات وجود ندارد.");
  return QStringLiteral("ذخیره اطلاعات امکان‌پذیر نیست.");
}

// A null formName becomes an empty one, so lines from here keep the window part, while
// ErrorRecorder_2 passes null to leave it out.
QString ErrorRecorder(const ZvError &errorMessage, const QString &formName, const QString &formCaption,
                      const QString &primaryText) {
  // A log that cannot be written must not keep the user from the message.
  ErrorLog::append(ErrorLog::formatLine(errorMessage, formName.isNull() ? QString("") : formName, formCaption));
  present(errorMessage.message());
  return ComposeErrorText(errorMessage, primaryText);
}

void ErrorRecorder_2(const ZvError &errorMessage) {
  ErrorLog::append(ErrorLog::formatLine(errorMessage, QString(), QString()));
  present(QStringLiteral("خطا رخ داد :") + errorMessage.message());
}

} // namespace TLib
