/*
 * Runs a program under strace with a rule that sends SIGKILL at a chosen system call, and reports
 * how the run ended. Unavailable() tells beforehand whether strace can do this on the machine, and
 * NameCalls() lists call names to pass to Run(). Programs that outlive a run are found through
 * /proc by the place of their executable and killed by KillBelow().
 */
#include "core/killrun.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

#include <csignal>

namespace KillRun {

namespace {
QString strace() { return QStandardPaths::findExecutable(QStringLiteral("strace")); }
} // namespace

QStringList NameCalls() {
  return {QStringLiteral("rename"), QStringLiteral("renameat"), QStringLiteral("renameat2"), QStringLiteral("link"),
          QStringLiteral("linkat")};
}

Result Run(const QString &syscall, int n, const QString &program, const QStringList &args,
           const QProcessEnvironment &env, int timeoutMs) {
  Result result;
  QProcess process;
  process.setProcessEnvironment(env);
  process.setProcessChannelMode(QProcess::MergedChannels);
  // The trace goes to /dev/null, so the merged output holds what the program itself printed. For
  // rename and n = 2 the rule reads inject=rename:signal=KILL:when=2. When the program makes fewer
  // calls than n it runs to its normal end and killed stays false.
  process.start(strace(), QStringList{QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-o"),
                                      QStringLiteral("/dev/null"), QStringLiteral("-e"),
                                      QStringLiteral("trace=%1").arg(syscall), QStringLiteral("-e"),
                                      QStringLiteral("inject=%1:signal=KILL:when=%2").arg(syscall).arg(n), program} +
                              args);
  if (!process.waitForStarted(10000))
    return result;
  result.started = true;
  const QDeadlineTimer deadline(timeoutMs);
  // processEvents() returns once no event is pending, so the short waitForFinished() keeps the
  // loop from spinning while a server on this thread can still answer.
  while (process.state() != QProcess::NotRunning && !deadline.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    process.waitForFinished(10);
  }
  if (process.state() != QProcess::NotRunning) {
    // kill() reaches strace, the direct child. A run that timed out is reported with started
    // false, like one that never began, but with the output read so far.
    process.kill();
    process.waitForFinished(5000);
    result.started = false;
    result.output = QString::fromUtf8(process.readAll());
    return result;
  }
  result.output = QString::fromUtf8(process.readAll());
  // strace ends as its tracee did: killed by the same signal.
  result.exitCode = process.exitCode();
  result.killed = process.exitStatus() == QProcess::CrashExit && process.exitCode() == 9;
  return result;
}

QList<qint64> ProcessesBelow(const QString &folder) {
  QList<qint64> found;
  // The links in /proc hold resolved paths, hence the canonical form; the folder must exist for
  // that. The closing slash keeps /tmp/run from matching /tmp/run2.
  const QString prefix = QFileInfo(folder).canonicalFilePath() + QLatin1Char('/');
  const QDir proc(QStringLiteral("/proc"));
  for (const QString &entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    bool number = false;
    const qint64 pid = entry.toLongLong(&number);
    // Entries such as "self" fail the number conversion. A link that cannot be read gives an empty
    // target, which does not match.
    if (number && QFile::symLinkTarget(proc.filePath(entry + QStringLiteral("/exe"))).startsWith(prefix))
      found << pid;
  }
  return found;
}

void KillBelow(const QString &folder) {
  const QDeadlineTimer deadline(10000);
  // The list is read anew each round, because a program may start another before it dies. After 10
  // seconds the loop gives up.
  for (QList<qint64> left = ProcessesBelow(folder); !left.isEmpty() && !deadline.hasExpired();
       left = ProcessesBelow(folder)) {
    for (const qint64 pid : left)
      ::kill(pid_t(pid), SIGKILL);
    QThread::msleep(10);
  }
}

QString Unavailable() {
  if (strace().isEmpty())
    return QStringLiteral("needs strace (scripts/pelarin.sh installs it)");
  QProcess probe;
  // Runs the harmless "true" with an injection rule, so a strace that rejects the rule or may not
  // trace ends with a nonzero code.
  probe.start(strace(), {QStringLiteral("-qq"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                         QStringLiteral("-e"), QStringLiteral("inject=getpid:error=EPERM"), QStringLiteral("true")});
  if (!probe.waitForFinished(10000) || probe.exitCode() != 0)
    return QStringLiteral("strace cannot trace here (ptrace not allowed)");
  return {};
}

} // namespace KillRun
