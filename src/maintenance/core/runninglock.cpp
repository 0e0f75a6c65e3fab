#include "maintenance/core/runninglock.h"

#include <QDir>
#include <QLockFile>

namespace RunningLock {

QString LockPath(const QString &programFolder) {
  return QDir(programFolder).filePath(QStringLiteral("DB/Pelarin.lock"));
}

Holder::Holder() = default;

Holder::~Holder() {
  release();
}

Result Holder::tryAcquire(const QString &programFolder) {
  release();
  auto lock = std::make_unique<QLockFile>(LockPath(programFolder));
  // A running program renews nothing: only a lock whose process is gone is stale.
  lock->setStaleLockTime(0);
  if (!lock->tryLock(0)) {
    // A power cut while the lock was being written leaves a file that names no
    // process (zeros); Qt never counts that as stale. Nobody holds it unless a
    // process has it locked, which removeStaleLockFile() checks.
    if (lock->error() != QLockFile::LockFailedError)
      return Result::Unavailable;
    qint64 pid = 0;
    QString host, application;
    if (lock->getLockInfo(&pid, &host, &application) || !lock->removeStaleLockFile() || !lock->tryLock(0))
      return Result::HeldElsewhere;
  }
  m_lock = std::move(lock);
  return Result::Acquired;
}

void Holder::release() {
  if (m_lock)
    m_lock->unlock();
  m_lock.reset();
}

bool Holder::held() const {
  return m_lock && m_lock->isLocked();
}

} // namespace RunningLock
