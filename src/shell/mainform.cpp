/*
 * Runs the main window from construction to close: header with menu, tab area for docked windows,
 * user panel and status bar. The constructor builds the parts in order and registers the openers;
 * the first showing then asks about regional settings and leads to the login or the home page.
 * Sign-in and sign-out pass through the two dressFor methods, which reset the labels and hand the
 * group to TLib::SecureMenu, so an action's enabled state later serves as the user's right. Menu
 * slots create windows and pass them values through shared variables set beforehand. Closing goes
 * through mayClose, which may run a backup, and then finishClose.
 */
#include "shell/mainform.h"

#include "catalogue/kalalistform.h"
#include "catalogue/lowstockform.h"
#include "customers/core/customervalues.h"
#include "customers/personeditform.h"
#include "customers/persondocform.h"
#include "customers/personoprationform.h"
#include "customers/personlistform.h"
#include "invoices/core/invoicevalues.h"
#include "invoices/factorouteditform.h"
#include "invoices/factoroutlistform.h"
#include "invoices/factorpreviewform.h"
#include "taxpayers/taxstatusindicator.h"
#include "counter/quicksaleform.h"
#include "money/chequelistform.h"
#include "money/dayreportform.h"
#include "money/debtorsform.h"
#include "money/core/cheques.h"
#include "money/core/moneyvalues.h"
#include "catalogue/core/stock.h"
#include "invoices/core/invoice_store.h"
#include "common/appvalues.h"
#include "common/clock.h"
#include "common/connection.h"
#include "common/errorlog.h"
#include "common/pictures.h"
#include "common/records.h"
#include "common/settings.h"
#include "common/zverror.h"
#include "controls/fieldchecks.h"
#include "maintenance/aboutform.h"
#include "maintenance/aboutsoftwareform.h"
#include "maintenance/guideform.h"
#include "maintenance/backuprestoreform.h"
#include "maintenance/core/backup.h"
#include "maintenance/core/updatestart.h"
#include "maintenance/settingform.h"
#include "security/core/securityvalues.h"
#include "security/core/signin.h"
#include "security/loginform.h"
#include "security/passwordform.h"
#include "security/securitymenuform.h"
#include "windowservices/rights.h"
#include "common/programfolder.h"
#include "shell/core/startupsteps.h"
#include "common/versioncheck.h"
#include "windowservices/dialogservices.h"
#include "shell/mainmenuform.h"
#include "windowservices/backgroundwork.h"
#include "windowservices/messagedialog.h"
#include "windowservices/picturecontrols.h"
#include "windowservices/seams.h"
#include "windowservices/windowopeners.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

// main reads this pointer after Startup::Run and deletes the window through it on both ways out.
// Deleting null is harmless, so a start that failed before the window existed needs no special
// case.
TMainForm *MainForm = nullptr;

namespace {
// Per-user setting with the maker's web-site address, and its default.
const char *const kWebSiteSetting = "WebSite";
// Used when the setting is missing, empty or only blanks; see webSite.
const char *const kDefaultWebSite = "https://www.zerovan.example";

const QColor kBackground(255, 251, 232);
const QColor kUpdateLabelColour(200, 0, 0);

// The second family is the fallback: where the asked face is not installed, Qt takes Vazirmatn
// instead of an arbitrary system font.
QFont faceFont(const QString &face, int pointSize, bool bold = false) {
  QFont font;
  font.setFamilies({face, QStringLiteral("Vazirmatn")});
  font.setPointSize(pointSize);
  font.setBold(bold);
  return font;
}
} // namespace

// The order of steps matters. Picture resources come before buildBody, which loads the no-user
// picture; fonts are installed and set before the widgets that use them are made; and m_page must
// exist before it is handed to SetMainWindow.
TMainForm::TMainForm(QWidget *parent) : QMainWindow(parent) {
  TLib::InitPictureResources();
  setObjectName(QStringLiteral("MainForm"));
  setLayoutDirection(Qt::RightToLeft);
  // Covers the screen also where no window manager maximises it.
  if (QScreen *screen = QGuiApplication::primaryScreen())
    setGeometry(screen->availableGeometry());
  setWindowState(Qt::WindowMaximized);

  // Creation steps.
  if (Startup::InstallScreenFonts(Startup::ScreenFontFolder()) == Startup::FontResult::FolderMissing)
    Seams::messageBox(nullptr, QMessageBox::NoIcon, ProgramTitle(),
                      QStringLiteral("Font folder not found!"), QMessageBox::Ok, QMessageBox::Ok);
  // The program's font for every window, dialogs and message boxes included
  // (set first: the application font replaces the per-class fonts).
  QApplication::setFont(faceFont(QStringLiteral("Vazirmatn"), 10));
  const QFont menuFont = faceFont(QStringLiteral("Vazirmatn"), 9);
  QApplication::setFont(menuFont, "QMenuBar");
  QApplication::setFont(menuFont, "QMenu");
  // The caption that firstShowing sets is built from these texts.
  Startup::FillVersionTexts();

  QPalette pal = palette();
  pal.setColor(QPalette::Window, kBackground);
  setPalette(pal);
  setAutoFillBackground(true);

  buildHeaderAndMenu();
  buildBody();
  buildStatusBar();

  // Has to follow buildBody, which creates m_page; a call before it would hand over a tab area
  // that does not exist yet.
  TLib::SetMainWindow(this, m_page);
  TLib::SetMainWindowHost(this);
  registerWindowOpeners();
  // Key preview: typed Persian yeh and keheh reach every docked window as Arabic letters.
  TLib::InstallLetterNormalizer(this);

  // The version check does not hold up the window: the answer shows the
  // update label when it comes (no request at all without an update server).
  try {
    // The callback touches m_updateLabel, so the check starts only after buildBody. An exception
    // while starting it is dropped: the label simply stays hidden and the window opens as usual.
    VersionCheck::StartCheck(this, [this](bool newer) {
      if (newer)
        TLib::InformationLabel(m_updateLabel, m_updateLabel->text(), kUpdateLabelColour, true);
    });
  } catch (...) {
  }
}

// The two pointers are cleared only when they still name this window, so another window registered
// since then is left alone. The openers must go because the one for a new invoice holds this
// window's pointer and would call into a deleted object.
TMainForm::~TMainForm() {
  if (MainForm == this)
    MainForm = nullptr;
  if (TLib::MainWindowHost() == this)
    TLib::SetMainWindowHost(nullptr);
  // The openers belong to this window's time.
  for (const auto which : {TLib::CrossWindow::PersonDoc, TLib::CrossWindow::FactorPreview, TLib::CrossWindow::FactorNew})
    TLib::SetWindowOpener(which, {});
}

void TMainForm::showHomePage() {
  TLib::show(new TMainMenuForm);
}

// Makes one menu command and ties it to its slot. The object name is more than a label:
// signInNotices and taxAttentionList find the action by it to learn whether the user may use the
// command, so renaming one here means changing those lookups too. The action is returned so that a
// caller can add a shortcut.
QAction *TMainForm::addCommand(QMenu *menu, const char *name, const QString &text, bool secured,
                               void (TMainForm::*slot)()) {
  auto *action = new QAction(text, this);
  action->setObjectName(QString::fromLatin1(name));
  // Secured commands wait for the signed-in group's rights.
  action->setEnabled(!secured);
  connect(action, &QAction::triggered, this, slot);
  menu->addAction(action);
  return action;
}

// The menu bar sits inside a panel below the header band, and the whole panel is installed as the
// menu widget. Later code must therefore use m_menuBar: QMainWindow::menuBar() would not find a
// bar here and would put a new, empty one in place of the panel.
void TMainForm::buildHeaderAndMenu() {
  auto *top = new QWidget(this);
  top->setObjectName(QStringLiteral("TopPanel"));
  auto *topLayout = new QVBoxLayout(top);
  topLayout->setContentsMargins(0, 0, 0, 0);
  topLayout->setSpacing(0);

  auto *header = new QFrame(top);
  header->setObjectName(QStringLiteral("HeaderBand"));
  header->setFixedHeight(58);
  // The selector names HeaderBand so that the picture applies to this frame alone; a bare
  // border-image rule would also be inherited by the title label inside it.
  header->setStyleSheet(QStringLiteral(
      "QFrame#HeaderBand { border-image: url(:/pictures/header.png) 0 0 0 0 stretch stretch; }"));
  auto *headerLayout = new QHBoxLayout(header);
  headerLayout->setContentsMargins(16, 0, 16, 0);
  auto *title = new QLabel(QStringLiteral("نرم‌افزار مدیریت فاکتور Zerovan "), header);
  title->setObjectName(QStringLiteral("HeaderTitle"));
  title->setFont(faceFont(QStringLiteral("B Mitra"), 16, true));
  title->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
  headerLayout->addWidget(title);
  headerLayout->addStretch();
  topLayout->addWidget(header);

  m_menuBar = new QMenuBar(top);
  m_menuBar->setObjectName(QStringLiteral("MainMenu"));
  topLayout->addWidget(m_menuBar);

  QMenu *persons = m_menuBar->addMenu(QStringLiteral("مشتریان"));
  addCommand(persons, "aPersonList", QStringLiteral(" لیست مشتریان"), true, &TMainForm::personList);
  addCommand(persons, "aPersonDoc", QStringLiteral("پرونده مشتری"), true, &TMainForm::personDoc);
  addCommand(persons, "aPersonNew", QStringLiteral("مشتری جدید"), true, &TMainForm::personNew);
  addCommand(persons, "aPersonOperation", QStringLiteral("گزارش از مشتری"), true,
             &TMainForm::personOperation);

  QMenu *factors = m_menuBar->addMenu(QStringLiteral("فاکتورها"));
  addCommand(factors, "aFactorOutList", QStringLiteral("لیست فاکتور‌ها"), true, &TMainForm::factorOutList);
  addCommand(factors, "aFactorNew", QStringLiteral("فاکتور جدید"), true, &TMainForm::factorNew);
  // A disabled action ignores its shortcut, so F9 does nothing until the user's rights enable the
  // command.
  addCommand(factors, "aQuickSale", QStringLiteral("فروش سریع"), true, &TMainForm::quickSale)
      ->setShortcut(QKeySequence(Qt::Key_F9));

  QMenu *money = m_menuBar->addMenu(QStringLiteral("دریافت و پرداخت"));
  addCommand(money, "aChequeList", QStringLiteral("چک‌ها"), true, &TMainForm::chequeList);
  addCommand(money, "aDayReport", QStringLiteral("گزارش روز"), true, &TMainForm::dayReport);
  addCommand(money, "aDebtors", QStringLiteral("بدهکاران"), true, &TMainForm::debtors);

  QMenu *kala = m_menuBar->addMenu(QStringLiteral("کالا و خدمات"));
  addCommand(kala, "aKalaList", QStringLiteral("لیست کالا و خدمات"), true, &TMainForm::kalaList);
  addCommand(kala, "aLowStock", QStringLiteral("کالاهای رو به اتمام"), true, &TMainForm::lowStock);

  QMenu *tools = m_menuBar->addMenu(QStringLiteral("امکانات"));
  addCommand(tools, "Users", QStringLiteral("امور كاربران"), true, &TMainForm::usersMenu);
  addCommand(tools, "BackUp", QStringLiteral("پشتيبان‌گيري"), true, &TMainForm::backUpWindow);
  addCommand(tools, "aSetting", QStringLiteral("تنظیمات"), true, &TMainForm::settingWindow);
  tools->addSeparator();
  // Not secured, like the help commands below: it works while nobody is signed in.
  addCommand(tools, "aRemote", QStringLiteral("پشتیبانی از راه دور"), false, &TMainForm::remoteSupport);
  tools->addSeparator();

  QMenu *help = m_menuBar->addMenu(QStringLiteral("راهنما"));
  addCommand(help, "aGuide", QStringLiteral("راهنمای برنامه"), false, &TMainForm::guide);
  help->addSeparator();
  addCommand(help, "AboutSoftware", QStringLiteral("درباره نرم‌افزار"), false, &TMainForm::aboutSoftware);
  help->addSeparator();
  addCommand(help, "About", QStringLiteral("درباره Zerovan"), false, &TMainForm::aboutMaker);
  help->addSeparator();
  addCommand(help, "WebSite", QStringLiteral("وب‌سایت Zerovan"), false, &TMainForm::webSite);

  // F10 reaches the menu bar from anywhere in the main window, docked windows included.
  auto *menuKey = new QAction(this);
  menuKey->setObjectName(QStringLiteral("aMenuBarKey"));
  menuKey->setShortcut(QKeySequence(Qt::Key_F10));
  menuKey->setShortcutContext(Qt::WindowShortcut);
  connect(menuKey, &QAction::triggered, this, &TMainForm::openMenuBar);
  addAction(menuKey);

  setMenuWidget(top);
}

void TMainForm::openMenuBar() {
  // Opens the first menu; the arrow keys move on through the bar from there.
  for (QAction *menu : m_menuBar->actions()) {
    // Hidden or disabled menus are passed over; when none is left, the key does nothing.
    if (menu->isVisible() && menu->isEnabled()) {
      m_menuBar->setFocus(Qt::ShortcutFocusReason);
      m_menuBar->setActiveAction(menu);
      return;
    }
  }
}

// Builds the tab area and the user panel side by side. The widgets made here are kept in members
// because the dressFor methods, eventFilter and the version check change them later.
void TMainForm::buildBody() {
  auto *splitter = new QSplitter(Qt::Horizontal, this);
  splitter->setObjectName(QStringLiteral("Splitter"));

  m_page = new QTabWidget(splitter);
  m_page->setObjectName(QStringLiteral("PageControl"));
  // Needs no parent here, since addTab gives the sheet to the tab widget.
  auto *sheet = new QWidget;
  sheet->setObjectName(QStringLiteral("TabSheet1"));
  m_page->addTab(sheet, QStringLiteral("فرم اصلی"));

  m_sidePanel = new QWidget(splitter);
  m_sidePanel->setObjectName(QStringLiteral("SidePanel"));
  // With the width fixed, dragging the splitter can only show or fold away the panel, never resize
  // it. The picture's 120 pixels have to fit inside these 147 less the layout margins of 4 on
  // either side and the group box's own.
  m_sidePanel->setFixedWidth(147);
  auto *sideLayout = new QVBoxLayout(m_sidePanel);
  sideLayout->setContentsMargins(4, 4, 4, 4);
  auto *group = new QGroupBox(QStringLiteral("اطلاعات كاربر"), m_sidePanel);
  group->setObjectName(QStringLiteral("GroupBar"));
  auto *groupLayout = new QVBoxLayout(group);
  groupLayout->setSpacing(6);

  m_userImage = new QLabel(group);
  m_userImage->setObjectName(QStringLiteral("UserImage"));
  m_userImage->setFixedSize(120, 160);
  // The picture is stretched to fill 120 by 160 whatever its proportions; one that is not 3 to 4
  // appears distorted.
  m_userImage->setScaledContents(true);
  m_userImage->setFrameShape(QFrame::Box);
  groupLayout->addWidget(m_userImage, 0, Qt::AlignHCenter);

  m_userLabel = new QLabel(QStringLiteral("كاربري وارد نشده است"), group);
  m_userLabel->setObjectName(QStringLiteral("UserLable"));
  m_userLabel->setAlignment(Qt::AlignCenter);
  m_userLabel->setWordWrap(true);
  groupLayout->addWidget(m_userLabel);

  m_groupLabel = new QLabel(QStringLiteral("نامشخص"), group);
  m_groupLabel->setObjectName(QStringLiteral("Label3"));
  m_groupLabel->setAlignment(Qt::AlignCenter);
  groupLayout->addWidget(m_groupLabel);

  // The two account actions are not made by addCommand. They start disabled and are switched by
  // hand in the dressFor methods.
  m_signOut = new QAction(QStringLiteral("خروج كاربر فعال"), this);
  m_signOut->setObjectName(QStringLiteral("aSignOut"));
  m_signOut->setEnabled(false);
  connect(m_signOut, &QAction::triggered, this, &TMainForm::signOut);
  m_changePassword = new QAction(QStringLiteral("تغيير كلمه عبور"), this);
  m_changePassword->setObjectName(QStringLiteral("aChangePassword"));
  m_changePassword->setEnabled(false);
  connect(m_changePassword, &QAction::triggered, this, &TMainForm::changePassword);
  for (QAction *action : {m_signOut, m_changePassword}) {
    auto *button = new QToolButton(group);
    // Drops the leading "a" of the action's name: aSignOut gives SignOutButton, aChangePassword
    // gives ChangePasswordButton.
    button->setObjectName(action->objectName().mid(1) + QStringLiteral("Button"));
    // The button takes its text and enabled state from the action and triggers it, so enabling or
    // disabling the action is enough.
    button->setDefaultAction(action);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    groupLayout->addWidget(button);
  }

  m_updateLabel = new QLabel(
      QStringLiteral("برای بروزرسانی") + QStringLiteral("\n") + QStringLiteral(" کلیک نمایید."), group);
  m_updateLabel->setObjectName(QStringLiteral("UpdateLabel"));
  m_updateLabel->setAlignment(Qt::AlignCenter);
  m_updateLabel->setCursor(Qt::PointingHandCursor);
  QFont bold = m_updateLabel->font();
  bold.setBold(true);
  m_updateLabel->setFont(bold);
  // A QLabel has no clicked signal, so eventFilter watches for the mouse release instead.
  m_updateLabel->installEventFilter(this);
  // Stays hidden until the version check reports a newer version.
  m_updateLabel->hide();
  groupLayout->addWidget(m_updateLabel);
  groupLayout->addStretch();
  sideLayout->addWidget(group);

  // Both widgets are already children of the splitter; adding them again fixes their order. The
  // index calls below count on the tab area being 0 and the panel 1.
  splitter->addWidget(m_page);
  splitter->addWidget(m_sidePanel);
  splitter->setStretchFactor(0, 1);
  splitter->setStretchFactor(1, 0);
  // The tab area can never be dragged to nothing, while the user panel may be folded away.
  splitter->setCollapsible(0, false);
  splitter->setCollapsible(1, true);
  setCentralWidget(splitter);
  showNoUserPicture();
}

// Builds the panes and starts the clock. The date pane gets its text here and again in
// firstShowing, so the shown text is the one valid when the window appears.
void TMainForm::buildStatusBar() {
  auto *bar = new QStatusBar(this);
  bar->setObjectName(QStringLiteral("StatusBar"));
  bar->setFixedHeight(30);
  bar->setSizeGripEnabled(false);
  // Right to left: the user pane at the right, the clock at the left.
  m_userPane = new QLabel(QStringLiteral("کاربری وارد نشده است"), bar);
  m_userPane->setObjectName(QStringLiteral("UserPane"));
  m_userPane->setMinimumWidth(260);
  m_taxIndicator = new TTaxStatusIndicator(bar);
  connect(m_taxIndicator, &TTaxStatusIndicator::clicked, this, &TMainForm::taxAttentionList);
  auto *emptyPane = new QLabel(bar);
  emptyPane->setObjectName(QStringLiteral("EmptyPane"));
  m_datePane = new QLabel(Startup::TodayPaneText(), bar);
  m_datePane->setObjectName(QStringLiteral("DatePane"));
  m_datePane->setMinimumWidth(160);
  m_clockPane = new QLabel(bar);
  m_clockPane->setObjectName(QStringLiteral("ClockPane"));
  m_clockPane->setMinimumWidth(140);
  bar->addWidget(m_userPane);
  bar->addWidget(m_taxIndicator);
  // The empty pane takes all spare width, which pushes the date and clock to the far end.
  bar->addWidget(emptyPane, 1);
  bar->addWidget(m_datePane);
  bar->addWidget(m_clockPane);
  setStatusBar(bar);

  m_clock = new QTimer(this);
  m_clock->setObjectName(QStringLiteral("ClockTimer"));
  connect(m_clock, &QTimer::timeout, this, &TMainForm::tickClock);
  m_clock->start(1000);
  // The timer fires for the first time after a full second; this call keeps the pane from being
  // blank until then.
  tickClock();
  m_taxIndicator->refresh();
}

void TMainForm::tickClock() {
  m_clockPane->setText(QStringLiteral("ساعت : ") + Clock::now().time().toString(QStringLiteral("HH:mm:ss")));
}

void TMainForm::showNoUserPicture() {
  TLib::LoadJPEGFromRes(QStringLiteral("NOUSER"), m_userImage);
}

// ---- First showing -------------------------------------------------------------

void TMainForm::showEvent(QShowEvent *event) {
  QMainWindow::showEvent(event);
  // Qt sends a show event each time the window is shown again after being hidden. Without this
  // flag the regional question and the login page would come back with every such showing.
  if (m_shownOnce)
    return;
  m_shownOnce = true;
  // Right after the window has appeared, so a question is centred on it.
  QTimer::singleShot(0, this, &TMainForm::firstShowing);
}

// Runs from the event loop, after showEvent has returned. The regional question is answered before
// any page is opened, so it does not compete with the login. A user already signed in by then goes
// straight to the home page.
void TMainForm::firstShowing() {
  setWindowTitle(Startup::MainWindowCaption());
  m_datePane->setText(Startup::TodayPaneText());
  checkRegionalSettings();
  if (CurrentUserId != 0)
    showHomePage();
  else
    TLib::show(new TLoginForm);
}

// Asks about the regional fix and starts it. Each test ends the method early, so the answer is
// remembered only after the script has really been started: a "No" or a failed start leaves the
// setting as it was, and the question returns at the next start.
void TMainForm::checkRegionalSettings() {
  if (Startup::IsRegionCompatible(Startup::ReadRegionalSettings()))
    return;
  const QString asked = TLib::GetSetting(QLatin1String(Startup::kRegionalFixAsked));
  // The first argument is false because compatible settings have already returned above; what is
  // decided here is whether a fix was started before and whether the script exists.
  if (!Startup::ShouldAskRegionalFix(false, asked, QFileInfo::exists(Startup::RegionalFixScriptPath())))
    return;
  const auto answer =
      Seams::messageBox(this, QMessageBox::Warning, ProgramTitle(),
                        Startup::RegionalFixQuestion(), QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
  if (answer != QMessageBox::Yes)
    return;
  if (!Startup::StartRegionalFix()) {
    TLib::Message(Startup::RegionalFixFailedText(), ZvMsgType::Error, ZvMsgButton::Ok);
    return;
  }
  try {
    TLib::SaveSetting(QLatin1String(Startup::kRegionalFixAsked), QStringLiteral("1"));
  } catch (const ZvError &) {
    // Not remembered: the question simply comes again at the next start.
  }
}

// ---- Signed-in user ------------------------------------------------------------

void TMainForm::dressForSignedInUser() {
  // Reads the shared CurrentUser and CurrentGroup values, so these must be filled in before the
  // call.
  m_groupLabel->setText(CurrentGroupName);
  m_sidePanel->setEnabled(true);
  m_userPane->setText(QStringLiteral("کاربر فعال : ") + CurrentUserFullName);
  m_userLabel->setText(CurrentUserFullName);

  std::optional<QImage> picture;
  try {
    picture = TLib::LoadPic(QStringLiteral("Users"), QStringLiteral("Pic"), QStringLiteral("UserId"),
                            CurrentUserId);
  } catch (const ZvError &) {
    // A stored picture that is not a JPEG does not keep the user out.
    picture.reset();
  }
  if (picture && !picture->isNull())
    m_userImage->setPixmap(QPixmap::fromImage(*picture));
  else
    showNoUserPicture();

  m_signOut->setEnabled(true);
  m_changePassword->setEnabled(true);
  // Has to run before signInNotices, which reads the rights from the actions' enabled states. The
  // timer below guarantees this, as it fires only once control is back in the event loop.
  TLib::SecureMenu(this, CurrentGroupId);
  // Once the home page is docked: the cheques falling due and the goods running out.
  QTimer::singleShot(0, this, &TMainForm::signInNotices);
}

// Offers the list of due cheques, then the list of goods running low, each only when the user may
// open that list.
void TMainForm::signInNotices() {
  // The call was queued, so the user may have signed out in the meantime.
  if (CurrentUserId == 0)
    return;
  // An action that cannot be found counts as not allowed.
  auto allowed = [this](const char *name) {
    QAction *a = findChild<QAction *>(QString::fromLatin1(name));
    return a && a->isEnabled();
  };
  try {
    if (allowed("aChequeList")) {
      bool ok = false;
      int days = TLib::ReadSetting(QStringLiteral("ChequeDueDays")).trimmed().toInt(&ok);
      // An empty, non-numeric or negative setting falls back to 7 days: "" and "-2" both give 7,
      // while "0" is valid and is kept.
      if (!ok || days < 0)
        days = 7;
      const QString today = Invoices::Today();
      const QVector<Money::ChequeRow> due = Money::DueCheques(today, days);
      if (!due.isEmpty()) {
        // The due list also holds cheques already past their date, and these are counted apart.
        // With 5 rows of which 2 are dated before today, and 7 days, the message says 3 cheques
        // fall due within 7 days and 2 are overdue. A cheque dated today is not overdue.
        int overdue = 0;
        for (const Money::ChequeRow &c : due)
          overdue += c.DueDate < today ? 1 : 0;
        const QString text = QStringLiteral("%1 چک تا %2 روز آینده سررسید دارد (%3 چک سررسید گذشته و وصول نشده).\n"
                                            "فهرست این چک‌ها باز شود؟")
                                 .arg(due.size() - overdue)
                                 .arg(days)
                                 .arg(overdue);
        if (TLib::Message(text, ZvMsgType::Information, ZvMsgButton::YesNo)) {
          // Set before chequeList creates the window. The return that follows skips the low-stock
          // question, so a second question does not cover the list just opened.
          ChequeListDueOnly = true;
          chequeList();
          return;
        }
      }
    }
    // Off unless the setting is exactly "1" after trimming; a missing setting means no question.
    if (allowed("aLowStock") && TLib::ReadSetting(QStringLiteral("LowStockAtSignIn")).trimmed() == QLatin1String("1")) {
      const int low = int(Catalogue::LowStock().size());
      if (low > 0 && TLib::Message(QStringLiteral("%1 کالا به حداقل موجودی خود رسیده یا موجودی منفی دارد.\n"
                                                  "فهرست این کالاها باز شود؟")
                                       .arg(low),
                                   ZvMsgType::Information, ZvMsgButton::YesNo))
        lowStock();
    }
  } catch (const ZvError &error) {
    // A failed query costs the notices, not the sign-in. Both parts share one try block, so an
    // error in the cheque part also skips the goods part.
    TLib::ErrorRecorder_2(error);
  }
}

// Resets what the window shows and its commands; ending the session itself is left to
// SignIn::SignOut, which signOut calls first.
void TMainForm::dressForSignedOut() {
  m_userLabel->setText(QStringLiteral("كاربري وارد نشده است"));
  m_userPane->setText(QStringLiteral("كاربری وارد نشده است"));
  m_groupLabel->setText(QStringLiteral("نامشخص"));
  showNoUserPicture();
  m_signOut->setEnabled(false);
  m_changePassword->setEnabled(false);
  // "0" is passed where a signed-in user's group id would stand.
  TLib::SecureMenu(this, QStringLiteral("0"));
}

void TMainForm::signOut() {
  try {
    SignIn::SignOut();
  } catch (const ZvError &error) {
    // The user is signed out all the same; the failed Login update is recorded and shown.
    TLib::ErrorRecorder_2(error);
  }
  // Done whether or not SignOut threw, and before the login page opens, so nothing of the old user
  // is still shown beside it.
  dressForSignedOut();
  TLib::show(new TLoginForm);
}

void TMainForm::changePassword() {
  // The password window is told whose password to change through this shared variable, so it is
  // set before the window is created.
  PasswordUserId = CurrentUserId;
  TLib::ShowDialog(new TPasswordForm, true);
}

// ---- Update label --------------------------------------------------------------

bool TMainForm::eventFilter(QObject *watched, QEvent *event) {
  // Reacts to the release of the left button on the update label and swallows that event;
  // everything else goes on to the base class.
  if (watched == m_updateLabel && event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
    startUpdate();
    return true;
  }
  return QMainWindow::eventFilter(watched, event);
}

void TMainForm::startUpdate() {
  UpdateStart::StartUpdater();
  // An ordinary close: it passes through closeEvent, so the backup question still appears and the
  // user can still keep the window open.
  close();
}

// ---- Close question and close --------------------------------------------------

void TMainForm::closeEvent(QCloseEvent *event) {
  // finishClose closes the database connection, so it may run only once the close is certain.
  if (!mayClose()) {
    event->ignore();
    return;
  }
  finishClose();
  event->accept();
}

// Decides whether the window may close, asking about a backup where that is wanted. FClosing
// guards against a second close request arriving while the message box or the backup is running
// its own event loop; such a request is refused.
bool TMainForm::mayClose() {
  if (FClosing)
    return false;
  if (!AskBackupOnExit)
    return true;
  // From here on every way out must set this back to false, or the window could not be closed
  // again.
  FClosing = true;
  if (TConnectionForm::isOpen()) {
    try {
      const QVariant value =
          TLib::ScalarQuery(QStringLiteral("SELECT SettingValue FROM Setting WHERE SettingName = ?"),
                            {QStringLiteral("ShowGetBackupDialog")});
      // A stored "0" turns the question off and any other stored value leaves it on. When there is
      // no row, AskBackupOnExit keeps its value, which is true at this point.
      if (value.isValid())
        AskBackupOnExit = value.toString() != QLatin1String("0");
    } catch (...) {
      // Unreadable setting: the question is asked.
    }
  }
  if (!AskBackupOnExit) {
    FClosing = false;
    return true;
  }
  bool allowed = false;
  // Three outcomes: Yes backs up and closes, No closes at once, and any other answer keeps the
  // window open.
  const ZvAnswer answer = TLib::MessageChoice(
      QStringLiteral("آیا مایلید هنگام بستن نرم‌افزار از اطلاعات پشتیبان‌گیری شود؟"), ZvMsgType::Warning);
  if (answer == ZvAnswer::Yes) {
    runExitBackup();
    // The window closes even when the backup failed; runExitBackup has already told the user the
    // result.
    allowed = true;
  } else if (answer == ZvAnswer::No) {
    allowed = true;
  }
  FClosing = false;
  return allowed;
}

void TMainForm::runExitBackup() {
  try {
    // The connection is closed before the backup begins. An error while closing it does not stop
    // the attempt.
    TConnectionForm::close();
  } catch (...) {
  }
  bool done = false;
  const QString programFolder = ProgramFolder::path();
  // The work captures done and programFolder by reference and done is read straight afterwards, so
  // this depends on RunInBackground returning only when the work has ended.
  TLib::RunInBackground(this, QStringLiteral("پشتیبان‌گیری از اطلاعات…"), false, [&](TLib::BackgroundProgress &) {
    try {
      done = Backup::ExitBackup(programFolder);
    } catch (...) {
      // Any exception is turned into a plain failure here, so none leaves the background work and
      // the user gets the error message below.
      done = false;
    }
  });
  if (done)
    TLib::Message(QStringLiteral("پشتيبان‌گيري با موفقيت انجام شد !!!"), ZvMsgType::Information,
                  ZvMsgButton::Ok);
  else
    TLib::Message(QStringLiteral("پشتيبان‌گيري انجام نشد !!!"), ZvMsgType::Error, ZvMsgButton::Ok);
}

// Last steps before the window goes. Invalidating the logins needs the database, so it comes
// before the connection is closed and is skipped when none is open. Errors are swallowed, because
// nothing may hold up the close any more.
void TMainForm::finishClose() {
  m_clock->stop();
  if (CurrentUserId != 0 && TConnectionForm::isOpen()) {
    try {
      SignIn::InvalidateLogins(CurrentUserId);
    } catch (...) {
    }
  }
  try {
    TConnectionForm::close();
  } catch (...) {
  }
}

// ---- Menu commands -------------------------------------------------------------
// The windows of the customer, invoice, catalogue, users, backup and settings
// commands are docked or opened from these slots.

void TMainForm::personList() {
  TLib::show(new TPersonListForm);
}
void TMainForm::personDoc() {
  // Opens at the customer shown last (DocPersonId outlives the window).
  TLib::ShowDialog(new TPersonDocForm);
}
void TMainForm::personNew() {
  // Cleared before the form is created, so that no id from earlier use is taken for the new
  // customer.
  NewPersonId = 0;
  TLib::ShowDialog(new TPersonEditForm);
}
void TMainForm::personOperation() {
  TLib::show(new TPersonOprationForm);
}
void TMainForm::factorOutList() {
  TLib::show(new TFactorOutListForm);
}
void TMainForm::taxAttentionList() {
  // As the menu's command opens the list, and only when its right allows.
  QAction *list = findChild<QAction *>(QStringLiteral("aFactorOutList"));
  // The indicator in the status bar can be clicked whatever the user's rights, so the menu
  // command's state is checked here.
  if (!list || !list->isEnabled())
    return;
  // A QPointer turns null if the form is deleted while TLib::show runs. The test below therefore
  // covers both a form that is gone and one that was not shown.
  QPointer<TFactorOutListForm> form = new TFactorOutListForm;
  TLib::show(form);
  if (form && form->isVisible())
    form->showTaxAttention();
}
void TMainForm::factorNew() {
  // 0 means no customer is chosen in advance.
  openNewFactor(0);
}
void TMainForm::quickSale() {
  TLib::show(new TQuickSaleForm);
}
void TMainForm::chequeList() {
  TLib::show(new TChequeListForm);
}
void TMainForm::dayReport() {
  TLib::show(new TDayReportForm);
}
void TMainForm::debtors() {
  TLib::show(new TDebtorsForm);
}

// Opens an empty invoice, with the given customer preset when personId is not 0. The form gets its
// instructions through these shared variables, so all of them are set before it is created; one
// left out would keep its value from an earlier invoice. The preview call comes after ShowDialog
// because it deals with the invoice that was saved there.
void TMainForm::openNewFactor(qint64 personId) {
  EditFactorId = 0;
  IsNewFactor = true;
  OpenPreviewAfterSave = true;
  DefaultFactorTypeId = 1;
  PresetPersonId = personId;
  TLib::ShowDialog(new TFactorOutEditForm);
  Invoices::ShowSavedFactorPreview();
}

// Lets other windows open these three through TLib without knowing their classes. Each opener
// stores the id in a shared variable before creating the form. The last one captures this window,
// which is why the destructor has to clear it.
void TMainForm::registerWindowOpeners() {
  // The customer file is modal wherever it opens, also over the invoice preview.
  TLib::SetWindowOpener(TLib::CrossWindow::PersonDoc, [](int personId) {
    DocPersonId = personId;
    TLib::ShowDialog(new TPersonDocForm);
  });
  TLib::SetWindowOpener(TLib::CrossWindow::FactorPreview, [](int factorId) {
    PreviewFactorId = factorId;
    TLib::ShowDialog(new TFactorPreviewForm);
  });
  TLib::SetWindowOpener(TLib::CrossWindow::FactorNew, [this](int personId) { openNewFactor(personId); });
}
void TMainForm::kalaList() {
  TLib::show(new TKalaListForm);
}
void TMainForm::lowStock() {
  TLib::show(new TLowStockForm);
}
void TMainForm::usersMenu() {
  TLib::show(new TSecurityMenuForm);
}
void TMainForm::backUpWindow() {
  TLib::show(new TBackUpRestoreForm);
}
void TMainForm::settingWindow() {
  TLib::ShowDialog(new TSettingForm, true);
}

void TMainForm::remoteSupport() {
  // Started only; whether it starts is not looked at.
  QProcess::startDetached(ProgramFolder::filePath(QStringLiteral("Tools/Veltrano/Veltrano") +
                                                  QLatin1String(UpdateStart::kProgramSuffix)),
                          {});
}

void TMainForm::guide() {
  TLib::ShowDialog(new TGuideForm, false);
}

void TMainForm::aboutSoftware() {
  TLib::ShowDialog(new TAboutSoftwareForm, false);
}

void TMainForm::aboutMaker() {
  TLib::ShowDialog(new TAboutForm, false);
}

void TMainForm::webSite() {
  // Trimming makes a setting of blanks count as empty, so the default address is used then too.
  QString address = TLib::GetSetting(QLatin1String(kWebSiteSetting)).trimmed();
  if (address.isEmpty())
    address = QLatin1String(kDefaultWebSite);
  QDesktopServices::openUrl(QUrl(address));
}
