// The user guide, as the program folder ships it (Help/guide-fa.html with its
// pictures in Help/screenshots), in a window of its own: the Help menu's
// "راهنمای برنامه". A guide that is missing is said so, with its path.
#pragma once

#include <QDialog>

class QTextBrowser;

class TGuideForm : public QDialog {
  Q_OBJECT
public:
  explicit TGuideForm(QWidget *parent = nullptr);

  // <program folder>/Help/guide-fa.html
  static QString GuidePath();

  QTextBrowser *browser() const { return m_browser; }
  bool loaded() const { return m_loaded; }

private:
  QTextBrowser *m_browser;
  bool m_loaded = false;
};
