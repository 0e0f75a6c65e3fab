/*
 * Lets a test act on a window while the test's own call is blocked in that window's exec(), whose
 * nested event loop still fires the driver's timer. Each poll compares the active modal widget
 * with m_current: a new one is recorded and given one queued action, a known one is only checked
 * against the deadline. The static functions build those actions as closures that run later, with
 * the window as argument. The free functions send text, wait for a condition and take pictures
 * without a driver.
 */
#include "modaldriver.h"

#include "core/testdb.h"

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QtTest>

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QTest>

ModalDriver::ModalDriver(int deadlineMs, QObject *parent) : QObject(parent), m_deadlineMs(deadlineMs) {
  m_timer.setInterval(15);
  connect(&m_timer, &QTimer::timeout, this, &ModalDriver::poll);
  m_timer.start();
}

ModalDriver::~ModalDriver() {
  m_timer.stop();
}

ModalDriver &ModalDriver::then(Action action) {
  m_actions.enqueue(std::move(action));
  return *this;
}

QString ModalDriver::textOf(QWidget *modal) {
  // Message boxes are asked first; other windows must have the label, or the text is empty.
  if (auto *box = qobject_cast<QMessageBox *>(modal))
    return box->text();
  if (auto *label = modal->findChild<QLabel *>(QStringLiteral("Label1")))
    return label->text();
  return QString();
}

void ModalDriver::poll() {
  QWidget *modal = QApplication::activeModalWidget();
  if (!modal || !modal->isVisible())
    return;
  const qint64 now = QDateTime::currentMSecsSinceEpoch();
  // m_current is a QPointer and turns null when its window is deleted, so a later window at the
  // same address still counts as new.
  if (modal != m_current) {
    m_current = modal;
    m_currentSince = now;
    ++m_seen;
    m_names << modal->objectName();
    m_texts << textOf(modal);
    if (onSeen)
      onSeen(modal);
    if (!m_actions.isEmpty()) {
      Action action = m_actions.dequeue();
      // The window may be deleted before the queued call runs; the guarded pointer then skips the
      // action, which is used up all the same.
      QPointer<QWidget> target(modal);
      // Queued, so an action that opens another modal window does not stop the polling.
      QTimer::singleShot(0, this, [action, target] {
        if (target)
          action(target);
      });
    }
    return;
  }
  // Also covers a window whose action ran but did not close it. With 5000 ms, a window seen at
  // 1000 is closed by the first poll after 6000.
  if (now - m_currentSince > m_deadlineMs) {
    m_timedOut = true;
    if (auto *dialog = qobject_cast<QDialog *>(modal))
      dialog->reject();
    else
      modal->close();
    // Forgetting the window means that one which survives reject() or close() is taken up as new
    // by the next poll, with a fresh deadline.
    m_current = nullptr;
  }
}

ModalDriver::Action ModalDriver::pressKey(int key, Qt::KeyboardModifiers modifiers) {
  return [key, modifiers](QWidget *modal) {
    // Keys go to the control holding the focus, as from a keyboard, and to the window itself when
    // none does.
    QWidget *target = modal->focusWidget() ? modal->focusWidget() : modal;
    QTest::keyClick(target, Qt::Key(key), modifiers);
  };
}

ModalDriver::Action ModalDriver::clickButton(const QString &objectName) {
  return [objectName](QWidget *modal) {
    // A missing button is passed over silently; the window then stays open until the deadline, and
    // timedOut() tells.
    if (auto *button = modal->findChild<QAbstractButton *>(objectName))
      button->click();
  };
}

ModalDriver::Action ModalDriver::clickStandardButton(QMessageBox::StandardButton which) {
  return [which](QWidget *modal) {
    if (auto *box = qobject_cast<QMessageBox *>(modal))
      if (QAbstractButton *button = box->button(which))
        button->click();
  };
}

ModalDriver::Action ModalDriver::closeWindow() {
  return [](QWidget *modal) { modal->close(); };
}

ModalDriver::Action ModalDriver::leaveOpen() {
  return [](QWidget *) {};
}

void typeText(QWidget *target, const QString &text) {
  for (const QChar c : text) {
    const QString one(c);
    // Key code 0: the receiver gets the character from the event's text alone.
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, one);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, one);
    QApplication::sendEvent(target, &release);
  }
}

bool waitUntil(const std::function<bool()> &predicate, int timeoutMs, int pollMs) {
  QElapsedTimer clock;
  clock.start();
  // The predicate is asked before the clock, so one that already holds returns true without
  // processing events, even with a time-out of 0.
  while (!predicate()) {
    if (clock.elapsed() > timeoutMs)
      return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QTest::qWait(pollMs);
  }
  return true;
}

void useProgramFontForScreenshots() {
  if (!qEnvironmentVariableIsSet("PELARIN_SCREENSHOT_DIR"))
    return;
  const int id = QFontDatabase::addApplicationFont(sourcePath("resources/fonts/Vazirmatn-Regular.ttf"));
  // Registered only to make the bold weight available; the family name comes from the regular
  // file.
  QFontDatabase::addApplicationFont(sourcePath("resources/fonts/Vazirmatn-Bold.ttf"));
  QApplication::setFont(QFont(QFontDatabase::applicationFontFamilies(id).value(0), 9));
}

// A failed QVERIFY marks the running test as failed but returns only from this function, so the
// caller goes on.
void saveScreenshot(QWidget *window, const QString &fileName) {
  const QString folder = qEnvironmentVariable("PELARIN_SCREENSHOT_DIR");
  if (!folder.isEmpty())
    QVERIFY(window->grab().save(QDir(folder).filePath(fileName)));
}
