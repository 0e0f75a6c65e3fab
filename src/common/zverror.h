// The one error type the core raises. It carries the class name the error log
// records (for example "EDatabaseError") and the message shown to the user.
#pragma once

#include <QString>
#include <exception>

class ZvError : public std::exception {
public:
  ZvError(QString className, QString message)
      : m_className(std::move(className)), m_message(std::move(message)),
        m_utf8(m_message.toUtf8()) {}
  const QString &className() const { return m_className; }
  const QString &message() const { return m_message; }
  const char *what() const noexcept override { return m_utf8.constData(); }

private:
  QString m_className;
  QString m_message;
  QByteArray m_utf8;
};

// Class names used by the core.
namespace ZvErrorClass {
inline const char *const Database = "EDatabaseError";
inline const char *const Convert = "EConvertError";
inline const char *const Picture = "EInvalidGraphic";
inline const char *const InputOutput = "EInOutError";
// The database file was held for writing by another program (another station,
// pelarin-admin, a restore) longer than a write waits.
inline const char *const Busy = "EDatabaseBusy";
// The user chose not to go on (the server's password box cancelled): the
// program ends without an error to report.
inline const char *const Abort = "EAbort";
} // namespace ZvErrorClass

// The error of a write that found the file held by another program; its
// message is the text the user sees (never the engine's own words).
inline ZvError DatabaseBusyError() {
  return ZvError(ZvErrorClass::Busy,
                 QStringLiteral("برنامه دیگری در حال نوشتن در پایگاه داده است؛ اطلاعات ذخیره نشد. "
                                "چند لحظه بعد دوباره امتحان کنید."));
}
