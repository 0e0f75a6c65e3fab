// The two ways a window is shown (docked into the main window's page, or as a
// modal dialog centred on the main window), the dimming layer behind modal
// windows, the please-wait notice and the information labels.
#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

class QLabel;
class QMainWindow;
class QTabWidget;

// The window docked in the main window's page; null when nothing is docked.
extern QWidget *DockedWindow;

// The dimming layer: while a modal window is open (and DimBehindDialogs is
// true) it lies over the whole main window in RGB 217, 217, 225 at opacity
// 200/255. It is a layer inside the main window rather than a window of its own,
// so the see-through look needs no compositing window manager.
class TDimmerForm : public QWidget {
  Q_OBJECT
public:
  explicit TDimmerForm(QWidget *parent = nullptr);
  static QColor colour() { return QColor(217, 217, 225, 200); }
  // Takes the window's whole area and shows itself over it.
  void coverWindow(QWidget *window);

protected:
  void paintEvent(QPaintEvent *event) override;
};

// Borderless 301 x 127 notice with two centred lines, centred on the main window.
class TPleasewaitForm : public QWidget {
  Q_OBJECT
public:
  explicit TPleasewaitForm(QWidget *parent = nullptr);

protected:
  void paintEvent(QPaintEvent *event) override;
};

namespace TLib {

// Tells the services the main window and its page (a QTabWidget with the one
// page TabSheet1). Creates the dimming layer and the please-wait notice once and
// starts watching modal windows for the dimming. Call once, at start-up.
void SetMainWindow(QMainWindow *main, QTabWidget *page);

// The windows created by SetMainWindow (null before it ran).
TDimmerForm *DimmerForm();
TPleasewaitForm *PleasewaitForm();

// Docks the (already created) window into the page, replacing the docked one.
// The window's objectName is its form name; the window right and the action
// rights of the signed-in user's group are applied first. A refused window is
// freed and the page stays empty. The page owns the docked window.
void show(QWidget *window);

// Shows the (already created) window modally, centred on the main window, and
// returns when it closes; the window is freed then. AutoSetting: dialog border,
// no close box, empty caption. Action rights apply; window rights do not.
void ShowDialog(QWidget *window, bool AutoSetting = true);

// The window at the size it prefers, or smaller where the screen is smaller
// (a 1024 x 768 screen): never larger than the screen's free area.
void ResizeWithinScreen(QWidget *window, const QSize &preferred);

// Shows the please-wait notice and paints it at once / hides it. Without
// runEvents the notice is painted without running the event loop (shown from
// inside a wait that must not run other windows' work).
void ShowPleaseWait(bool runEvents = true);
void HidePleaseWait();

// Shows the text in the label in that colour (blinking or not) until changed.
void InformationLabel(QLabel *ALabel, const QString &Text, const QColor &Color, bool Blink);
// Shows the text in that colour now and hides the label after ShowTime ms.
// Every call has its own timer: the first timer to run out hides the label,
// whatever it shows then.
void InformationLabel_2(QLabel *ALabel, const QString &Text, int ShowTime, const QColor &Colour);

// The colours of the information labels: success and failure.
inline QColor SuccessColor() {
  return QColor(0, 128, 0);
}
inline QColor FailureColor() {
  return QColor(255, 0, 0);
}

} // namespace TLib
