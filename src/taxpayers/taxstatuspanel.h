// Where an invoice stands with the tax system, shown in its preview: the
// state, the tax ID and reference number, and the server's error and warning
// messages. Hidden for invoices that have nothing to do with it.
#pragma once

#include "invoices/core/taxstatus.h"

#include <QFrame>

class QLabel;

class TTaxStatusPanel : public QFrame {
  Q_OBJECT
public:
  explicit TTaxStatusPanel(QWidget *parent = nullptr);

  // Reads the invoice's standing again; false when the database could not be read.
  bool showInvoice(qint64 factorId);
  const Invoices::TaxStanding &standing() const { return m_standing; }
  QString text() const;

private:
  Invoices::TaxStanding m_standing;
  QLabel *m_state = nullptr;
  QLabel *m_messages = nullptr;
};
