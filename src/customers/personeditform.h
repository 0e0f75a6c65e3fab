// The customer editor: enters one new customer, a natural person or a legal
// entity. The opener sets NewPersonId to 0; after a stored customer it holds
// the new number. A national code whose check digit fails is only warned
// about: older records and foreign customers have such codes.
#pragma once

#include <QDialog>
#include <functional>
#include <vector>

class QAction;
class QLabel;
class ZvCombo;
class ZvEdit;
class ZvMemo;

class TPersonEditForm : public QDialog {
  Q_OBJECT
public:
  explicit TPersonEditForm(QWidget *parent = nullptr);

  int errorCounter() const { return m_errorCounter; }

public slots:
  // The "ذخیره" command: true when the customer was stored (the window then closes).
  bool save();

private:
  bool isNaturalPerson() const;
  // Captions and enabled fields for the chosen kind; the other kind's fields are cleared.
  void applyKind();
  // The province's cities, or none.
  void fillCities();
  // Shows or hides the warning beside the national code.
  void checkNationalCodeDigits();

  ZvEdit *m_fullName;
  ZvCombo *m_kind;
  QLabel *m_nationalCodeLabel;
  ZvEdit *m_nationalCode;
  QLabel *m_nationalCodeWarning;
  ZvEdit *m_sabtNo;
  ZvEdit *m_codeEghtesadi;
  ZvEdit *m_mobile;
  ZvEdit *m_phone;
  ZvCombo *m_sex;
  ZvEdit *m_address;
  ZvCombo *m_ostan;
  ZvCombo *m_city;
  ZvEdit *m_codePosti;
  ZvEdit *m_email;
  ZvCombo *m_rasmi;
  ZvMemo *m_cmnt;
  QLabel *m_info;
  QAction *m_save;
  QAction *m_return;
  // The exit checks in the order save runs them.
  std::vector<std::function<void()>> m_checks;
  int m_errorCounter = 0;
};
