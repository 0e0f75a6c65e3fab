// A customer's particulars as edit controls: the one piece every window that
// enters or changes a customer builds its form from (the customer editor, the
// customer file), so what one window formats, checks and stores, the other
// does too. It holds the controls with their typing formatters, their layout
// in two columns and a remarks row, the kind rule, the checks (FieldCheckList)
// and the moving of values to and from a Customers::PersonRecord.
//
// A window adds its own field with addRow() and its check with checks().add();
// both then follow the same tab order and check order as the built-in ones.
#pragma once

#include "customers/core/customer_store.h"
#include "windowservices/fieldchecklist.h"

#include <QObject>
#include <optional>

class QFormLayout;
class QLabel;
class QLayout;
class QWidget;
class ZvCombo;
class ZvEdit;
class ZvMemo;

class PersonFields : public QObject {
  Q_OBJECT
public:
  // page: the parent of the controls; info: the window's information label.
  PersonFields(QWidget *page, QLabel *info);

  // The fields in two columns (who the customer is, how to reach them) and the remarks.
  QLayout *layout() const { return m_layout; }
  enum class Column { Who, Where };
  // Adds a row at the end of a column; the field joins the tab order after the
  // last field of the form (before the remarks).
  void addRow(Column column, const QString &caption, QWidget *field);
  // The controls in tab order.
  QList<QWidget *> tabOrder() const;
  // Sets the tab order of the controls (after addRow).
  void applyTabOrder() const;

  FieldCheckList &checks() { return m_checks; }

  bool naturalPerson() const;

  // Shows a stored customer: frames back to neutral, the kind rule applied.
  void showRecord(const Customers::PersonRecord &record);
  // Empties every field; the kind is left unchosen, or natural person for a new customer.
  void clear(bool newCustomer);

  // The typed texts (the choices of the record are those chosen, absent when none).
  Customers::PersonRecord record() const;
  std::optional<qint64> chosenKind() const;
  std::optional<qint64> chosenCity() const;
  std::optional<bool> chosenSex() const;
  std::optional<bool> chosenRasmi() const;
  std::optional<qint64> chosenBuyerType() const; // none: from the kind

  // The customer shown holds a registration number or economic code and the
  // kind is now natural person: a save would clear them.
  bool saveClearsStoredCodes() const;

  ZvEdit *fullName, *nationalCode, *sabtNo, *codeEghtesadi, *mobile, *phone, *address, *codePosti, *email;
  ZvCombo *kind, *sex, *ostan, *city, *rasmi, *buyerType;
  ZvMemo *cmnt;
  QLabel *nationalCodeLabel, *nationalCodeWarning;

signals:
  // The user changed a field (not when the program fills them).
  void edited();

private:
  void applyKind();
  void fillCities();
  void addChecks();
  void changed();

  FieldCheckList m_checks;
  QLayout *m_layout = nullptr;
  QFormLayout *m_who = nullptr;
  QFormLayout *m_where = nullptr;
  QList<QWidget *> m_extra; // fields added by the window
  Customers::PersonRecord m_stored; // the customer shown, as stored
  // A legal entity's codes while the kind shows natural person: back when
  // the kind goes back.
  QString m_heldSabtNo, m_heldCodeEghtesadi;
  bool m_filling = false;
};
