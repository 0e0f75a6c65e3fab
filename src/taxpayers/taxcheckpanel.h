// The tax system's check of one official sale, shown under the invoice in its
// preview: either "ready" with the tax ID it carries, or one line per thing
// the invoice lacks before it can be sent. Other invoices hide the panel.
#pragma once

#include <QFrame>

class QLabel;

class TTaxCheckPanel : public QFrame {
  Q_OBJECT
public:
  explicit TTaxCheckPanel(QWidget *parent = nullptr);

  // Checks the stored invoice again; hidden unless it is an official sale.
  void showInvoice(qint64 factorId, bool officialSale);
  QString text() const;

private:
  QLabel *m_title = nullptr;
  QLabel *m_body = nullptr;
};
