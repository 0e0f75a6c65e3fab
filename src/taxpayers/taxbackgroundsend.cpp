#include "taxpayers/taxbackgroundsend.h"

#include "common/clock.h"
#include "common/programfolder.h"
#include "taxpayers/core/taxkeys.h"
#include "taxpayers/taxstatusindicator.h"

#include <QDir>
#include <QProcess>

TaxBackgroundSend *TaxBackgroundSend::instance() {
  static TaxBackgroundSend *sender = new TaxBackgroundSend;
  return sender;
}

TaxBackgroundSend::TaxBackgroundSend() = default;

bool TaxBackgroundSend::keyReady(const QString &programFolder) {
  QString why;
  return Taxpayers::LoadSigner(programFolder, QByteArray(), &why) != nullptr;
}

void TaxBackgroundSend::setCommand(const QString &program, const QStringList &arguments) {
  m_program = program;
  m_arguments = arguments;
}

bool TaxBackgroundSend::running() const { return m_process && m_process->state() != QProcess::NotRunning; }

bool TaxBackgroundSend::start() {
  if (running() || !keyReady(ProgramFolder::path()))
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
  if (m_program.isEmpty()) {
    // The program's own command, beside it in the program folder, on this folder's database.
    const QString folder = ProgramFolder::path();
    m_process->start(QDir(folder).filePath(QStringLiteral("pelarin-admin")),
                     {QStringLiteral("taxpayers"), QStringLiteral("send"), QStringLiteral("--folder"), folder});
    return true;
  }
  m_process->start(m_program, m_arguments);
  return true;
}

bool TaxBackgroundSend::startIfDue(qint64 gapMs) {
  if (m_startedAt != 0 && Clock::now().toMSecsSinceEpoch() - m_startedAt < gapMs)
    return false;
  return start();
}
