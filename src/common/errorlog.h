// The error log Error.log (in the working folder, one appended line per error)
// and the two recorders that write it and tell the user.
#pragma once

#include "common/zverror.h"

#include <QString>
#include <functional>

namespace ErrorLog {
// class---message/[window/caption/]time date, CR LF. Window and caption only when given.
QString formatLine(const ZvError &error, const QString &formName, const QString &formCaption);
// Appends one line to Error.log; false when the file cannot be written (never throws).
bool append(const QString &line);
// The log file's path (the working folder's Error.log).
QString path();
} // namespace ErrorLog

namespace TLib {

// Shows an error text to the user. The windows install the program's message
// dialog here; without one nothing is shown.
void SetErrorPresenter(std::function<void(const QString &)> presenter);

// Records the error with the window's name and caption and shows its message.
// Returns the composed text about what could not be saved or deleted.
QString ErrorRecorder(const ZvError &errorMessage, const QString &formName, const QString &formCaption,
                      const QString &primaryText);
// Records the error and shows "خطا رخ داد :" with its message.
void ErrorRecorder_2(const ZvError &errorMessage);

// The composed text of ErrorRecorder, by the error's class and wording.
QString ComposeErrorText(const ZvError &errorMessage, const QString &primaryText);

} // namespace TLib
