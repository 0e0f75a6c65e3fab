// Docking into the main window's page, modal dialogs with the dimming layer,
// the please-wait notice and the information labels.
#include "common/appvalues.h"
#include "common/records.h"
#include "core/testdb.h"
#include "gui/modaldriver.h"
#include "security/core/securityvalues.h"
#include "windowservices/backgroundwork.h"
#include "windowservices/dialogservices.h"
#include "windowservices/messagedialog.h"
#include "windowservices/seams.h"

#include <QAction>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QMainWindow>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QPushButton>
#include <QTimer>
#include <thread>
#include <stdexcept>
#include <QtTest>
#include <memory>

namespace {
// Must match the group id in the rows that initTestCase inserts, or the refusals tested here would
// find no right row and everything would be allowed.
const char *const kGroup = "77";

// The object name is what ties a window to its rows in the Form table, so a test picks the rights
// it wants through the name. The window has no parent; docking or ShowDialog takes charge of it.
QWidget *makeWindow(const QString &name, const QString &caption, bool dialog = false) {
  QWidget *w = dialog ? new QDialog : new QWidget;
  w->setObjectName(name);
  w->setWindowTitle(caption);
  auto *del = new QAction(QStringLiteral("حذف"), w);
  del->setObjectName(QStringLiteral("aDelete"));
  auto *nw = new QAction(QStringLiteral("جدید"), w);
  nw->setObjectName(QStringLiteral("aNew"));
  nw->setEnabled(false); // designed disabled; no right row changes it
  return w;
}

// processEvents does not by itself deliver every deleteLater, depending on the loop level it was
// posted from. Sending those events explicitly lets a QPointer show right away whether a window
// was freed.
void flushDeletes() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
}
} // namespace

class TstDialogServices : public QObject {
  Q_OBJECT
private slots:
  void initTestCase();
  void cleanupTestCase();
  void init();
  void cleanup();

  void dockReplacesTheDockedWindow();
  void refusedWindowLeavesThePageEmpty();
  void dialogIsDressedCentredAndFreed();
  void plainWidgetAsDialog();
  void secondCopyIsRefused();
  void firstModalWithoutShowDialogIsNotDimmed();
  void dimmingStaysOverNestedModals();
  void pleaseWait();
  void informationLabel2TimersEachHide();
  void informationLabelBlinks();
  void backgroundWork();

private:
  std::unique_ptr<TestDb> m_db;
  std::unique_ptr<QMainWindow> m_main;
  // Owned by m_main as its central widget, so it is not deleted separately.
  QTabWidget *m_page = nullptr;
};

void TstDialogServices::initTestCase() {
  m_db = std::make_unique<TestDb>();
  TLib::ExecSql("INSERT INTO GroupUser (GroupUserId, GroupName) VALUES (77, 'آزمون')");
  TLib::ExecSql("INSERT INTO Form (FormId, FormName, FormCaption, Form, ParentId, Sort) VALUES "
                "(9001, 'DockAllowedForm', 'a', 1, 0, 1), (9002, 'DockRefusedForm', 'r', 1, 0, 2),"
                "(9003, 'ModalRefusedForm', 'm', 1, 0, 3)");
  // Security 1 allows and 0 refuses. The third form is refused as a window yet used as a dialog,
  // which shows that dialogs skip this right.
  TLib::ExecSql("INSERT INTO SecurityForm (SecurityFormId, FormId, GroupUserId, Security) VALUES "
                "(9001, 9001, 77, 1), (9002, 9002, 77, 0), (9003, 9003, 77, 0)");
  // aDelete gets a row for one docked form and one dialog, both refused below. aNew gets none, so
  // its designed state has to survive.
  TLib::ExecSql("INSERT INTO Action (ActionId, FormId, ActionName, ActionCaption, Action, ParentId, Sort) "
                "VALUES (9001, 9001, 'aDelete', 'حذف', 1, 0, 1), (9002, 9003, 'aDelete', 'حذف', 1, 0, 1)");
  TLib::ExecSql("INSERT INTO SecurityAction (SecurityActionId, ActionId, GroupUserId, Security) VALUES "
                "(9001, 9001, 77, 0), (9002, 9002, 77, 0)");

  m_main = std::make_unique<QMainWindow>();
  m_main->setObjectName("MainForm");
  m_page = new QTabWidget;
  auto *sheet = new QWidget;
  sheet->setObjectName("TabSheet1");
  m_page->addTab(sheet, QStringLiteral("فرم اصلی"));
  m_main->setCentralWidget(m_page);
  m_main->resize(1000, 700);
  // Away from the screen's corner, so the centring checks depend on where the main window really
  // is.
  m_main->move(50, 40);
  TLib::SetMainWindow(m_main.get(), m_page);
  m_main->show();
  // The tests compare positions with this window's frame, so it has to be on screen before they
  // start.
  QVERIFY(QTest::qWaitForWindowExposed(m_main.get()));
}

void TstDialogServices::cleanupTestCase() {
  // A docked window is a child of the page. Deleting it by hand takes it off its parent's list, so
  // m_main does not delete it a second time.
  if (DockedWindow)
    delete DockedWindow;
  m_main.reset();
  m_db.reset();
}

void TstDialogServices::init() {
  // Set before each test because one of them clears the group to act as nobody signed in.
  CurrentGroupId = kGroup;
  Seams::setTestMode(true);
  Seams::clear();
}

void TstDialogServices::cleanup() {
  Seams::setTestMode(false);
  // Windows still waiting for deletion are freed here, so they are not left over in the next test.
  flushDeletes();
}

void TstDialogServices::dockReplacesTheDockedWindow() {
  QPointer<QWidget> first = makeWindow("DockAllowedForm", QStringLiteral("لیست اول"));
  TLib::show(first);
  QCOMPARE(DockedWindow, first.data());
  QCOMPARE(first->parentWidget()->objectName(), QStringLiteral("TabSheet1"));
  QVERIFY(first->isVisible());
  QCOMPARE(m_page->tabText(0), QStringLiteral("لیست اول"));
  // The window's rights: aDelete refused by its row, aNew without a row keeps its designed state.
  QVERIFY(!first->findChild<QAction *>("aDelete")->isEnabled());
  QVERIFY(!first->findChild<QAction *>("aNew")->isEnabled());

  // A name without a Form row. The same aDelete that was refused in the first window stays enabled
  // here, so the refusal came from the row and not from docking.
  QPointer<QWidget> second = makeWindow("NoRowForm", QStringLiteral("لیست دوم"));
  TLib::show(second);
  flushDeletes();
  QVERIFY(first.isNull());
  QCOMPARE(DockedWindow, second.data());
  QCOMPARE(m_page->tabText(0), QStringLiteral("لیست دوم"));
  QVERIFY(second->findChild<QAction *>("aDelete")->isEnabled()); // no Form row: as designed
  QVERIFY(Seams::shown().isEmpty());

  // A docked window that frees itself is forgotten.
  delete second.data();
  QVERIFY(DockedWindow == nullptr);
}

void TstDialogServices::refusedWindowLeavesThePageEmpty() {
  QPointer<QWidget> docked = makeWindow("DockAllowedForm", "a");
  TLib::show(docked);
  QPointer<QWidget> refused = makeWindow("DockRefusedForm", "r");
  // The page is cleared although the newcomer is refused: the window docked before is gone, the
  // refused one is freed too, and one warning box is all that is shown.
  TLib::show(refused);
  flushDeletes();
  QVERIFY(docked.isNull());
  QVERIFY(refused.isNull());
  QVERIFY(DockedWindow == nullptr);
  QCOMPARE(Seams::shown().size(), 1);
  QCOMPARE(Seams::shown().at(0).kind, Seams::Shown::Box);
  QCOMPARE(Seams::shown().at(0).icon, int(QMessageBox::Warning));
  QCOMPARE(Seams::shown().at(0).text, QStringLiteral("دسترسي به اين فرم بسته شده است"));

  // Nobody signed in: no right row matches, so the window right allows.
  CurrentGroupId.clear();
  QPointer<QWidget> anyone = makeWindow("DockRefusedForm", "r");
  TLib::show(anyone);
  QCOMPARE(DockedWindow, anyone.data());
}

void TstDialogServices::dialogIsDressedCentredAndFreed() {
  // A dialog is not subject to the window right, only to the action rights.
  QPointer<QWidget> dialog = makeWindow("ModalRefusedForm", QStringLiteral("ویرایش"), true);
  dialog->resize(300, 200);
  // Switched off first, so that finding it on after the dialog shows that ShowDialog set it.
  DimBehindDialogs = false;
  // These start at the opposite of what is expected. If the driver never saw the dialog, the
  // checks would fail and not pass by accident.
  bool closeBox = true;
  QString title = "x";
  QPoint centre;
  QSize size;
  bool deleteAllowed = true;
  ModalDriver driver(3000);
  // Everything is copied while the dialog is open, because ShowDialog frees it after closing and
  // nothing could be asked of it later.
  driver.onSeen = [&](QWidget *modal) {
    closeBox = modal->windowFlags() & Qt::WindowCloseButtonHint;
    title = modal->windowTitle();
    centre = modal->frameGeometry().center();
    size = modal->size();
    deleteAllowed = modal->findChild<QAction *>("aDelete")->isEnabled();
  };
  driver.then(ModalDriver::closeWindow());
  TLib::ShowDialog(dialog, true);
  QVERIFY(!driver.timedOut());
  QCOMPARE(driver.seenNames(), QStringList{"ModalRefusedForm"});
  QVERIFY(DimBehindDialogs);
  QVERIFY(!closeBox);
  QVERIFY(title.isEmpty());
  QVERIFY(!deleteAllowed);
  QCOMPARE(size, QSize(300, 200)); // a window's own size is kept
  // A few pixels are allowed, since halving odd sizes and the window frame can shift a centre
  // slightly.
  QVERIFY((centre - m_main->frameGeometry().center()).manhattanLength() <= 4);
  flushDeletes();
  QVERIFY(dialog.isNull());

  // Without the automatic dressing the window keeps its caption.
  QPointer<QWidget> own = makeWindow("OwnDressForm", QStringLiteral("درباره"), true);
  ModalDriver second(3000);
  // The title is empty from the first dialog, so the caption compared below can come from this one
  // alone.
  second.onSeen = [&](QWidget *modal) { title = modal->windowTitle(); };
  second.then(ModalDriver::closeWindow());
  TLib::ShowDialog(own, false);
  QCOMPARE(title, QStringLiteral("درباره"));
  flushDeletes();
  QVERIFY(own.isNull());
}

void TstDialogServices::plainWidgetAsDialog() {
  QPointer<QWidget> window = makeWindow("PlainWidgetForm", "p", false);
  ModalDriver driver(3000);
  bool modal = false;
  // Compares the pointer as well: the widget itself must become the modal window, not a dialog
  // wrapped around it.
  driver.onSeen = [&](QWidget *w) { modal = w == window && w->isModal(); };
  driver.then(ModalDriver::closeWindow());
  TLib::ShowDialog(window);
  QVERIFY(!driver.timedOut());
  QVERIFY(modal);
  flushDeletes();
  QVERIFY(window.isNull());
}

void TstDialogServices::secondCopyIsRefused() {
  QPointer<QWidget> first = makeWindow("CopyForm", "c", true);
  QPointer<QWidget> second;
  ModalDriver driver(3000);
  driver.then([&](QWidget *modal) {
    // Made while the first copy is still open, inside its modal loop. Were it shown, ShowDialog
    // would block here and the driver would count two windows; the refusal lets the step go on and
    // close the first.
    second = makeWindow("CopyForm", "c", true);
    TLib::ShowDialog(second); // refused at once: returns without showing
    modal->close();
  });
  TLib::ShowDialog(first);
  QCOMPARE(driver.seenCount(), 1);
  QCOMPARE(Seams::shownTexts(), QStringList{QStringLiteral("فرم تكراري ايجاد شده است\nCopyForm_1")});
  flushDeletes();
  QVERIFY(second.isNull());
}

void TstDialogServices::firstModalWithoutShowDialogIsNotDimmed() {
  // In test mode messages are recorded without opening, so it is switched off wherever a real
  // modal window has to appear.
  Seams::setTestMode(false);
  // The flag is global and ShowDialog switches it on, so the state at program start is imitated
  // here and the old value put back at the end.
  const bool saved = DimBehindDialogs;
  DimBehindDialogs = false;
  bool dimmed = true;
  ModalDriver driver(3000);
  driver.onSeen = [&](QWidget *) { dimmed = TLib::DimmerForm()->isVisible(); };
  driver.then(ModalDriver::pressKey(Qt::Key_Escape));
  TLib::Message(QStringLiteral("پیام آغاز"), ZvMsgType::Information, ZvMsgButton::Ok);
  QVERIFY(!driver.timedOut());
  QCOMPARE(driver.seenCount(), 1);
  QVERIFY(!dimmed);
  DimBehindDialogs = saved;
}

void TstDialogServices::dimmingStaysOverNestedModals() {
  Seams::setTestMode(false);
  QPointer<QWidget> outer = makeWindow("OuterForm", "o", true);
  QList<bool> dimmedWhenSeen;
  bool dimmedBetween = false;
  QRect dimmerGeometry;
  ModalDriver driver(4000);
  driver.onSeen = [&](QWidget *) {
    dimmedWhenSeen << TLib::DimmerForm()->isVisible();
    dimmerGeometry = TLib::DimmerForm()->geometry();
  };
  driver
      .then([&](QWidget *modal) {
        // A message opened from the dialog: the layer stays when it closes.
        TLib::Message(QStringLiteral("پیام درونی"), ZvMsgType::Warning, ZvMsgButton::YesNo);
        dimmedBetween = TLib::DimmerForm()->isVisible();
        modal->close();
      })
      .then(ModalDriver::pressKey(Qt::Key_Escape));
  TLib::ShowDialog(outer);
  QVERIFY(!driver.timedOut());
  QCOMPARE(driver.seenCount(), 2);
  // Two entries, one for the outer dialog and one for the message over it. The layer must be up
  // both times and go away when the outer one closes.
  QCOMPARE(dimmedWhenSeen, (QList<bool>{true, true}));
  QVERIFY(dimmedBetween);
  QVERIFY(!TLib::DimmerForm()->isVisible());
  // rect() begins at 0,0, so the layer is placed in the main window's own coordinates and not at
  // its screen position of 50,40.
  QCOMPARE(dimmerGeometry, m_main->rect());
  QCOMPARE(TDimmerForm::colour(), QColor(217, 217, 225, 200));
}

void TstDialogServices::pleaseWait() {
  TLib::ShowPleaseWait();
  TPleasewaitForm *notice = TLib::PleasewaitForm();
  QVERIFY(notice->isVisible());
  QCOMPARE(notice->size(), QSize(301, 127));
  QVERIFY((notice->frameGeometry().center() - m_main->frameGeometry().center()).manhattanLength() <= 4);
  QStringList lines;
  for (QLabel *label : notice->findChildren<QLabel *>())
    lines << label->text();
  // The comparison depends on the order in which findChildren returns the labels as well as on
  // their texts.
  QCOMPARE(lines, (QStringList{QStringLiteral("برنامه درحال پردازش اطلاعات است "),
                               QStringLiteral("لطفا تا پایان عملیات منتظر بمانید")}));
  TLib::HidePleaseWait();
  QVERIFY(!notice->isVisible());
}

// Each call starts its own timer and a later call does not cancel an earlier one. Here the first
// is due at 1000 ms and the second at 500 + 3000 = 3500 ms, so the second text disappears at about
// 1000 ms.
void TstDialogServices::informationLabel2TimersEachHide() {
  QLabel label;
  label.hide();
  QElapsedTimer clock;
  clock.start();
  TLib::InformationLabel_2(&label, QStringLiteral("اطلاعات ذخیره شد."), 1000, TLib::SuccessColor());
  QVERIFY(label.isVisibleTo(nullptr) || !label.isHidden());
  QTest::qWait(500);
  TLib::InformationLabel_2(&label, QStringLiteral("یک ردیف حذف شد."), 3000, TLib::FailureColor());
  QCOMPARE(label.text(), QStringLiteral("یک ردیف حذف شد."));
  QCOMPARE(label.palette().color(QPalette::WindowText), QColor(255, 0, 0));
  QVERIFY(!label.isHidden());
  // The first call's timer hides the second text about 500 ms after it appeared.
  QVERIFY(waitUntil([&] { return label.isHidden(); }, 2500));
  const qint64 hiddenAt = clock.elapsed();
  // The lower limit allows for Qt's coarse timers, which may fire up to 5 percent early: 950 ms
  // for 1000. The upper one stays well below the 3500 ms of the second timer.
  QVERIFY2(hiddenAt >= 950 && hiddenAt < 2000, qPrintable(QString::number(hiddenAt)));
  QCOMPARE(label.text(), QStringLiteral("یک ردیف حذف شد."));
}

void TstDialogServices::informationLabelBlinks() {
  QLabel label;
  label.hide();
  TLib::InformationLabel(&label, QStringLiteral("در حال ارسال"), QColor(0, 128, 0), true);
  QVERIFY(!label.isHidden());
  QCOMPARE(label.palette().color(QPalette::WindowText), QColor(0, 128, 0));
  // Blinking makes the text colour fully transparent and does not hide the label, so the label
  // keeps its place in a layout.
  QVERIFY(waitUntil([&] { return label.palette().color(QPalette::WindowText).alpha() == 0; }, 1500));
  TLib::InformationLabel(&label, QStringLiteral("تمام شد"), QColor(255, 0, 0), false);
  // The second call has to end the blinking. The wait gives a blink that is still running time to
  // change the colour before it is checked.
  QTest::qWait(1100);
  QCOMPARE(label.palette().color(QPalette::WindowText), QColor(255, 0, 0));
  QCOMPARE(label.text(), QStringLiteral("تمام شد"));
  QVERIFY(!label.isHidden());
}

// Work on its own thread: the window's thread keeps turning (a timer fires
// meanwhile), the progress dialog's cancel stops cancellable work, quick work
// shows no dialog, and an error of the work comes back to the caller.
void TstDialogServices::backgroundWork() {
  Seams::setTestMode(false);
  int ticks = 0;
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
  // This timer fires only while the calling thread handles events, so its count shows whether the
  // window stayed responsive during the work.
  ticker.start(20);

  ModalDriver driver(5000);
  QString label;
  driver.then([&label](QWidget *modal) {
    QCOMPARE(modal->objectName(), QStringLiteral("ProgressDialog"));
    label = modal->findChild<QLabel *>()->text();
    modal->findChild<QPushButton *>(QStringLiteral("CancelButton"))->click();
  });
  std::thread::id workThread;
  bool sawCancel = false;
  // The result is false because the work was cancelled. RunInBackground returns once the work has
  // ended, which is why the function may write to these local variables by reference and they can
  // be read right after.
  QVERIFY(!TLib::RunInBackground(nullptr, QStringLiteral("انتقال داده به اکسل…"), true,
                                 [&](TLib::BackgroundProgress &progress) {
                                   workThread = std::this_thread::get_id();
                                   // Nothing but a cancel ends this loop. i % 100 keeps the
                                   // reported progress between 0 and 99 of 100, however long that
                                   // takes.
                                   for (qint64 i = 0; !progress.cancelled(); ++i) {
                                     progress.report(i % 100, 100);
                                     std::this_thread::sleep_for(std::chrono::milliseconds(5));
                                   }
                                   sawCancel = true;
                                 }));
  QVERIFY(!driver.timedOut());
  QVERIFY(driver.idle());
  QVERIFY(sawCancel);
  QVERIFY(workThread != std::this_thread::get_id());
  QCOMPARE(label, QStringLiteral("انتقال داده به اکسل…"));
  // Ten ticks of 20 ms make about 200 ms of running event loop, a modest minimum that a slow
  // machine can still reach.
  QVERIFY2(ticks >= 10, qPrintable(QString::number(ticks)));

  // Quick work: done, and no dialog was ever shown.
  ModalDriver quiet(1000);
  QVERIFY(TLib::RunInBackground(nullptr, QStringLiteral("x"), false, [](TLib::BackgroundProgress &) {}));
  QCOMPARE(quiet.seenCount(), 0);

  // Not cancellable: Esc does not stop it, it runs to its end.
  ModalDriver esc(5000);
  esc.then(ModalDriver::pressKey(Qt::Key_Escape));
  bool ended = false;
  QVERIFY(TLib::RunInBackground(nullptr, QStringLiteral("پشتیبان‌گیری…"), false, [&ended](TLib::BackgroundProgress &) {
    // Long enough for the progress dialog to open and receive the Esc. The driver being idle
    // afterwards confirms that the key was pressed, so the true result means it was ignored.
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    ended = true;
  }));
  QVERIFY(ended);
  QVERIFY(esc.idle());

  // An exception that leaves a std::thread uncaught ends the process. It has to reach the caller
  // with its type kept, so that the usual error handling there can catch it.
  QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                           TLib::RunInBackground(nullptr, QStringLiteral("x"), false, [](TLib::BackgroundProgress &) {
                             throw std::runtime_error("disk full");
                           }));
  Seams::setTestMode(true);
}

QTEST_MAIN(TstDialogServices)
#include "tst_dialogservices.moc"
