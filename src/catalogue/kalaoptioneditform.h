// The goods option editor: creates an option (IsNewKalaOption, goods
// PresetKalaId preselected) or changes the option EditKalaOptionId; "+" creates
// goods on the spot. Reports through KalaOptionSaved and, for a new option,
// EditKalaOptionId. A service keeps no stock: choosing "خدمات" empties and
// locks the stock field.
#pragma once

#include "windowservices/fieldchecklist.h"

#include <QDialog>

class QAction;
class QLabel;
class ZvCombo;
class ZvEdit;

class TKalaOptionEditForm : public QDialog {
  Q_OBJECT
public:
  explicit TKalaOptionEditForm(QWidget *parent = nullptr);

  int errorCounter() const { return m_checks.errorCounter(); }

public slots:
  // The "ذخیره" command: true when the option was stored (the window then closes).
  bool save();
  // The "+" command: new goods through the goods editor.
  void newKala();

private:
  void kindChanged();
  void groupChanged();
  bool isService() const;

  ZvCombo *m_group;
  ZvCombo *m_kala;
  ZvEdit *m_name;
  ZvCombo *m_kind;
  ZvEdit *m_code;
  ZvEdit *m_price;
  ZvCombo *m_unit;
  QLabel *m_stockLabel;
  ZvEdit *m_stock;
  ZvEdit *m_minStock;
  QLabel *m_minStockLabel;
  ZvCombo *m_active;
  ZvEdit *m_barCode;
  ZvEdit *m_taxCode;
  ZvEdit *m_taxRate;
  ZvEdit *m_details;
  QAction *m_save;
  QAction *m_newKala;
  QAction *m_return;
  // The checks in the order save runs them; the refusal is a message box.
  FieldCheckList m_checks{nullptr, QStringLiteral("اطلاعات ورودی دارای اشکال است")};
};
