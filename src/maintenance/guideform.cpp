/*
 * Shows the local HTML guide in a right-to-left dialog. The page is looked up below the program
 * folder when the window is built; if it is not there, the same browser shows a message with the
 * expected path, so the window opens either way.
 */
#include "maintenance/guideform.h"

#include "common/bidi.h"
#include "common/programfolder.h"
#include "windowservices/dialogservices.h"
#include "windowservices/editorparts.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

using namespace EditorParts;

QString TGuideForm::GuidePath() {
  return QDir(ProgramFolder::path()).filePath(QStringLiteral("Help/guide-fa.html"));
}

TGuideForm::TGuideForm(QWidget *parent) : QDialog(parent) {
  setUpDialog(this, QStringLiteral("GuideForm"), QStringLiteral("راهنمای برنامه"));
  TLib::ResizeWithinScreen(this, QSize(900, 700));
  QAction *back = addCommand(this, "aReturn", QStringLiteral("بازگشت"));
  connect(back, &QAction::triggered, this, &QDialog::reject);

  m_browser = new QTextBrowser(this);
  m_browser->setObjectName(QStringLiteral("GuideBrowser"));
  m_browser->setLayoutDirection(Qt::RightToLeft);
  // Web links open in the system's browser instead of replacing the guide in this widget.
  m_browser->setOpenExternalLinks(true);
  const QString path = GuidePath();
  if (QFileInfo(path).isFile()) {
    // Pictures are found beside the page.
    m_browser->setSource(QUrl::fromLocalFile(path), QTextDocument::HtmlResource);
    m_loaded = true;
  } else {
    // The path is isolated as left-to-right, or its separators and parts would be reordered within
    // the Persian sentence.
    m_browser->setPlainText(QStringLiteral("راهنمای برنامه پیدا نشد: ") + TLib::IsolateLtr(QDir::toNativeSeparators(path)));
  }

  auto *layout = new QVBoxLayout(this);
  layout->addWidget(m_browser, 1);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(commandButton(this, back));
  layout->addLayout(buttons);
}
