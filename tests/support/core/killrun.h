// A program run that is killed (SIGKILL, as a power cut or the task manager
// would end it) at its n-th call of one file-system call, through strace's
// fault injection. The kernel keeps everything done before, so what the folder
// holds afterwards is what a real kill at that instant leaves.
#pragma once

#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace KillRun {

// The calls that rename or link a file name (Qt's rename is renameat2).
QStringList NameCalls();

struct Result {
  bool started = false;
  bool killed = false; // ended by the injected signal
  int exitCode = -1;   // when it was not killed
  QString output;      // standard output and error
};

// Runs program with args under strace, killed at the n-th call of syscall
// (counted over all its threads). While it runs, the caller's event loop goes on
// (a loopback server of the test keeps answering).
Result Run(const QString &syscall, int n, const QString &program, const QStringList &args,
           const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment(), int timeoutMs = 120000);

// Every process whose program file lies below the folder (the programs a test
// started, and the ones they started in turn).
QList<qint64> ProcessesBelow(const QString &folder);
// Kills them and waits until none is left.
void KillBelow(const QString &folder);

// Empty when strace is there and can trace; otherwise why not.
QString Unavailable();

} // namespace KillRun
