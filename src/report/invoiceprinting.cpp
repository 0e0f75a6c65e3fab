/*
 * Connects invoice data to the report module for printing and for design. Printing has
 * PrepareInvoicePrint turn the header and lines into a template with its data, lays that out and
 * hands the pages to a preview. Design resolves the template file for an invoice kind and print
 * type and opens the designer on it, along with the names a user may insert into texts.
 */
#include "report/invoiceprinting.h"

#include "common/appvalues.h"
#include "common/errorlog.h"
#include "common/pictures.h"
#include "common/programfolder.h"
#include "invoices/core/invoiceprint_data.h"
#include "invoices/core/invoiceprint_job.h"
#include "invoices/core/invoiceprint_layouts.h"
#include "report/core/reportlayout.h"
#include "report/reportdesignerform.h"
#include "report/reportpreviewform.h"
#include "windowservices/dialogservices.h"

#include <QFileInfo>

namespace InvoicePrinting {

void aPrint(const Report::ReportDataset &header, const Report::ReportDataset &lines, QWidget *parent) {
  QImage logo;
  // Only print type 1 loads the logo; other types pass a null image on. The row count is checked
  // first because value(0, ...) needs a header row.
  if (header.rowCount() > 0 && header.value(0, QStringLiteral("FactorPrintTypeId")).toInt() == 1) {
    TLib::LoadCompanyLogo(); // a stored value that is no picture reaches the program-wide handler
    logo = CompanyLogoImage;
  }
  const InvoicePrint::PreparedInvoice prepared =
      InvoicePrint::PrepareInvoicePrint(header, lines, ProgramFolder::path(), TodayDate, logo);
  if (!prepared.printable)
    return;
  auto *preview = new TReportPreviewForm(Report::layoutReport(prepared.tpl, prepared.data), parent);
  preview->setWindowTitle(QStringLiteral("چاپ فاکتور"));
  TLib::ShowDialog(preview, false);
}

QStringList InvoiceDesignerFields() {
  QStringList fields;
  // Each name becomes a quoted reference behind its dataset's name, in the form
  // dataset."FactorNo". The variables and the counters ending in # follow without a dataset
  // prefix.
  for (const char *f : {"FactorNo", "FactorDate", "PersonFullName", "SabtNo", "CodeEghtesadi", "NationalCode",
                        "Address", "CodePosty", "Mobile", "Phone", "Cmnt", "SumPrice", "SumTakhfif", "SumTax",
                        "TotalPrice", "PayDate", "RelationNo"})
    fields << QStringLiteral("%1.\"%2\"").arg(InvoicePrint::kHeaderDataset, QLatin1String(f));
  for (const char *f : {"Row", "KalaOptionCode", "KalaOptionName", "Details", "Number", "VahedName", "Price",
                        "SumPrice", "Takhfif", "Tax", "TotalPrice"})
    fields << QStringLiteral("%1.\"%2\"").arg(InvoicePrint::kLinesDataset, QLatin1String(f));
  fields << InvoicePrint::InvoiceVariableNames();
  fields << QStringLiteral("Page#") << QStringLiteral("TotalPages#") << QStringLiteral("Line#");
  return fields;
}

void aPrintEdit(int factorTypeId, int factorPrintTypeId, QWidget *parent) {
  const QString path = InvoicePrint::DesignTemplatePath(factorTypeId, factorPrintTypeId, ProgramFolder::path());
  if (path.isEmpty())
    return;
  // The built-in layout is picked by the bare file name, without its folder.
  auto *designer = new TReportDesignerForm(path, InvoicePrint::DefaultLayout(QFileInfo(path).fileName()),
                                           InvoiceDesignerFields(), parent);
  TLib::ShowDialog(designer, false);
}

} // namespace InvoicePrinting
