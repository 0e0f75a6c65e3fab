// The main window: header band, menu bar, the page in which the working windows
// are docked, the side panel with the signed-in user, and the status bar.
// Closing it ends the program, after the optional exit backup.
#pragma once

#include "windowservices/mainwindowhost.h"

#include <QMainWindow>

class QAction;
class QLabel;
class QMenuBar;
class QTabWidget;
class QTimer;
class QWidget;
class TTaxStatusIndicator;

class TMainForm : public QMainWindow, public TMainWindowHost {
  Q_OBJECT
public:
  // The creation steps: maximised, screen fonts, menu font, version texts, the
  // check for a newer version (which shows UpdateLabel).
  explicit TMainForm(QWidget *parent = nullptr);
  ~TMainForm() override;

  // Side panel, status bar and menu rights for the signed-in user / for nobody.
  void dressForSignedInUser() override;
  void dressForSignedOut();
  void showHomePage() override;

  QTabWidget *page() const { return m_page; }
  QMenuBar *mainMenu() const { return m_menuBar; }
  // A close of the window is being decided (the backup question is open).
  bool closing() const { return FClosing; }

public slots:
  // The update label's click: start the updater and close without the backup question.
  void startUpdate();

protected:
  void showEvent(QShowEvent *event) override;
  void closeEvent(QCloseEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
  void signOut();
  void changePassword();
  void tickClock();
  // The indicator's click: the invoice list on the invoices it counts.
  void taxAttentionList();

  void personList();
  void personDoc();
  void personNew();
  void personOperation();
  void factorOutList();
  void factorNew();
  void quickSale();
  void chequeList();
  void dayReport();
  void debtors();
  void lowStock();
  void signInNotices();
  void kalaList();
  void usersMenu();
  void backUpWindow();
  void settingWindow();
  void remoteSupport();
  void guide();         // "راهنمای برنامه": the user guide of the program folder
  void aboutSoftware();
  void aboutMaker();
  void webSite();

private:
  // New invoice, the customer preset when not 0, then the saved invoice's preview.
  void openNewFactor(qint64 personId);
  // The invoice preview and the new invoice for the windows of other subsystems.
  void registerWindowOpeners();
  QAction *addCommand(QMenu *menu, const char *name, const QString &text, bool secured,
                      void (TMainForm::*slot)());
  void buildHeaderAndMenu();
  // F10: the menu bar takes the keyboard, its first menu open.
  void openMenuBar();
  void buildBody();
  void buildStatusBar();
  void firstShowing();
  void checkRegionalSettings();
  // The close question; true when the close may go on.
  bool mayClose();
  void runExitBackup();
  void finishClose();
  void showNoUserPicture();

  QMenuBar *m_menuBar = nullptr;
  QTabWidget *m_page = nullptr;
  QWidget *m_sidePanel = nullptr;
  QLabel *m_userImage = nullptr;
  QLabel *m_userLabel = nullptr;
  QLabel *m_groupLabel = nullptr;
  QLabel *m_updateLabel = nullptr;
  QLabel *m_clockPane = nullptr;
  QLabel *m_datePane = nullptr;
  QLabel *m_userPane = nullptr;
  TTaxStatusIndicator *m_taxIndicator = nullptr;
  QAction *m_signOut = nullptr;
  QAction *m_changePassword = nullptr;
  QTimer *m_clock = nullptr;
  bool FClosing = false;
  bool m_shownOnce = false;
};

// The one main window of the program (null before it is created).
extern TMainForm *MainForm;
