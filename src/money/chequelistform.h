// The cheques (docked list): received and issued cheques filtered by direction,
// state, due date range and person, with the invoice each pays; state changes
// by command on the ticked cheques (or the current one), each asked and
// recorded with the date in the date box; the ticked total in the footer.
#pragma once

#include <QWidget>

class QAction;
class QLabel;
class ShamsiDateEdit;
class ZvCombo;
class ZvGrid;

class TChequeListForm : public QWidget {
  Q_OBJECT
public:
  explicit TChequeListForm(QWidget *parent = nullptr);

  ZvGrid *grid() const { return m_grid; }

public slots:
  void load();
  void deposit();     // aDeposit
  void clear();       // aClear
  void bounce();      // aBounce
  void returnDrawer(); // aReturnDrawer
  void endorse();     // aEndorse
  void exportExcel(); // aExportExcel
  void choosePerson(); // aPersonChoose

private:
  void change(int state);
  QList<qint64> chosenCheques() const;
  void showTicked();

  qint64 m_personId = 0;
  QLabel *m_info = nullptr;
  QLabel *m_person = nullptr;
  QLabel *m_ticked = nullptr;
  ZvCombo *m_direction = nullptr;
  ZvCombo *m_state = nullptr;
  ShamsiDateEdit *m_from = nullptr;
  ShamsiDateEdit *m_to = nullptr;
  ShamsiDateEdit *m_changeDate = nullptr;
  ZvGrid *m_grid = nullptr;
  QAction *m_return = nullptr;
};
