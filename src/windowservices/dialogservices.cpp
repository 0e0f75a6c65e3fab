#include "windowservices/dialogservices.h"

#include "common/appvalues.h"
#include "security/core/securityvalues.h"
#include "windowservices/rights.h"
#include "windowservices/seams.h"

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QLabel>
#include <QMainWindow>
#include <QPainter>
#include <QPointer>
#include <QGuiApplication>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

// The window now in the tab page, or null. show replaces it, and forgetDocked clears it when the
// window is destroyed by other means.
QWidget *DockedWindow = nullptr;

namespace {

QPointer<QMainWindow> g_main;
int g_dialogDepth = 0; // windows ShowDialog has open, one inside the other
QPointer<QTabWidget> g_page;
QPointer<TDimmerForm> g_dimmer;
QPointer<TPleasewaitForm> g_pleaseWait;

// The signed-in user's group as the rights read it ("" while nobody is signed in).
QString currentGroup() {
  return CurrentGroupId;
}

bool isModalWindow(QWidget *w) {
  return w && w->isWindow() && w->windowModality() != Qt::NonModal && w != g_dimmer;
}

// The closing window is left out whatever its visibility reads during its own hide event. With
// dialogs A and B open, closing B still finds A, and the dimmer stays until A closes too.
bool anotherModalOpen(QWidget *closing) {
  const QWidgetList windows = QApplication::topLevelWidgets();
  for (QWidget *w : windows)
    if (w != closing && isModalWindow(w) && w->isVisible())
      return true;
  return false;
}

// Covers the main window while any modal window is open (when DimBehindDialogs).
class ModalWatcher : public QObject {
public:
  using QObject::QObject;

protected:
  // Installed on the application, so it sees the events of all its objects and sorts out the type
  // first. It returns false throughout: it only watches, and the event goes on to its receiver.
  bool eventFilter(QObject *watched, QEvent *event) override {
    const QEvent::Type type = event->type();
    if ((type == QEvent::Show || type == QEvent::Hide) && watched->isWidgetType()) {
      auto *w = static_cast<QWidget *>(watched);
      if (isModalWindow(w) && g_dimmer && g_main) {
        if (type == QEvent::Show) {
          // A second dialog over the first finds the dimmer visible and leaves it as it is.
          if (DimBehindDialogs && !g_dimmer->isVisible() && g_main->isVisible())
            g_dimmer->coverWindow(g_main);
        } else if (g_dimmer->isVisible() && !anotherModalOpen(w)) {
          g_dimmer->hide();
        }
      }
    }
    return false;
  }
};

// Prefers the sheet named TabSheet1 and falls back to the first tab; null without a page or
// without tabs, which callers must handle.
QWidget *pageSheet() {
  if (!g_page)
    return nullptr;
  if (QWidget *sheet = g_page->findChild<QWidget *>(QStringLiteral("TabSheet1")))
    return sheet;
  return g_page->widget(0);
}

// A window of the same name already open makes this one a second copy, named
// as the rights expect it ("Name_1", "Name_2", ...).
void nameSecondCopy(QWidget *window) {
  const QString name = window->objectName();
  if (name.isEmpty())
    return;
  // The docked window is a child of the tab sheet and so missing from the top-level list; it is
  // compared separately. With "Name" and "Name_1" both taken, the loop below ends at "Name_2".
  auto taken = [window](const QString &candidate) {
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *w : windows)
      if (w != window && w->isVisible() && w->objectName() == candidate)
        return true;
    return DockedWindow && DockedWindow != window && DockedWindow->objectName() == candidate;
  };
  if (!taken(name))
    return;
  int n = 1;
  while (taken(name + QLatin1Char('_') + QString::number(n)))
    ++n;
  window->setObjectName(name + QLatin1Char('_') + QString::number(n));
}

// Names a second copy and applies the signed-in group's rights to the window:
// first the window right (when asked; a refusal is reported), then the action
// rights. A refused window, or one whose rights could not be read, is freed;
// false then.
bool admit(QWidget *window, bool checkWindowRight) {
  // The name comes first because the rights calls receive the window with its final name. After
  // false or an exception the window is already due for deletion, so callers must leave it alone.
  bool allowed = false;
  try {
    nameSecondCopy(window);
    if (checkWindowRight && !TLib::SecureFormShow(window, currentGroup())) {
      window->deleteLater();
      Seams::messageBox(g_main, QMessageBox::Warning, ProgramTitle(),
                        QStringLiteral("دسترسي به اين فرم بسته شده است"), QMessageBox::Ok);
      return false;
    }
    allowed = TLib::SecureForm(window, currentGroup());
  } catch (...) {
    // An exception from the rights must not leak the window; it is released and the exception
    // passed on.
    window->deleteLater();
    throw;
  }
  if (!allowed)
    window->deleteLater();
  return allowed;
}

// The free area of the screen the window is on (or of the primary screen).
QRect freeArea(QWidget *window) {
  QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
  return screen ? screen->availableGeometry() : QRect();
}

void centreOn(QWidget *window, QWidget *over) {
  // A window that set its own size keeps it; the others take their natural size.
  if (!window->testAttribute(Qt::WA_Resized))
    window->adjustSize();
  // Either way not larger than the screen.
  if (const QRect free = freeArea(window); free.isValid() && (window->width() > free.width() || window->height() > free.height()))
    window->resize(window->size().boundedTo(free.size()));
  QRect area;
  if (over && over->isVisible())
    area = over->frameGeometry();
  else if (QScreen *screen = window->screen())
    area = screen->availableGeometry();
  if (area.isValid()) {
    QPoint at = area.center() - QPoint(window->width() / 2, window->height() / 2);
    // Kept on the screen: its title and its right-hand side (where a right-to-left window begins) visible.
    if (const QRect free = freeArea(window); free.isValid()) {
      at.setX(qBound(free.left(), at.x(), qMax(free.left(), free.right() + 1 - window->width())));
      at.setY(qBound(free.top(), at.y(), qMax(free.top(), free.bottom() + 1 - window->height())));
    }
    window->move(at);
  }
}

// Compares the address only. When show has already docked a successor, the late deletion of the
// old window does not match and leaves the new entry alone.
void forgetDocked(QObject *gone) {
  if (DockedWindow == gone)
    DockedWindow = nullptr;
}

// Hides the label after its time; the label's own timer object per call.
void startHideTimer(QLabel *label, int ms) {
  // As a child of the label the timer goes with it, so the callback cannot reach a deleted label.
  auto *timer = new QTimer(label);
  timer->setSingleShot(true);
  QObject::connect(timer, &QTimer::timeout, label, [label, timer] {
    label->hide();
    timer->deleteLater();
  });
  timer->start(ms);
}

void setLabelColour(QLabel *label, const QColor &colour) {
  QPalette pal = label->palette();
  pal.setColor(QPalette::WindowText, colour);
  label->setPalette(pal);
}

const char *const kBlinkTimer = "zvBlinkTimer";

} // namespace

TDimmerForm::TDimmerForm(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("DimmerForm"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  // An explicitly hidden child is not shown along with its parent, so the dimmer waits for
  // coverWindow.
  hide();
}

// The dimmer is a child of the covered window, hence the geometry from its rect(), measured anew
// at each call. setParent() hides a widget, so show() has to come last.
void TDimmerForm::coverWindow(QWidget *window) {
  if (parentWidget() != window)
    setParent(window);
  setGeometry(window->rect());
  raise();
  show();
}

void TDimmerForm::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  painter.fillRect(rect(), colour());
}

TPleasewaitForm::TPleasewaitForm(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setObjectName(QStringLiteral("PleasewaitForm"));
  setLayoutDirection(Qt::RightToLeft);
  setFixedSize(301, 127);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);
  auto *layout = new QVBoxLayout(this);
  auto *line1 = new QLabel(QStringLiteral("برنامه درحال پردازش اطلاعات است "), this);
  line1->setObjectName(QStringLiteral("Label1"));
  auto *line2 = new QLabel(QStringLiteral("لطفا تا پایان عملیات منتظر بمانید"), this);
  line2->setObjectName(QStringLiteral("Label2"));
  QFont bold = line1->font();
  bold.setBold(true);
  line1->setFont(bold);
  layout->addStretch();
  for (QLabel *line : {line1, line2}) {
    line->setAlignment(Qt::AlignCenter);
    layout->addWidget(line);
  }
  layout->addStretch();
}

void TPleasewaitForm::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::white);
  painter.setPen(QPen(QColor(128, 128, 128), 2));
  // The 2-pixel pen is centred on the outline. Moving it in by 1 puts the left stroke at 0 to 2
  // and, with a width of 301, the right one at 299 to 301, fully inside.
  painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
}

namespace TLib {

// May be called again: the pointers are replaced, while dimmer and wait box are made only if
// missing and the filter just once. It needs an existing QApplication, which owns the filter.
void SetMainWindow(QMainWindow *main, QTabWidget *page) {
  g_main = main;
  g_page = page;
  if (!g_dimmer)
    g_dimmer = new TDimmerForm(main);
  if (!g_pleaseWait)
    g_pleaseWait = new TPleasewaitForm(main);
  static ModalWatcher *watcher = nullptr;
  if (!watcher) {
    watcher = new ModalWatcher(qApp);
    qApp->installEventFilter(watcher);
  }
  // With a layout the docked window follows the size of the sheet; a layout already there is kept.
  if (QWidget *sheet = pageSheet(); sheet && !sheet->layout()) {
    auto *layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
  }
}

TDimmerForm *DimmerForm() {
  return g_dimmer;
}
TPleasewaitForm *PleasewaitForm() {
  return g_pleaseWait;
}

void show(QWidget *window) {
  if (!window)
    return;
  if (DockedWindow) {
    // Deferred: the docked window may be the one whose command asked for this.
    QWidget *old = DockedWindow;
    // Cleared and hidden before admit runs, so a new window of the same name is not taken for a
    // second copy. It also means that a refused window leaves the page empty.
    DockedWindow = nullptr;
    old->hide();
    if (old->parentWidget() && old->parentWidget()->layout())
      old->parentWidget()->layout()->removeWidget(old);
    old->deleteLater();
  }
  if (!admit(window, true))
    return;
  QWidget *sheet = pageSheet();
  if (!sheet) {
    window->deleteLater();
    return;
  }
  // Qt::Widget drops the window flags, so it becomes a plain child of the sheet. Reparenting hides
  // it, which is why it is shown afterwards.
  window->setParent(sheet, Qt::Widget);
  if (sheet->layout())
    sheet->layout()->addWidget(window);
  else
    window->setGeometry(sheet->rect());
  window->show();
  g_page->setTabText(g_page->indexOf(sheet), window->windowTitle());
  DockedWindow = window;
  QObject::connect(window, &QObject::destroyed, [](QObject *gone) { forgetDocked(gone); });
}

void ResizeWithinScreen(QWidget *window, const QSize &preferred) {
  const QRect free = freeArea(window);
  window->resize(free.isValid() ? preferred.boundedTo(free.size()) : preferred);
}

void ShowDialog(QWidget *window, bool AutoSetting) {
  if (!window)
    return;
  QPointer<QWidget> guard(window);
  DimBehindDialogs = true;
  if (!admit(window, false))
    return;
  ++g_dialogDepth;
  if (window->parentWidget() && !window->isWindow())
    window->setParent(nullptr);
  Qt::WindowFlags flags = window->windowFlags();
  if (AutoSetting) {
    flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint;
    window->setWindowTitle(QString());
  } else if (!(flags & Qt::Window)) {
    flags |= Qt::Dialog;
  }
  window->setWindowFlags(flags);
  window->setAttribute(Qt::WA_DeleteOnClose);
  centreOn(window, g_main);

  if (auto *dialog = qobject_cast<QDialog *>(window)) {
    dialog->exec();
  } else {
    window->setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    // Ends the loop when the window is hidden or destroyed.
    struct HideWatch : QObject {
      QEventLoop *loop;
      explicit HideWatch(QEventLoop *l) : loop(l) {}
      bool eventFilter(QObject *, QEvent *e) override {
        if (e->type() == QEvent::Hide)
          loop->quit();
        return false;
      }
    } watch(&loop);
    window->installEventFilter(&watch);
    QObject::connect(window, &QObject::destroyed, &loop, &QEventLoop::quit);
    window->show();
    loop.exec(QEventLoop::DialogExec);
    if (guard)
      guard->removeEventFilter(&watch);
  }
  if (guard)
    guard->deleteLater();
  // The docked list behind may show what the window changed (stock, balances,
  // states): it reads them again once the outermost window is closed, after
  // the code that opened it has done its own reading, so a list that already
  // refreshed itself can skip it.
  if (--g_dialogDepth == 0 && DockedWindow &&
      DockedWindow->metaObject()->indexOfMethod("refreshShown()") >= 0) {
    QPointer<QWidget> docked = DockedWindow;
    QTimer::singleShot(0, docked, [docked] {
      if (docked)
        QMetaObject::invokeMethod(docked, "refreshShown");
    });
  }
}

void ShowPleaseWait(bool runEvents) {
  if (!g_pleaseWait)
    return;
  centreOn(g_pleaseWait, g_main);
  g_pleaseWait->show();
  g_pleaseWait->raise();
  g_pleaseWait->repaint();
  if (runEvents)
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void HidePleaseWait() {
  if (g_pleaseWait)
    g_pleaseWait->hide();
}

void InformationLabel(QLabel *ALabel, const QString &Text, const QColor &Color, bool Blink) {
  if (!ALabel)
    return;
  ALabel->setVisible(true);
  ALabel->setText(Text);
  setLabelColour(ALabel, Color);
  // A new state replaces the old blinking, with its colour.
  delete ALabel->findChild<QTimer *>(QLatin1String(kBlinkTimer), Qt::FindDirectChildrenOnly);
  if (!Blink)
    return;
  auto *blink = new QTimer(ALabel);
  blink->setObjectName(QLatin1String(kBlinkTimer));
  blink->setInterval(500);
  QObject::connect(blink, &QTimer::timeout, ALabel, [ALabel, Color] {
    // Blinking shows and hides the text, keeping the label's place.
    const bool shown = ALabel->palette().color(QPalette::WindowText).alpha() != 0;
    setLabelColour(ALabel, shown ? QColor(Qt::transparent) : Color);
  });
  blink->start();
}

// ShowTime is in milliseconds. The label is hidden afterwards, not emptied, so its text stays set.
void InformationLabel_2(QLabel *ALabel, const QString &Text, int ShowTime, const QColor &Colour) {
  if (!ALabel)
    return;
  ALabel->setText(Text);
  setLabelColour(ALabel, Colour);
  ALabel->setVisible(true);
  startHideTimer(ALabel, ShowTime);
}

} // namespace TLib
