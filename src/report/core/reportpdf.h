// A PDF file written page by page from laid-out pages, replaced atomically when
// it is finished (the old file stays as it was on any failure).
#pragma once

#include "report/core/reportlayout.h"

#include <QString>
#include <memory>

namespace Report {

class PdfWriter {
public:
  PdfWriter(const QString &path, const QString &title);
  ~PdfWriter();
  bool open(QString *error);
  // One page of a laid-out sheet, at the sheet's page size.
  void addPage(const LaidReport &sheet, int page);
  int pageCount() const;
  // Fonts, page tree and index; false with the reason (no page, a write failed).
  bool finish(QString *error);

private:
  struct Private;
  std::unique_ptr<Private> d;
};

} // namespace Report
