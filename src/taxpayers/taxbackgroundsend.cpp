#include "taxpayers/taxbackgroundsend.h"

#include "common/clock.h"
#include "common/programfolder.h"
#include "taxpayers/taxkeyunlock.h"
#include "taxpayers/taxstatusindicator.h"

#include <QApplication>
#include <QDir>
#include <QProcess>

TaxBackgroundSend *TaxBackgroundSend::instance() {
  static TaxBackgroundSend *sender = new TaxBackgroundSend;
  return sender;
}

TaxBackgroundSend::TaxBackgroundSend() = default;

void TaxBackgroundSend::setCommand(const QString &program, const QStringList &arguments) {
  m_program = program;
  m_arguments = arguments;
}

bool TaxBackgroundSend::running() const { return m_process && m_process->state() != QProcess::NotRunning; }

bool TaxBackgroundSend::start(bool userAsked) {
  if (running())
    return false;
  const std::optional<QByteArray> password =
      TaxKeyUnlock::Password(QApplication::activeWindow(), ProgramFolder::path(),
                             userAsked ? TaxKeyUnlock::Ask::Always : TaxKeyUnlock::Ask::UnlessRefused);
  if (!password)
    return false;
  if (!m_process) {
    m_process = new QProcess(this);
    m_process->setObjectName(QStringLiteral("TaxSendProcess"));
    // Its lines are the command's own report; the queue in the database is what the windows read.
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    m_process->setStandardOutputFile(QProcess::nullDevice());
    connect(m_process, &QProcess::finished, this, [this](int exitCode) {
      TaxQueueNotice::notify();
      emit finished(exitCode);
    });
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
      if (error == QProcess::FailedToStart)
        emit finished(-1);
    });
  }
  m_startedAt = Clock::now().toMSecsSinceEpoch();
  // By default the program's own command, beside it in the program folder, on this folder's database.
  const QString folder = ProgramFolder::path();
  const QString program = m_program.isEmpty() ? QDir(folder).filePath(QStringLiteral("pelarin-admin")) : m_program;
  QStringList arguments = m_program.isEmpty() ? QStringList{QStringLiteral("taxpayers"), QStringLiteral("send"),
                                                             QStringLiteral("--folder"), folder}
                                              : m_arguments;
  if (!password->isEmpty())
    arguments << QStringLiteral("--password-stdin");
  m_process->start(program, arguments);
  // The password through the pipe only: on no disk, in no argument another user could list.
  if (!password->isEmpty())
    m_process->write(*password + '\n');
  m_process->closeWriteChannel();
  return true;
}

bool TaxBackgroundSend::startIfDue(qint64 gapMs) {
  if (m_startedAt != 0 && Clock::now().toMSecsSinceEpoch() - m_startedAt < gapMs)
    return false;
  return start();
}
