/*
 * Wraps event delivery so that an exception leaving a handler is caught, recorded and survived.
 * notify passes what it catches to HandleUncaughtError, which turns it into a ZvError, records it
 * and, for a lost connection, tries to reconnect. PrepareApplication sets the names, direction,
 * regional settings and Qt texts.
 */
#include "shell/pelarinapplication.h"

#include "common/connection.h"
#include "common/errorlog.h"
#include "common/zverror.h"
#include "shell/core/startupsteps.h"
#include "windowservices/messagedialog.h"
#include "windowservices/qttexts.h"

#include <typeinfo>
#ifdef __GNUG__
#include <cstdlib>
#include <cxxabi.h>
#endif

namespace {
// The class name the log records for an error that is not one of ours.
QString classNameOf(const std::exception &error) {
  // typeid on a reference gives the thrown object's real type, not std::exception.
  const char *mangled = typeid(error).name();
#ifdef __GNUG__
  int status = 0;
  char *plain = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  // The demangled text is allocated with malloc, hence free; when demangling fails, the mangled
  // name is used.
  if (status == 0 && plain) {
    const QString name = QString::fromLatin1(plain);
    std::free(plain);
    return name;
  }
#endif
  return QString::fromLatin1(mangled);
}
} // namespace

PelarinApplication::PelarinApplication(int &argc, char **argv) : QApplication(argc, argv) {
  TLib::InstallMessagePresenter();
}

bool PelarinApplication::notify(QObject *receiver, QEvent *event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception &error) {
    TLib::HandleUncaughtError(error);
  } catch (...) {
    TLib::HandleUncaughtError(ZvError(QStringLiteral("Exception"), QStringLiteral("Unknown error")));
  }
  return false;
}

namespace Startup {

void PrepareApplication() {
  QApplication::setApplicationName(QStringLiteral("Pelarin"));
  QApplication::setOrganizationName(QStringLiteral("Zerovan"));
  QApplication::setLayoutDirection(Qt::RightToLeft);
  Startup::ApplyProcessRegionalSettings();
  // Persian captions of the standard boxes' buttons, when Qt's translations are installed.
  TLib::InstallQtTexts();
}

} // namespace Startup

namespace TLib {

void HandleUncaughtError(const std::exception &error) {
  const auto *own = dynamic_cast<const ZvError *>(&error);
  // Foreign errors are wrapped, so the connection test below can rely on a class name and message
  // for both kinds.
  const ZvError recorded = own ? *own : ZvError(classNameOf(error), QString::fromUtf8(error.what()));
  ErrorRecorder_2(recorded);
  if (recorded.className() == QLatin1String("EOleException") &&
      recorded.message().contains(QLatin1String("connection"), Qt::CaseInsensitive)) {
    // This runs inside notify's catch block, so a ZvError escaping from here would leave notify;
    // it is only recorded.
    try {
      TConnectionForm::reconnect(1500);
    } catch (const ZvError &reconnectError) {
      ErrorRecorder_2(reconnectError);
    }
  }
}

} // namespace TLib
