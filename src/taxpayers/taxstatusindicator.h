// The main window's word on the tax system: how many invoices wait to be sent
// or answered and how many were rejected, hidden when there are none. Read
// again when a window says invoices changed (TaxQueueNotice::changed), when
// another station changes invoices, and on a timer (the sender answers in the
// background). A click asks for the list of those invoices (clicked).
#pragma once

#include "invoices/core/taxstatus.h"

#include <QLabel>

class QTimer;

// Told by the windows that change invoices or their queue rows.
class TaxQueueNotice : public QObject {
  Q_OBJECT
public:
  static TaxQueueNotice *instance();
  static void notify() { emit instance()->changed(); }
signals:
  void changed();
};

class TTaxStatusIndicator : public QLabel {
  Q_OBJECT
public:
  explicit TTaxStatusIndicator(QWidget *parent = nullptr);
  static constexpr int kRefreshMs = 60000;

  Invoices::TaxCounts counts() const { return m_counts; }
  QTimer *timer() const { return m_timer; }

public slots:
  // Reads the counts again (at once when asked directly; a burst of notices reads once).
  void refresh();

signals:
  void clicked();

protected:
  void mouseReleaseEvent(QMouseEvent *event) override;

private:
  Invoices::TaxCounts m_counts;
  QTimer *m_timer = nullptr;
  bool m_pending = false;
};
