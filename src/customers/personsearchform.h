// The customer search: a modal picker over every customer, narrowed by name or
// national code as the user types (the search runs after a short pause, so
// typing never waits for it). It opens on the most recent customers, or on
// the ones matching a text typed before it opened, so a large file opens at
// once. Enter or a double-click hands the current customer back through
// SelectedPersonId and SelectedPersonName, Esc returns SelectedPersonId = 0,
// Insert enters a new customer (also when its button is hidden by
// PersonSearchHideNew) and lands on it.
#pragma once

#include <QDialog>
#include <QTimer>

class QAction;
class QLineEdit;
class QPushButton;
class ZvGrid;

class TPersonSearchForm : public QDialog {
  Q_OBJECT
public:
  explicit TPersonSearchForm(QWidget *parent = nullptr);

  ZvGrid *grid() const { return m_grid; }
  QLineEdit *searchEdit() const { return m_searchEdit; }
  // True while typed text waits for its search.
  bool searchPending() const { return m_pause.isActive(); }
  // Starts from text typed elsewhere (the invoice editor's customer box): the
  // box holds it and the list shows what it finds, at once.
  void setSearchText(const QString &text);

public slots:
  // The customers whose name or national code contains the box's text; all of
  // them when it is empty.
  void search();
  // aSelect: hands the current row back and closes.
  void select();
  // aReturn: no choice.
  void back();
  // aNew: a new customer through the editor; the list then stands on it.
  void newPerson();

  void reject() override;

protected:
  void showEvent(QShowEvent *event) override;

private:
  ZvGrid *m_grid;
  QLineEdit *m_searchEdit;
  QPushButton *m_newButton;
  QAction *m_select;
  QAction *m_return;
  QAction *m_new;
  QTimer m_pause;
};
