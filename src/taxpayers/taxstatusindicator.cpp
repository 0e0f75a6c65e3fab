/*
 * Shows the tax queue's counts in a clickable label that stays hidden while there is nothing to
 * tell. A timer, TaxQueueNotice and ServerChanges (for the table Factor) all lead to refresh(),
 * the two notices through a zero-delay shot. Text, colour and visibility change together there,
 * and only after the counts were read.
 */
#include "taxpayers/taxstatusindicator.h"

#include "common/connection.h"
#include "common/serverchanges.h"
#include "common/zverror.h"
#include "windowservices/dialogservices.h"

#include <QMouseEvent>
#include <QTimer>

// Made on the first call and kept for the rest of the run, so it does not matter whether a sender
// or a listener comes first.
TaxQueueNotice *TaxQueueNotice::instance() {
  static TaxQueueNotice *notice = new TaxQueueNotice;
  return notice;
}

TTaxStatusIndicator::TTaxStatusIndicator(QWidget *parent) : QLabel(parent) {
  setObjectName(QStringLiteral("TaxStatusIndicator"));
  setCursor(Qt::PointingHandCursor);
  setToolTip(QStringLiteral("فاکتورهایی که در انتظار سامانه مودیان هستند یا رد شده‌اند؛ برای دیدن فهرست آن‌ها کلیک کنید."));
  hide();
  m_timer = new QTimer(this);
  m_timer->setObjectName(QStringLiteral("TaxStatusTimer"));
  connect(m_timer, &QTimer::timeout, this, &TTaxStatusIndicator::refresh);
  m_timer->start(kRefreshMs);
  // Several notices in one turn of the event loop read the counts once.
  auto later = [this] {
    if (m_pending)
      return;
    m_pending = true;
    QTimer::singleShot(0, this, &TTaxStatusIndicator::refresh);
  };
  connect(TaxQueueNotice::instance(), &TaxQueueNotice::changed, this, later);
  connect(ServerChanges::instance(), &ServerChanges::changed, this, [later](const QString &table) {
    if (table == QLatin1String("Factor"))
      later();
  });
}

void TTaxStatusIndicator::refresh() {
  // Cleared before the early returns; otherwise one failed read would leave the flag set and every
  // later notice would be dropped.
  m_pending = false;
  Invoices::TaxCounts counts;
  // A database that cannot be read now leaves the last figures, without a
  // message every minute; the next refresh tries again.
  if (!TConnectionForm::isOpen())
    return;
  try {
    counts = Invoices::ReadTaxCounts();
  } catch (const ZvError &) {
    return;
  }
  m_counts = counts;
  setText(counts.text());
  QPalette p = palette();
  p.setColor(QPalette::WindowText, counts.rejected > 0 ? TLib::FailureColor() : palette().color(QPalette::Text));
  setPalette(p);
  setVisible(counts.any());
}

void TTaxStatusIndicator::mouseReleaseEvent(QMouseEvent *event) {
  if (event->button() == Qt::LeftButton) {
    emit clicked();
    return;
  }
  QLabel::mouseReleaseEvent(event);
}
