// Sending the tax system's queue without holding up the windows: the
// program's own command "pelarin-admin taxpayers send" runs as a process of
// its own, with its own database connection, while the user keeps working.
// The queue is written step by step, so that process may end at any instant
// (the program closing included) and the next run resumes where it was. When
// it ends the windows are told (TaxQueueNotice) and read the standing again.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QProcess;

class TaxBackgroundSend : public QObject {
  Q_OBJECT
public:
  static TaxBackgroundSend *instance();

  // Starts a run unless one is going or the key cannot be used; true when one
  // started. A key under a password needs the password of this run: asked for
  // once (TaxKeyUnlock) and handed to the run through its standard input
  // (--password-stdin), never through a file. userAsked: the user asked for a
  // sending, so the password is asked for even after an earlier cancel.
  bool start(bool userAsked = false);
  bool running() const;
  // The same, only when the last run started at least that long ago: the
  // periodic try while something waits, without a run every minute.
  bool startIfDue(qint64 gapMs);
  static constexpr qint64 kRetryMs = 5 * 60000;

  // Another program and arguments for a run (tests); by default
  // "<program folder>/pelarin-admin taxpayers send --folder <program folder>".
  void setCommand(const QString &program, const QStringList &arguments);

signals:
  void finished(int exitCode);

private:
  TaxBackgroundSend();
  QProcess *m_process = nullptr;
  QString m_program;
  QStringList m_arguments;
  qint64 m_startedAt = 0; // ms since the epoch; 0 = never
};
