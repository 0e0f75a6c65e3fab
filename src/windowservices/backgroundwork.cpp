/*
 * Keeps windows responsive during long work in two ways that share one dialog setup.
 * RunInBackground puts the work on a thread and runs a local event loop, whose timer polls the
 * finished flag and the progress counters. StepProgress stays on the caller's thread and handles
 * events inside step(). Cancelling only sets a flag, which the work itself must heed.
 */
#include "windowservices/backgroundwork.h"

#include <QEventLoop>
#include <QCoreApplication>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <exception>
#include <thread>

namespace TLib {

namespace {
constexpr int kShowAfterMs = 300;
constexpr int kPollMs = 40;

// The progress dialog of long work: modal, right to left, shown late by its owner.
void setUpDialog(QProgressDialog &dialog, const QString &text, bool cancellable) {
  dialog.setObjectName(QStringLiteral("ProgressDialog"));
  dialog.setLayoutDirection(Qt::RightToLeft);
  dialog.setWindowTitle(text);
  dialog.setLabelText(text);
  dialog.setWindowModality(Qt::ApplicationModal);
  dialog.setAutoClose(false);
  dialog.setAutoReset(false);
  dialog.setMinimumDuration(3600 * 1000); // shown by its owner, never by a value
  dialog.setMinimumWidth(360);
  // An empty range shows a busy bar until a total is known.
  dialog.setRange(0, 0);
  if (cancellable) {
    auto *cancel = new QPushButton(QStringLiteral("انصراف"), &dialog);
    cancel->setObjectName(QStringLiteral("CancelButton"));
    dialog.setCancelButton(cancel);
  } else {
    dialog.setCancelButton(nullptr);
  }
}
} // namespace

bool RunInBackground(QWidget *parent, const QString &text, bool cancellable,
                     const std::function<void(BackgroundProgress &progress)> &work) {
  BackgroundProgress progress;
  std::atomic<bool> finished{false};
  std::exception_ptr failure;

  QProgressDialog dialog(parent);
  setUpDialog(dialog, text, cancellable);
  // QProgressDialog shows itself at its first value; it is shown here, late, instead.
  dialog.hide();
  QObject::connect(&dialog, &QProgressDialog::canceled, &dialog, [&] {
    if (!cancellable) { // Esc cannot stop this work: the dialog stays until it ends
      if (!finished.load())
        dialog.show();
      return;
    }
    // The dialog hides itself when cancelled; it is shown again because the worker may still need
    // time to stop.
    progress.cancel();
    dialog.setLabelText(QStringLiteral("در حال توقف…"));
    dialog.show();
  });

  std::thread worker([&] {
    try {
      work(progress);
    } catch (...) {
      // An exception leaving a thread's function would terminate the program, so it is carried
      // over to the caller.
      failure = std::current_exception();
    }
    finished.store(true);
  });

  QEventLoop loop;
  QTimer poll;
  poll.setInterval(kPollMs);
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (finished.load()) {
      loop.quit();
      return;
    }
    const qint64 total = progress.total();
    if (total > 0 && dialog.isVisible()) {
      dialog.setMaximum(1000);
      // Scaled to thousandths: 50 of 200 gives 250. The cap of 999 keeps the bar short of full
      // while work still runs.
      dialog.setValue(int(qBound(qint64(0), progress.done() * 1000 / total, qint64(999))));
    }
  });
  QTimer::singleShot(kShowAfterMs, &dialog, [&] {
    if (!finished.load())
      dialog.show();
  });
  poll.start();
  // Work that has already ended needs no event loop.
  if (!finished.load())
    loop.exec();
  // The worker uses this function's locals by reference, so it must end before they go; joining
  // also makes failure readable here.
  worker.join();
  poll.stop();
  dialog.hide();
  if (failure)
    std::rethrow_exception(failure);
  return !progress.cancelled();
}

StepProgress::StepProgress(QWidget *parent, const QString &text, bool cancellable)
    : m_parent(parent), m_text(text), m_cancellable(cancellable) {
  m_clock.start();
}

StepProgress::~StepProgress() = default;

bool StepProgress::step(qint64 done, qint64 total) {
  // The dialog is created by the first step after 300 ms, so shorter work never builds one.
  if (!m_dialog && m_clock.elapsed() >= kShowAfterMs) {
    m_dialog = std::make_unique<QProgressDialog>(m_parent);
    setUpDialog(*m_dialog, m_text, m_cancellable);
    QObject::connect(m_dialog.get(), &QProgressDialog::canceled, m_dialog.get(), [this] {
      if (m_cancellable)
        m_cancelled = true;
      m_dialog->show(); // Esc does not hide it while the work goes on
    });
    m_dialog->show();
  }
  if (m_dialog && total > 0) {
    m_dialog->setMaximum(1000);
    m_dialog->setValue(int(qBound(qint64(0), done * 1000 / total, qint64(999))));
  }
  // Delivers a click on the cancel button before the flag is returned.
  if (m_dialog)
    QCoreApplication::processEvents();
  return !m_cancelled;
}

} // namespace TLib
