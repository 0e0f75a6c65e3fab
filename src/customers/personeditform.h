// The customer editor: enters one new customer, a natural person or a legal
// entity. The opener sets NewPersonId to 0; after a stored customer it holds
// the new number. A national code whose check digit fails is only warned
// about: older records and foreign customers have such codes.
#pragma once

#include <QDialog>

class PersonFields;
class QAction;
class QLabel;

class TPersonEditForm : public QDialog {
  Q_OBJECT
public:
  explicit TPersonEditForm(QWidget *parent = nullptr);

  int errorCounter() const;
  PersonFields *fields() const { return m_fields; }

public slots:
  // The "ذخیره" command: true when the customer was stored (the window then closes).
  bool save();

private:
  PersonFields *m_fields;
  QLabel *m_info;
  QAction *m_save;
  QAction *m_return;
};
