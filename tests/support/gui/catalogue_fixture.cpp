#include "catalogue_fixture.h"
#include "modaldriver.h"

#include "common/records.h"
#include "controls/zvgrid.h"
#include "security/core/securityvalues.h"
#include "windowservices/messagedialog.h"
#include "windowservices/seams.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QMouseEvent>
#include <QTableView>
#include <QDir>
#include <QPointer>
#include <QTest>

void CatalogueWindowTest::showActive(QWidget *window, const char *what) {
  window->show();
  QApplication::setActiveWindow(window);
  if (!QTest::qWaitForWindowActive(window))
    qWarning("%s window not active", what);
}

void CatalogueWindowTest::initTestCase() {
  QDir::setCurrent(m_work.path());
  Seams::setTestMode(true);
  TLib::InstallMessagePresenter();
  useProgramFontForScreenshots();
}

void CatalogueWindowTest::init() {
  Seams::clear();
  // Windows open only after a sign-in; the shipped administrators' group holds
  // every right, so the windows show their commands as designed.
  CurrentGroupId = QStringLiteral("1");
}

void CatalogueWindowTest::cleanup() {
  // Guarded: deleting one window also deletes the menus and popups it owns,
  // which are top-level windows of their own in the same list.
  QList<QPointer<QWidget>> windows;
  for (QWidget *w : QApplication::topLevelWidgets())
    windows << w;
  for (const QPointer<QWidget> &w : windows)
    if (w && !w->parentWidget())
      delete w.data();
}

namespace CatalogueTest {

int count(const char *table) {
  return TLib::ScalarQuery(QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt();
}

QVariantList columnOf(ZvGrid *grid, const char *field) {
  QVariantList values;
  for (int row = 0; row < grid->rowCount(); ++row)
    values << grid->value(row, QString::fromLatin1(field));
  return values;
}

void doubleClickRow(ZvGrid *grid, int row, int column) {
  QAbstractItemView *view = grid->view();
  QWidget *viewport = view->viewport();
  const QPoint at = view->visualRect(view->model()->index(row, column)).center();
  QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, at);
  QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, at);
  QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, at);
  QMouseEvent twice(QEvent::MouseButtonDblClick, QPointF(at), viewport->mapToGlobal(QPointF(at)), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(viewport, &twice);
  QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, at);
}

} // namespace CatalogueTest
