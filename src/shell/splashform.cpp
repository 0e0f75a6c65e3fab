/*
 * Takes the program from the running lock to a finished start-up. The worker thread keeps the
 * order and pace of the steps, but each routine runs on the user-interface thread through a
 * blocking hand-over to the splash, whose modal event loop must be running to serve it. An
 * exception is kept in the splash by runStep, makes the worker leave its loop, and is read by Run
 * before the splash is deleted. FinishStoppedWork relies on the lock holder that TakeRunningLock
 * filled, so that one comes first.
 */
#include "shell/splashform.h"

#include "maintenance/core/folderrecovery.h"
#include "maintenance/core/updatestart.h"

#include "common/appvalues.h"
#include "common/bidi.h"
#include "common/connection.h"
#include "common/errorlog.h"
#include "common/programfolder.h"
#include "common/zverror.h"
#include "maintenance/core/runninglock.h"
#include "shell/core/startupsteps.h"
#include "shell/mainform.h"
#include "windowservices/picturecontrols.h"
#include "windowservices/seams.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMutexLocker>
#include <QPointer>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>
#include <atomic>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

namespace {
// Atomic because the worker reads it in pause while another thread may set it.
std::atomic<double> g_pauseFactor{1.0};

// One row of the start-up plan. An empty routine leaves a step with only its caption, per cent and
// pause; pauseMs is the length before the pause factor is applied.
struct Step {
  const char *caption; // null: the caption stays as it is
  std::function<void()> routine;
  int percent;
  int pauseMs;
};
} // namespace

// ---- InitializeThread --------------------------------------------------------

InitializeThread::InitializeThread(TSplashForm *splash) : m_splash(splash) {
  // deleteLater frees the object in the thread that created it, after run has ended; the splash's
  // QPointer to it then turns null.
  connect(this, &QThread::finished, this, &QObject::deleteLater);
}

// Locked because run writes the caption on the worker thread while others may read it.
QString InitializeThread::caption() const {
  QMutexLocker locker(&m_lock);
  return m_caption;
}

int InitializeThread::percent() const {
  QMutexLocker locker(&m_lock);
  return m_percent;
}

void InitializeThread::setPauseFactor(double factor) {
  g_pauseFactor = factor;
}
double InitializeThread::pauseFactor() {
  return g_pauseFactor;
}

// Waits until the splash's thread has run the routine, which is why the lambda may hold references
// to routine and ok. Call it from the worker only: from the splash's own thread the blocking call
// would wait for itself.
bool InitializeThread::handOver(const std::function<void()> &routine) {
  bool ok = false;
  QMetaObject::invokeMethod(
      m_splash, [this, &routine, &ok] { ok = m_splash->runStep(routine); }, Qt::BlockingQueuedConnection);
  return ok;
}

void InitializeThread::pause(int ms) {
  // A factor of 0.5 turns 300 ms into 150. Zero or less skips the sleep, which also keeps a
  // negative number from becoming a huge unsigned one.
  const int scaled = static_cast<int>(ms * g_pauseFactor.load());
  if (scaled > 0)
    msleep(static_cast<unsigned long>(scaled));
}

void InitializeThread::run() {
  // The per cent of a step is shown only after its routine succeeded, so a failure in the second
  // step leaves the bar at 11.
  const QList<Step> steps{
      {"بررسي تنظیمات", Startup::SettingsStep, 11, 300},
      {"اتصال به پايگاه داده", Startup::DatabaseStep, 33, 600},
      {"بررسی نیازهای ضروری", Startup::CompanyNameStep, 66, 900},
      {"بارگذاری تنظیمات", nullptr, 88, 300},
      {nullptr, Startup::LoadingStep, 95, 300},
      {"آماده‌سازي نهايي", nullptr, 100, 600},
  };
  for (const Step &step : steps) {
    if (step.caption) {
      {
        // The inner block frees the mutex before caption() locks it again; the mutex is not
        // recursive, so holding it would hang the worker.
        QMutexLocker locker(&m_lock);
        m_caption = QString::fromUtf8(step.caption);
      }
      const QString text = caption();
      handOver([this, text] { m_splash->showCaption(text); });
    }
    // A failed routine ends the start-up here; the splash keeps the error.
    if (step.routine && !handOver(step.routine))
      break;
    {
      // Same short lock as for the caption: percent() below takes the mutex itself.
      QMutexLocker locker(&m_lock);
      m_percent = step.percent;
    }
    const int value = percent();
    handOver([this, value] { m_splash->showPercent(value); });
    pause(step.pauseMs);
  }
  // Reached after the last step and after a break alike, so the splash is closed in both cases. It
  // must be the last touch of m_splash, which may be deleted once this has run.
  QMetaObject::invokeMethod(
      m_splash, [this] { m_splash->finishStartup(); }, Qt::BlockingQueuedConnection);
}

// ---- TSplashForm -------------------------------------------------------------

TSplashForm::TSplashForm(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  // A server that asks for a password: asked here, kept for this run only.
  Startup::SetServerPasswordPrompt(
      [this](const ServerAddress &server, bool wrongBefore) { return Startup::AskServerPassword(this, server, wrongBefore); });
  TLib::InitPictureResources();
  setObjectName(QStringLiteral("SplashForm"));
  setLayoutDirection(Qt::RightToLeft);
  const QPixmap picture(QStringLiteral(":/pictures/splash.png"));
  // Without the picture the window still gets a usable size, 560 x 330.
  setFixedSize(picture.isNull() ? QSize(560, 330) : picture.size());

  // Made first and kept out of the layout, so it fills the window and the title, caption and bar
  // made later lie above it.
  auto *background = new QLabel(this);
  background->setObjectName(QStringLiteral("SplashImage"));
  background->setPixmap(picture);
  background->setScaledContents(true);
  background->setGeometry(rect());

  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(28, 28, 28, 22);
  auto *title = new QLabel(QStringLiteral("نرم‌افزار مدیریت فاکتور Zerovan"), this);
  title->setObjectName(QStringLiteral("TitleLabel"));
  QFont titleFont = title->font();
  titleFont.setFamilies({QStringLiteral("B Titr"), QStringLiteral("Vazirmatn")});
  titleFont.setPointSize(20);
  titleFont.setBold(true);
  title->setFont(titleFont);
  title->setStyleSheet(QStringLiteral("color: white;"));
  title->setAlignment(Qt::AlignCenter);
  layout->addStretch(2);
  layout->addWidget(title);
  layout->addStretch(3);

  m_caption = new QLabel(QStringLiteral("در حال آماده‌سازی"), this);
  m_caption->setObjectName(QStringLiteral("ProgressLable"));
  m_caption->setStyleSheet(QStringLiteral("color: white;"));
  layout->addWidget(m_caption);

  m_progress = new QProgressBar(this);
  m_progress->setObjectName(QStringLiteral("ProgressBar"));
  m_progress->setRange(0, 100);
  m_progress->setValue(0);
  m_progress->setTextVisible(false);
  m_progress->setFixedHeight(10);
  layout->addWidget(m_progress);

  // Centres within the area free of task bars. For a screen centre of (960, 520) and a 560 x 330
  // window, whose own centre is (279, 164), the corner goes to (681, 356).
  if (QScreen *screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
}

// The worker must be past its last hand-over by now: waiting here while it waits for this thread
// would stop both.
TSplashForm::~TSplashForm() {
  // After its last hand-over the worker only returns; never free the splash under it.
  if (m_worker)
    m_worker->wait();
}

void TSplashForm::showCaption(const QString &caption) {
  m_caption->setText(caption);
  m_history << caption;
  // Painted at once, since the next routine may occupy this thread before an ordinary paint event
  // is handled.
  m_caption->repaint();
}

void TSplashForm::showPercent(int percent) {
  m_progress->setValue(percent);
  // Only %1 is replaced and the first sign stays, so 33 is recorded as %33.
  m_history << QStringLiteral("%%1").arg(percent);
  m_progress->repaint();
}

// Runs on the user-interface thread and turns an exception into a return value, so that it does
// not travel through Qt's event loop. The flag it sets is never cleared: one failed step decides
// the result of the whole start-up.
bool TSplashForm::runStep(const std::function<void()> &routine) {
  try {
    routine();
    return true;
  } catch (const ZvError &error) {
    // The class name is kept apart from the text because Run uses it to tell a cancelled start
    // from a real failure.
    m_failureClass = error.className();
    m_failureText = error.message();
  } catch (const std::exception &error) {
    m_failureClass = QStringLiteral("Exception");
    m_failureText = QString::fromLocal8Bit(error.what());
  }
  m_failed = true;
  return false;
}

void TSplashForm::finishStartup() {
  // Cleared before done, because reject and closeEvent refuse for as long as it is set.
  m_running = false;
  done(m_failed ? QDialog::Rejected : QDialog::Accepted);
}

void TSplashForm::reject() {
  // Esc and the window manager's close (through closeEvent) land here: the
  // worker still hands steps to this window, so it must stay until the worker ends it.
  if (m_running)
    return;
  QDialog::reject();
}

void TSplashForm::closeEvent(QCloseEvent *event) {
  if (m_running) {
    // An event left accepted would close the window in spite of the running worker.
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

void TSplashForm::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  // A window can be shown more than once, but only the first showing may start a worker.
  if (m_started)
    return;
  m_started = true;
  m_running = true;
  // Draws the picture before the first routine can hold up this thread.
  repaint();
  m_worker = new InitializeThread(this);
  m_worker->start();
}

// ---- Start of the program ----------------------------------------------------

namespace Startup {

QString LockedProgramText() {
  return QStringLiteral("برنامه در حال به‌روزرسانی است یا نسخهٔ دیگری از آن باز است.") + QStringLiteral("\n") +
         QStringLiteral("پس از بسته شدن آن، برنامه را دوباره اجرا کنید.");
}

bool TakeRunningLock(RunningLock::Holder &running) {
  // Only HeldElsewhere stops the start. True therefore does not prove that the lock was taken;
  // FinishStoppedWork asks held() for that.
  if (running.tryAcquire(ProgramFolder::path()) != RunningLock::Result::HeldElsewhere)
    return true;
  // The main window, which installs the screen fonts, is never made: the box needs them for its Persian.
  InstallScreenFonts(ScreenFontFolder());
  Seams::messageBox(nullptr, QMessageBox::Warning, ProgramTitle(), LockedProgramText(), QMessageBox::Ok,
                    QMessageBox::Ok);
  return false;
}

QString UnfinishedUpdateText() {
  return QStringLiteral("به‌روزرسانی قبلی برنامه نیمه‌تمام مانده است و برنامه تا کامل شدن آن باز نمی‌شود.") +
         QStringLiteral("\n") + QStringLiteral("برنامه Novarel اکنون اجرا می‌شود تا به‌روزرسانی را کامل کند.");
}

namespace {
// What names the running program's file: a file put in its place by an update differs.
QString programIdentity() {
  // On Windows the identity is size and modification time in milliseconds, joined by a slash.
  const QFileInfo info(QCoreApplication::applicationFilePath());
#ifdef Q_OS_WIN
  return QString::number(info.size()) + QLatin1Char('/') + QString::number(info.lastModified().toMSecsSinceEpoch());
#else
  // Device and inode number name the file itself, not its path: a new file moved onto the same
  // path has another inode, even with equal size and time.
  struct stat st;
  if (::stat(QFile::encodeName(info.filePath()).constData(), &st) != 0)
    return {};
  return QStringLiteral("%1/%2").arg(qulonglong(st.st_dev)).arg(qulonglong(st.st_ino));
#endif
}
} // namespace

StoppedWork FinishStoppedWork(RunningLock::Holder &running) {
  // Without the lock another program has the folder (and finishes it itself), or
  // there is no DB folder yet (a first start, with nothing to finish).
  if (!running.held())
    return StoppedWork::Ready;
  // Taken before the recovery, which may put another file in this program's place; afterwards
  // there would be nothing to compare with.
  const QString before = programIdentity();
  const FolderRecovery::Result result = FolderRecovery::Run(ProgramFolder::path());
  if (!result.ok) {
    // Recorded before the box opens, so the log has the cause even if the program is ended while
    // the box waits.
    ErrorLog::append(ErrorLog::formatLine(ZvError(ZvErrorClass::Database, result.errorText), QString(), QString()));
    InstallScreenFonts(ScreenFontFolder());
    Seams::messageBox(nullptr, QMessageBox::Critical, ProgramTitle(), UnfinishedUpdateText(), QMessageBox::Ok,
                      QMessageBox::Ok);
    UpdateStart::StartUpdater();
    return StoppedWork::Unfinished;
  }
  // The old program never runs on the database the new one upgraded.
  if (result.finished && programIdentity() != before) {
    // Released before the new process starts, which would otherwise find the lock held elsewhere
    // and end. The path is the same but now leads to the new file; no command-line arguments are
    // passed on.
    running.release();
    QProcess::startDetached(QCoreApplication::applicationFilePath(), {}, QDir::currentPath());
    return StoppedWork::Restart;
  }
  return StoppedWork::Ready;
}

QString ServerPasswordLabel(const ServerAddress &server, bool wrongBefore) {
  QString label;
  if (wrongBefore)
    label = QStringLiteral("رمز واردشده درست نبود؛ دوباره وارد کنید.") + QStringLiteral("\n");
  // An empty host, or one that is a path such as /tmp, names no other machine, so the label says
  // it is this computer.
  const QString host = server.host.isEmpty() || server.host.startsWith(QLatin1Char('/')) ? QStringLiteral("همین رایانه")
                                                                                         : server.host;
  // The three names go in with one call, so a user name that itself contains %2 is not filled in
  // again.
  return label + QStringLiteral("رمز کاربر %1 روی سرور %2 (پایگاه داده %3):")
                     .arg(TLib::IsolateLtr(server.user), TLib::IsolateLtr(host), TLib::IsolateLtr(server.database));
}

std::optional<QString> AskServerPassword(QWidget *parent, const ServerAddress &server, bool wrongBefore) {
  return Seams::askPassword(parent, QStringLiteral("رمز سرور پایگاه داده"), ServerPasswordLabel(server, wrongBefore));
}

bool Run(QStringList *shownSteps) {
  // The main window comes first because it installs the screen fonts, which the splash uses for
  // its title.
  MainForm = new TMainForm;
  auto *splash = new TSplashForm;
  TConnectionForm::create();

  const bool savedDim = DimBehindDialogs;
  // Off only while the splash is up; the failure box further down appears with the earlier setting
  // restored.
  DimBehindDialogs = false;
  // Shows the splash, which starts the worker, and runs the event loop that serves its hand-overs.
  const int result = splash->exec();
  // Only the worker ends the splash; anything else counts as a failed start-up.
  const bool failed = splash->failed() || result != QDialog::Accepted;
  if (shownSteps)
    *shownSteps = splash->history();
  // Copied out while the splash still exists, as its texts go with it. A splash that ended neither
  // accepted nor failed gets an EAbort error instead.
  const ZvError failure = splash->failed()
                              ? ZvError(splash->failureClass(), splash->failureText())
                              : ZvError(QStringLiteral("EAbort"), QStringLiteral("Start-up interrupted"));
  delete splash;
  DimBehindDialogs = savedDim;

  // The server's password box cancelled: nothing went wrong, the program just ends.
  if (failed && failure.className() == QLatin1String(ZvErrorClass::Abort))
    return false;
  if (failed) {
    // Written before the box is shown, from the copy, since the splash is already gone.
    ErrorLog::append(ErrorLog::formatLine(failure, QString(), QString()));
    Seams::messageBox(nullptr, QMessageBox::Critical, ProgramTitle(),
                      QStringLiteral("راه‌اندازی برنامه انجام نشد.") +
                          QStringLiteral("\n") + failure.message(),
                      QMessageBox::Ok, QMessageBox::Ok);
    return false;
  }
  return true;
}

} // namespace Startup
