#include "windowservices/backgroundwork.h"

#include <QEventLoop>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <exception>
#include <thread>

namespace TLib {

namespace {
constexpr int kShowAfterMs = 300;
constexpr int kPollMs = 40;
} // namespace

bool RunInBackground(QWidget *parent, const QString &text, bool cancellable,
                     const std::function<void(BackgroundProgress &progress)> &work) {
  BackgroundProgress progress;
  std::atomic<bool> finished{false};
  std::exception_ptr failure;

  QProgressDialog dialog(parent);
  dialog.setObjectName(QStringLiteral("ProgressDialog"));
  dialog.setLayoutDirection(Qt::RightToLeft);
  dialog.setWindowTitle(text);
  dialog.setLabelText(text);
  dialog.setWindowModality(Qt::ApplicationModal);
  dialog.setAutoClose(false);
  dialog.setAutoReset(false);
  dialog.setMinimumDuration(3600 * 1000); // shown by the timer below, never by a value
  dialog.setMinimumWidth(360);
  dialog.setRange(0, 0);
  if (cancellable) {
    auto *cancel = new QPushButton(QStringLiteral("انصراف"), &dialog);
    cancel->setObjectName(QStringLiteral("CancelButton"));
    dialog.setCancelButton(cancel);
  } else {
    dialog.setCancelButton(nullptr);
  }
  // QProgressDialog shows itself at its first value; it is shown here, late, instead.
  dialog.hide();
  QObject::connect(&dialog, &QProgressDialog::canceled, &dialog, [&] {
    if (!cancellable) { // Esc cannot stop this work: the dialog stays until it ends
      if (!finished.load())
        dialog.show();
      return;
    }
    progress.cancel();
    dialog.setLabelText(QStringLiteral("در حال توقف…"));
    dialog.show();
  });

  std::thread worker([&] {
    try {
      work(progress);
    } catch (...) {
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
      dialog.setValue(int(qBound(qint64(0), progress.done() * 1000 / total, qint64(999))));
    }
  });
  QTimer::singleShot(kShowAfterMs, &dialog, [&] {
    if (!finished.load())
      dialog.show();
  });
  poll.start();
  if (!finished.load())
    loop.exec();
  worker.join();
  poll.stop();
  dialog.hide();
  if (failure)
    std::rethrow_exception(failure);
  return !progress.cancelled();
}

} // namespace TLib
