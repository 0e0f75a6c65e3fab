// The customer list, docked in the main window: every customer passing the
// filters (name, national code, mobile, landline, kind, state), several rows
// selectable at once with their count shown, new and delete, and the current
// customer's file. The text filters search as
// the user types, after a short pause.
#pragma once

#include <QTimer>
#include <QWidget>

class QAction;
class QLabel;
class ZvCombo;
class ZvEdit;
class ZvGrid;

class TPersonListForm : public QWidget {
  Q_OBJECT
public:
  explicit TPersonListForm(QWidget *parent = nullptr);

  ZvGrid *grid() const { return m_grid; }
  ZvEdit *nameEdit() const { return m_name; }
  // True while a changed filter waits for its search.
  bool searchPending() const { return m_pause.isActive(); }

public slots:
  // aSearch: the customers passing every filled filter, by number.
  void search();
  // aNew: a new customer through the editor; the list then stands on it.
  void newPerson();
  // aShowDoc: the current customer's file, modally.
  void showDoc();
  // aDelete: the current customer, after a question.
  void deletePerson();
  // aReturn: the home page.
  void returnToMenu();

private:
  void showSelectedCount(int count);
  // Another station changed customers: searched again unless rows are ticked.
  void followOtherStations();

  ZvEdit *m_name;
  ZvEdit *m_nationalCode;
  ZvEdit *m_mobile;
  ZvEdit *m_phone;
  ZvCombo *m_kind;
  ZvCombo *m_state;
  ZvGrid *m_grid;
  QLabel *m_selected;
  QLabel *m_info;
  QAction *m_showDoc;
  QTimer m_pause;
};
