/*
 * Shows whether an official sale is ready for the tax system, from a fresh InvoicePacket result on
 * each showInvoice call. A good result fills the two labels in the success colour, and a failed
 * one lists its problems in the failure colour.
 */
#include "taxpayers/taxcheckpanel.h"

#include "taxpayers/core/taxpacket.h"
#include "windowservices/dialogservices.h"
#include "windowservices/editorparts.h"

#include <QLabel>
#include <QVBoxLayout>

TTaxCheckPanel::TTaxCheckPanel(QWidget *parent) : QFrame(parent) {
  setObjectName(QStringLiteral("TaxCheckPanel"));
  setFrameShape(QFrame::StyledPanel);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(8, 4, 8, 4);
  layout->setSpacing(2);
  m_title = new QLabel(this);
  m_title->setObjectName(QStringLiteral("TaxCheckTitle"));
  QFont bold = m_title->font();
  bold.setBold(true);
  m_title->setFont(bold);
  m_body = new QLabel(this);
  m_body->setObjectName(QStringLiteral("TaxCheckText"));
  m_body->setWordWrap(true);
  m_body->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(m_title);
  layout->addWidget(m_body);
  // Stays hidden until showInvoice is called for an official sale.
  hide();
}

void TTaxCheckPanel::showInvoice(qint64 factorId, bool officialSale) {
  setVisible(officialSale);
  if (!officialSale)
    return;
  Taxpayers::PacketResult result;
  // When the packet cannot be built because storeOrRecord reports failure, the panel is hidden
  // again; otherwise the text of the invoice shown before would stand under this one.
  if (!EditorParts::storeOrRecord([&] { result = Taxpayers::InvoicePacket(factorId); })) {
    hide();
    return;
  }
  // Works on a copy of the palette. Both branches set the text colour, because the panel is reused
  // and would otherwise keep the colour of the last invoice.
  QPalette palette = m_body->palette();
  if (result.ok()) {
    m_title->setText(QStringLiteral("سامانه مودیان: آماده ارسال"));
    // The tax ID is Latin letters and digits: kept left to right inside the Persian line.
    m_body->setText(result.taxIdStored ? QStringLiteral("شماره منحصر به فرد مالیاتی: ") + QChar(0x2066) + result.taxId + QChar(0x2069)
                           : QStringLiteral("همه اطلاعات لازم برای ارسال این فاکتور کامل است."));
    palette.setColor(QPalette::WindowText, TLib::SuccessColor());
  } else {
    m_title->setText(QStringLiteral("سامانه مودیان: پیش از ارسال این موارد را کامل کنید"));
    QStringList lines;
    for (const QString &problem : result.problems)
      lines << QStringLiteral("• ") + problem;
    m_body->setText(lines.join(QLatin1Char('\n')));
    palette.setColor(QPalette::WindowText, TLib::FailureColor());
  }
  m_body->setPalette(palette);
}

QString TTaxCheckPanel::text() const { return m_title->text() + QLatin1Char('\n') + m_body->text(); }
