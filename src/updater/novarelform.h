// The updater's window: the log of the update sequence, a button to run it
// again and one to start Pelarin, and a page about the maker. The sequence
// runs once when the window is first shown and on the button, never twice at
// the same time.
#pragma once

#include "updater/core/updatesequence.h"

#include <QWidget>
#include <functional>

class QPlainTextEdit;
class QPushButton;
class QTabWidget;

class TNovarelForm : public QWidget {
  Q_OBJECT
public:
  explicit TNovarelForm(const UpdateSequence::Options &options, QWidget *parent = nullptr);

  // Seams for the modal boxes and for starting Pelarin (tests answer them).
  std::function<bool(const QString &question)> askContinue;
  std::function<void(const QString &text)> inform;
  std::function<bool(const QString &program)> startProgram;

  // Runs the update sequence unless it is running already; the outcome.
  UpdateSequence::Outcome runUpdate();
  bool isRunning() const { return m_running; }
  int runs() const { return m_runs; }

  static QString CaptionText();

protected:
  void showEvent(QShowEvent *event) override;

private:
  void appendLog(const QString &line);
  void startPelarin();

  UpdateSequence::Options m_options;
  QTabWidget *m_pages = nullptr;
  QPlainTextEdit *m_memo = nullptr;
  QPushButton *m_updateButton = nullptr;
  QPushButton *m_startButton = nullptr;
  bool m_running = false;
  bool m_shownOnce = false;
  int m_runs = 0;
};
