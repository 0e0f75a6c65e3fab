/*
 * Builds the updater's window and runs the update sequence in it, on the window's own thread. The
 * first showEvent arms a timer that calls runUpdate, and the update button calls it again later.
 * runUpdate hands the sequence a set of hooks: log lines go to the memo through appendLog,
 * questions and the closing text go to the replaceable function members. Because the sequence
 * blocks the thread, the hooks process events to keep the window painted, and m_running guards
 * against a second run starting from such an event.
 */
#include "updater/novarelform.h"

#include "buildinfo.h"
#include "common/appvalues.h"
#include "maintenance/core/updatestart.h"
#include "updater/core/fileversion.h"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QTabWidget>
#include <QTextDocument>
#include <QTextOption>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Closing the box in any way other than the yes button counts as no, so the sequence continues
// after a failed backup only on a clear yes.
bool askBox(QWidget *parent, const QString &question) {
  QMessageBox box(QMessageBox::Critical, QStringLiteral("Novarel"), question, QMessageBox::NoButton, parent);
  // Persian captions without mnemonics: an underline breaks the joined letters.
  QPushButton *yes = box.addButton(QStringLiteral("بله"), QMessageBox::YesRole);
  box.addButton(QStringLiteral("خیر"), QMessageBox::NoRole);
  box.exec();
  return box.clickedButton() == yes;
}

} // namespace

QString TNovarelForm::CaptionText() {
  return QStringLiteral("Novarel - Ver.") +
         FileVersion::CarriedText(PELARIN_VERSION_MAJOR, PELARIN_VERSION_MINOR, PELARIN_VERSION_PATCH,
                                  PELARIN_VERSION_TWEAK) +
         QStringLiteral(" - ") + ProgramBuildDateText();
}

TNovarelForm::TNovarelForm(const UpdateSequence::Options &options, QWidget *parent)
    : QWidget(parent), m_options(options) {
  setObjectName(QStringLiteral("NovarelForm"));
  setWindowTitle(CaptionText());
  setLayoutDirection(Qt::RightToLeft);
  resize(640, 440);

  m_pages = new QTabWidget(this);
  m_pages->setObjectName(QStringLiteral("PageControl"));

  auto *updatePage = new QWidget(m_pages);
  updatePage->setObjectName(QStringLiteral("AutoUpdatePage"));
  m_memo = new QPlainTextEdit(updatePage);
  m_memo->setObjectName(QStringLiteral("UpdateMemo"));
  m_memo->setReadOnly(true);
  // Every line starts at the right; each keeps the direction of its own text
  // (an error text in English reads left to right).
  QTextOption lines = m_memo->document()->defaultTextOption();
  // In a right-to-left layout Qt mirrors AlignRight to the left side; AlignAbsolute keeps it at
  // the real right edge.
  lines.setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
  lines.setTextDirection(Qt::LayoutDirectionAuto);
  // defaultTextOption() returned a copy, so the changes take effect only once it is set back.
  m_memo->document()->setDefaultTextOption(lines);
  m_updateButton = new QPushButton(QStringLiteral("بروزرسانی"), updatePage);
  m_updateButton->setObjectName(QStringLiteral("UpdateButton"));
  m_startButton = new QPushButton(QStringLiteral("اجرای Pelarin"), updatePage);
  m_startButton->setObjectName(QStringLiteral("StartPelarinButton"));
  m_startButton->setEnabled(false);
  // Enter on it starts Pelarin; it has the focus whenever a run ends.
  m_startButton->setDefault(true);
  auto *buttons = new QHBoxLayout;
  buttons->addWidget(m_updateButton);
  buttons->addWidget(m_startButton);
  buttons->addStretch(1);
  auto *updateLayout = new QVBoxLayout(updatePage);
  updateLayout->addWidget(m_memo, 1);
  updateLayout->addLayout(buttons);
  m_pages->addTab(updatePage, QStringLiteral("بروزرسانی اتوماتیک"));

  auto *aboutPage = new QWidget(m_pages);
  aboutPage->setObjectName(QStringLiteral("AboutPage"));
  auto *about = new QLabel(QStringLiteral("گروه نرم‌افزاری Zerovan\n\n"
                                          "Novarel نسخه‌های تازه نرم‌افزار را از سرور Zerovan می‌گیرد، "
                                          "امضای آن‌ها را بررسی می‌کند و نصب می‌کند.\n"
                                          "پیش از هر بروزرسانی از اطلاعات شما پشتیبان گرفته می‌شود."),
                           aboutPage);
  about->setObjectName(QStringLiteral("AboutLabel"));
  about->setWordWrap(true);
  about->setAlignment(Qt::AlignTop);
  auto *aboutLayout = new QVBoxLayout(aboutPage);
  aboutLayout->addWidget(about);
  m_pages->addTab(aboutPage, QStringLiteral("درباره ما"));

  auto *layout = new QVBoxLayout(this);
  layout->addWidget(m_pages);

  // Default answers, set here so that a caller can replace them after construction. runUpdate
  // looks them up at the moment of each call, so a replacement counts even for a run already
  // started.
  askContinue = [this](const QString &question) { return askBox(this, question); };
  inform = [this](const QString &text) { QMessageBox::information(this, QStringLiteral("Novarel"), text); };
  startProgram = [](const QString &program) { return QProcess::startDetached(program, {}); };

  connect(m_updateButton, &QPushButton::clicked, this, [this] { runUpdate(); });
  connect(m_startButton, &QPushButton::clicked, this, &TNovarelForm::startPelarin);
}

void TNovarelForm::showEvent(QShowEvent *event) {
  QWidget::showEvent(event);
  // A window gets further show events, for example after being hidden, and these must neither move
  // it nor start a run.
  if (m_shownOnce)
    return;
  m_shownOnce = true;
  // Both centres are subtracted in pixels: on a free area of 1920 x 1040 at 0,0 a 640 x 440 window
  // gives (959, 519) - (319, 219) = (640, 300).
  if (const QScreen *screen = this->screen())
    move(screen->availableGeometry().center() - rect().center());
  // Once, shortly after the window is on the screen; a resize never starts it again.
  QTimer::singleShot(500, this, [this] { runUpdate(); });
}

void TNovarelForm::appendLog(const QString &line) {
  m_memo->appendPlainText(line);
  // The sequence runs on this thread: let the window paint the new line.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// A call during a run is refused with Failed and is not counted in m_runs. This can happen: if the
// button is clicked within the first half second, the timer of showEvent fires while that run is
// processing events.
UpdateSequence::Outcome TNovarelForm::runUpdate() {
  if (m_running)
    return UpdateSequence::Outcome::Failed;
  m_running = true;
  ++m_runs;
  m_updateButton->setEnabled(false);
  m_startButton->setEnabled(false);
  UpdateSequence::Hooks hooks;
  hooks.log = [this](const QString &line) { appendLog(line); };
  // An emptied askContinue answers no, as the sequence expects of a missing hook.
  hooks.askContinue = [this](const QString &question) { return askContinue && askContinue(question); };
  hooks.inform = [this](const QString &text) {
    if (inform)
      inform(text);
  };
  hooks.idle = [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); };
  const UpdateSequence::Outcome outcome = UpdateSequence::Run(m_options, hooks);
  m_updateButton->setEnabled(true);
  // Enabled after any outcome, a failed one too, so the user can go on working with the installed
  // program.
  m_startButton->setEnabled(true);
  m_startButton->setFocus();
  m_running = false;
  return outcome;
}

void TNovarelForm::startPelarin() {
  const QString program =
      QDir(m_options.root).filePath(QStringLiteral("Pelarin") + QLatin1String(UpdateStart::kProgramSuffix));
  // The window closes only when the program was started; otherwise it stays open with the failure
  // in the log. The process is detached and outlives the updater.
  if (startProgram && startProgram(program))
    close();
  else
    appendLog(QStringLiteral("اجرای Pelarin انجام نشد"));
}
