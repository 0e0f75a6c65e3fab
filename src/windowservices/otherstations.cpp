#include "windowservices/otherstations.h"

#include "common/serverchanges.h"
#include "controls/zvgrid.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

OtherStations::OtherStations(QWidget *window, const QStringList &tables, std::function<void()> refresh,
                             int quietMs)
    : QObject(window), m_window(window), m_tables(tables), m_refresh(std::move(refresh)) {
  m_quiet.setSingleShot(true);
  m_quiet.setInterval(quietMs);
  connect(&m_quiet, &QTimer::timeout, this, &OtherStations::due);
  connect(ServerChanges::instance(), &ServerChanges::changed, this, &OtherStations::arrived);
  window->installEventFilter(this);
}

void OtherStations::arrived(const QString &table) {
  if (!m_tables.contains(table))
    return;
  m_pending = true;
  if (!m_quiet.isActive())
    m_quiet.start(); // the changes meanwhile join this refresh
}

void OtherStations::due() {
  if (!m_pending || !m_window->isVisible())
    return; // shown again later: eventFilter
  // A question or dialog open over the window (a delete's confirmation, a
  // payment) is answered first: the rows or the invoice it was asked about
  // stay as they were until then.
  if (QWidget *modal = QApplication::activeModalWidget(); modal && modal != m_window) {
    m_quiet.start();
    return;
  }
  m_pending = false;
  m_refresh();
}

bool OtherStations::eventFilter(QObject *watched, QEvent *event) {
  if (watched == m_window && event->type() == QEvent::Show && m_pending && !m_quiet.isActive())
    m_quiet.start(0);
  return QObject::eventFilter(watched, event);
}

std::function<void()> ReloadKeepingRow(ZvGrid *grid, const QString &keyField, std::function<void()> load) {
  return [grid, keyField, load = std::move(load)] {
    const QVariant current = grid->currentValue(keyField);
    load();
    if (current.isValid())
      grid->locate(keyField, current);
  };
}
