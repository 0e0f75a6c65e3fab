// A window that follows what other stations change on a shared server: when
// another station's saving transaction names one of the window's tables
// (ServerChanges), the window's refresh runs — at most once per quiet moment,
// so a burst of saves elsewhere is one refresh, and only while the window is
// shown: a hidden window refreshes when it is shown again, and not while a
// dialog or question of its own (any other modal window) is open over it. On
// the file there are no announcements and nothing happens.
#pragma once

#include <QObject>
#include <QStringList>
#include <QTimer>

#include <functional>

class QWidget;
class ZvGrid;

class OtherStations : public QObject {
public:
  OtherStations(QWidget *window, const QStringList &tables, std::function<void()> refresh, int quietMs = 300);

  // A change arrived that the window has not refreshed for yet.
  bool pending() const { return m_pending; }

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void arrived(const QString &table);
  void due();

  QWidget *m_window;
  QStringList m_tables;
  std::function<void()> m_refresh;
  QTimer m_quiet;
  bool m_pending = false;
};

// The refresh of a window that shows one grid: `load` again, standing on the
// row of the same key as before.
std::function<void()> ReloadKeepingRow(ZvGrid *grid, const QString &keyField, std::function<void()> load);
