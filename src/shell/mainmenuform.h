// The home page ("صفحه اصلی"), docked in the main window after sign-in and by
// every docked window's back command: the day at a glance — today's sales and
// what was received by kind, the last 30 days' sales beside the 30 days
// before, the cheques due this week and the goods running out — each opening
// its list, and each only when the signed-in group may open that list. Read
// again whenever the page is shown, and when another station's change arrives.
#pragma once

#include "money/core/homefigures.h"

#include <QWidget>

class QLabel;
class QToolButton;
class QWidget;

class TMainMenuForm : public QWidget {
  Q_OBJECT
public:
  explicit TMainMenuForm(QWidget *parent = nullptr);

  const Money::HomeFigures &figures() const { return m_figures; }
  qint64 lastReadMicroseconds() const { return m_readMicroseconds; }

public slots:
  void refresh();

protected:
  void showEvent(QShowEvent *event) override;

private:
  void buildDashboard();

  Money::HomeFigures m_figures;
  qint64 m_readMicroseconds = 0;
  QWidget *m_dashboard = nullptr;
  QToolButton *m_salesTile = nullptr;
  QToolButton *m_chequesTile = nullptr;
  QToolButton *m_lowStockTile = nullptr;
  QWidget *m_receivedChart = nullptr;
  QWidget *m_salesChart = nullptr;
};
