// The settings window's page "اتصال پایگاه داده": where this station's data
// lives (DB/Connection.ini of the program folder): the program's own file, or
// a database server with its address and user. The password is typed only to
// test the connection and never stored. Its commands are the window's actions
// (the group's rights hold on them); a change takes effect at the next start.
#pragma once

#include <QWidget>

class QAction;
class QLabel;
class QLineEdit;
class QSpinBox;
class ZvCombo;

class TConnectionPage : public QWidget {
  Q_OBJECT
public:
  TConnectionPage(QAction *test, QAction *save, QWidget *parent = nullptr);

  // Shows the program folder's connection file.
  void load();
  // Tries the shown server; the answer stays on the page. True when usable.
  bool test();
  // Writes the connection file; a problem is told in a message box. True when stored.
  bool save();

private:
  void showEngine();

  ZvCombo *m_engine = nullptr;
  QLineEdit *m_host = nullptr;
  QSpinBox *m_port = nullptr;
  QLineEdit *m_database = nullptr;
  QLineEdit *m_user = nullptr;
  ZvCombo *m_sslMode = nullptr;
  QLineEdit *m_password = nullptr;
  QLabel *m_answer = nullptr;
  QAction *m_test = nullptr;
};
