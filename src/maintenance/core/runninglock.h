// The mark that Pelarin is running on a program folder: a lock file beside the
// database, held by the running program. pelarin-admin refuses to restore while
// another process holds it, and holds it itself while it restores. A lock left
// by a process that ended, or left unreadable by a power cut, is taken over.
#pragma once

#include <QString>
#include <memory>

class QLockFile;

namespace RunningLock {

// <programFolder>/DB/Pelarin.lock
QString LockPath(const QString &programFolder);

enum class Result {
  Acquired,
  HeldElsewhere, // another running process holds it
  Unavailable    // no lock can be made there (no DB folder yet, no rights)
};

class Holder {
public:
  Holder();
  ~Holder();
  Holder(const Holder &) = delete;
  Holder &operator=(const Holder &) = delete;
  // Takes the lock without waiting.
  Result tryAcquire(const QString &programFolder);
  // True only when taken.
  bool acquire(const QString &programFolder) { return tryAcquire(programFolder) == Result::Acquired; }
  void release();
  bool held() const;

private:
  std::unique_ptr<QLockFile> m_lock;
};

} // namespace RunningLock
