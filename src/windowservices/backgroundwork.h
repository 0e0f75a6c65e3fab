// Long work (an export, a backup, a restore's extraction, the update check) on
// a thread of its own while the window stays painted and answers: a progress
// dialog stands in front of it with what is being done and, where stopping is
// safe, a cancel button.
#pragma once

#include <QElapsedTimer>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>

class QProgressDialog;
class QWidget;

namespace TLib {

// What the work and the dialog tell each other; safe from any thread.
class BackgroundProgress {
public:
  // Done so far of the total (a total of 0 shows a busy bar).
  void report(qint64 done, qint64 total) {
    m_total.store(total);
    m_done.store(done);
  }
  // The user asked to stop: the work ends as soon as it safely can.
  bool cancelled() const { return m_cancel.load(); }

  void cancel() { m_cancel.store(true); }
  qint64 done() const { return m_done.load(); }
  qint64 total() const { return m_total.load(); }

private:
  std::atomic<qint64> m_done{0};
  std::atomic<qint64> m_total{0};
  std::atomic<bool> m_cancel{false};
};

// Runs work on a worker thread and returns when it has ended. Meanwhile a
// modal progress dialog "ProgressDialog" shows text (from 300 ms on, so quick
// work shows nothing), with the button "انصراف" ("CancelButton") when
// cancellable. The work must touch no window and no database connection of
// the window's thread. True when the work ran to its end, false when the user
// cancelled (whatever the work did with that). An exception of the work is
// thrown again here, on the caller's thread.
bool RunInBackground(QWidget *parent, const QString &text, bool cancellable,
                     const std::function<void(BackgroundProgress &progress)> &work);

// Long work that must stay on the window's thread (printing through its
// painter), done in steps: the work calls step() between its steps, which keeps
// the windows painted, shows the same modal dialog from 300 ms on and answers
// false once the user cancelled (when cancellable).
class StepProgress {
public:
  StepProgress(QWidget *parent, const QString &text, bool cancellable);
  ~StepProgress();
  // Done so far of the total (a total of 0 shows a busy bar); false: stop.
  bool step(qint64 done, qint64 total);

private:
  QWidget *m_parent;
  QString m_text;
  bool m_cancellable;
  bool m_cancelled = false;
  QElapsedTimer m_clock;
  std::unique_ptr<QProgressDialog> m_dialog;
};

} // namespace TLib
