// Answers modal windows from a timer so that no test ever blocks on one: the
// driver polls QApplication::activeModalWidget(), hands every new modal window
// to the next queued action and, when a modal window is still open after the
// deadline, closes it itself and notes the time-out.
#pragma once

#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QQueue>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <functional>

class ModalDriver : public QObject {
  Q_OBJECT
public:
  using Action = std::function<void(QWidget *modal)>;

  explicit ModalDriver(int deadlineMs = 5000, QObject *parent = nullptr);
  ~ModalDriver() override;

  // Actions for the next modal windows, in order. A modal window that finds no
  // action waits for its deadline.
  ModalDriver &then(Action action);

  // Ready-made actions.
  static Action pressKey(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
  static Action clickButton(const QString &objectName);
  static Action clickStandardButton(QMessageBox::StandardButton button);
  static Action closeWindow();
  // Does nothing: the window stays open (until the test or the deadline closes it).
  static Action leaveOpen();

  // Called with every modal window when it is first seen, before its action.
  std::function<void(QWidget *modal)> onSeen;

  int seenCount() const { return m_seen; }
  // objectName of every modal window seen, in order.
  QStringList seenNames() const { return m_names; }
  // Text of every modal window seen (a message box's text, or its "Label1").
  QStringList seenTexts() const { return m_texts; }
  bool timedOut() const { return m_timedOut; }
  bool idle() const { return m_actions.isEmpty(); }

  // The text a modal window shows: QMessageBox::text() or its QLabel "Label1".
  static QString textOf(QWidget *modal);

private:
  void poll();

  QTimer m_timer;
  int m_deadlineMs;
  QQueue<Action> m_actions;
  QPointer<QWidget> m_current;
  qint64 m_currentSince = 0;
  int m_seen = 0;
  QStringList m_names;
  QStringList m_texts;
  bool m_timedOut = false;
};

// Sends the text as one key press and release per character, each carrying
// its text (QTest::keyClicks can crash on Persian text). The events go through
// the application, so its event filters see them.
void typeText(QWidget *target, const QString &text);

// Processes events until the predicate holds or the time is up; the predicate
// is asked again every pollMs (more for one that is costly to ask).
bool waitUntil(const std::function<bool()> &predicate, int timeoutMs = 3000, int pollMs = 5);

// With PELARIN_SCREENSHOT_DIR set: the program's font for the pictures, and the
// window saved there as fileName. Nothing without it.
void useProgramFontForScreenshots();
void saveScreenshot(QWidget *window, const QString &fileName);
