// The report title dialog: the title and footer of a printed list.
// "چاپ" keeps the two texts in ReportTitle and ReportFooter; "بازگشت" empties
// both, and the caller prints only when ReportTitle is not empty afterwards.
#pragma once

#include <QDialog>

class QLineEdit;

class TReportOptionForm : public QDialog {
  Q_OBJECT
public:
  explicit TReportOptionForm(QWidget *parent = nullptr);
  void reject() override;

private:
  QLineEdit *m_title = nullptr;
  QLineEdit *m_footer = nullptr;
};
