/*
 * Shows one invoice's tax standing in two labels: a bold state line with the IDs, and below it the
 * messages. The panel starts hidden; showInvoice() reads the standing, fills both labels and
 * decides what is visible. text() joins what the labels hold, so it follows the last successful
 * read.
 */
#include "taxpayers/taxstatuspanel.h"

#include "common/bidi.h"
#include "windowservices/dialogservices.h"
#include "windowservices/editorparts.h"

#include <QLabel>
#include <QVBoxLayout>

using namespace Invoices;

TTaxStatusPanel::TTaxStatusPanel(QWidget *parent) : QFrame(parent) {
  setObjectName(QStringLiteral("TaxStatusPanel"));
  setFrameShape(QFrame::StyledPanel);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(8, 4, 8, 4);
  layout->setSpacing(2);
  m_state = new QLabel(this);
  m_state->setObjectName(QStringLiteral("TaxStateLabel"));
  m_state->setTextInteractionFlags(Qt::TextSelectableByMouse);
  QFont bold = m_state->font();
  bold.setBold(true);
  m_state->setFont(bold);
  m_messages = new QLabel(this);
  m_messages->setObjectName(QStringLiteral("TaxMessagesLabel"));
  m_messages->setWordWrap(true);
  m_messages->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(m_state);
  layout->addWidget(m_messages);
  hide();
}

// Reads into a local first: a failed read hides the panel and leaves m_standing and the labels as
// they were. For the state None the labels are still filled, but the panel is hidden.
bool TTaxStatusPanel::showInvoice(qint64 factorId) {
  TaxStanding standing;
  if (!EditorParts::storeOrRecord([&] { standing = ReadTaxStanding(factorId); })) {
    hide();
    return false;
  }
  m_standing = standing;
  setVisible(standing.state != TaxState::None);
  QString state = QStringLiteral("وضعیت سامانه مودیان: ") + TaxStateText(standing.state);
  // The tax ID and the reference are Latin letters and digits, kept left to right in the line.
  if (!standing.taxId.isEmpty())
    state += QStringLiteral("   شماره منحصر به فرد مالیاتی: ") + TLib::IsolateLtr(standing.taxId);
  if (!standing.referenceNumber.isEmpty())
    state += QStringLiteral("   شماره پیگیری: ") + TLib::IsolateLtr(standing.referenceNumber);
  m_state->setText(state);
  QPalette palette = m_state->palette();
  const bool bad = standing.state == TaxState::Rejected;
  // Warnings count as success here, so such an invoice gets the success colour although its
  // warnings are listed below.
  const bool good = standing.state == TaxState::Accepted || standing.state == TaxState::Warnings;
  // The local variable hides the method palette(), hence this->. The neutral colour comes from the
  // panel, not from the label, whose palette may still hold the colour of the invoice shown
  // before.
  palette.setColor(QPalette::WindowText, bad    ? TLib::FailureColor()
                                         : good ? TLib::SuccessColor()
                                                : this->palette().color(QPalette::WindowText));
  m_state->setPalette(palette);

  QStringList lines;
  if (!standing.errors.isEmpty())
    lines << QStringLiteral("خطاهای سامانه:");
  for (const QString &e : standing.errors)
    lines << QStringLiteral("• ") + e;
  if (!standing.warnings.isEmpty())
    lines << QStringLiteral("هشدارهای سامانه:");
  for (const QString &w : standing.warnings)
    lines << QStringLiteral("• ") + w;
  if (standing.state == TaxState::NotSent)
    lines << QStringLiteral("این فاکتور در صف ارسال به سامانه مودیان نیست.");
  m_messages->setText(lines.join(QLatin1Char('\n')));
  // With no lines the label is hidden, so it takes no room in the layout.
  m_messages->setVisible(!lines.isEmpty());
  return true;
}

QString TTaxStatusPanel::text() const {
  return m_messages->text().isEmpty() ? m_state->text() : m_state->text() + QLatin1Char('\n') + m_messages->text();
}
