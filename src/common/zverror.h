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
} // namespace ZvErrorClass
