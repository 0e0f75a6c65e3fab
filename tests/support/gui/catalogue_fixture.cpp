#include "catalogue_fixture.h"

#include "common/records.h"
#include "controls/zvgrid.h"
#include "windowservices/messagedialog.h"
#include "windowservices/seams.h"

#include <QApplication>
#include <QDir>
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
}

void CatalogueWindowTest::init() {
  Seams::clear();
}

void CatalogueWindowTest::cleanup() {
  for (QWidget *w : QApplication::topLevelWidgets())
    if (!w->parentWidget())
      delete w;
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

} // namespace CatalogueTest
