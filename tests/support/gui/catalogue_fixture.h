// What the catalogue and goods search window tests share: a test class base
// that keeps Error.log in a work folder, lets the test seams answer message
// boxes and closes every window a test left open, and a few readers of
// controls, grids and tables.
#pragma once

#include "windowservices/mainwindowhost.h"

#include <QObject>
#include <QString>
#include <QTemporaryDir>
#include <QVariantList>
#include <QWidget>

class ZvGrid;

class CatalogueWindowTest : public QObject {
  Q_OBJECT

protected:
  // Shows the window and waits until it is the active one; "what" names it in
  // the warning when it does not become active.
  static void showActive(QWidget *window, const char *what);

private slots:
  void initTestCase();
  void init();
  // A window left open would make the next one of its kind a refused second copy.
  void cleanup();

private:
  QTemporaryDir m_work; // Error.log goes here
};

namespace CatalogueTest {

// The window's control with that object name; a missing one ends the test run.
template <class T> T *child(QWidget *window, const char *name) {
  T *w = window->findChild<T *>(QString::fromLatin1(name));
  if (!w)
    qFatal("no control %s", name);
  return w;
}

// The number of rows in the table.
int count(const char *table);

// The values of the field in every row of the grid, top to bottom.
QVariantList columnOf(ZvGrid *grid, const char *field);

// A double-click on the grid's row as a mouse makes it: press, release, press
// with the double-click, release (QTest's own leaves out the second press,
// which the list needs to see its row).
void doubleClickRow(ZvGrid *grid, int row, int column = 1);

// Stands in for the main window while it lives and counts the home pages asked for.
class HomeRecorder : public TMainWindowHost {
public:
  HomeRecorder() { TLib::SetMainWindowHost(this); }
  ~HomeRecorder() override { TLib::SetMainWindowHost(nullptr); }
  void showHomePage() override { ++homePages; }
  void dressForSignedInUser() override {}
  int homePages = 0;
};

} // namespace CatalogueTest
