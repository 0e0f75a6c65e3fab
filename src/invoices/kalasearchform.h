// The goods search of the invoice editor: every goods option with its group
// and goods names, narrowed while the user types a goods name, a code or a
// barcode; Enter hands the
// current row back through SelectedKalaId, SelectedKalaName,
// SelectedKalaOptionId and SelectedKalaOptionName, Esc returns without a
// choice, Insert creates an option on the spot and lands on it.
#pragma once

#include <QDialog>

class QAction;
class QLineEdit;
class ZvGrid;

class TKalaSearchForm : public QDialog {
  Q_OBJECT
public:
  explicit TKalaSearchForm(QWidget *parent = nullptr);

  ZvGrid *grid() const { return m_grid; }
  QLineEdit *searchEdit() const { return m_searchEdit; }
  // Starts the search from text typed elsewhere (the editor's goods box).
  void setSearchText(const QString &text);

public slots:
  // aSearch: the options whose goods name contains the search text, or whose
  // code or barcode is the text.
  void search();
  // aSelect: hands the current row back and closes.
  void select();
  // aNew: a new option through the option editor; the list then stands on it.
  void newOption();

protected:
  void showEvent(QShowEvent *event) override;

private:
  ZvGrid *m_grid;
  QLineEdit *m_searchEdit;
  QAction *m_select;
  QAction *m_return;
  QAction *m_new;
  QAction *m_search;
};
