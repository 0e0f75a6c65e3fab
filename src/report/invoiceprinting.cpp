/*
 * Takes an invoice, either as the datasets of a window or by its stored id, has InvoicePrint
 * prepare it with a template, and hands the resulting ReportDocument to the preview, a printer or
 * a PDF file. aPrint passes a template problem on to the preview window, while PrintInvoiceTo and
 * SaveInvoicePdf go through storedDocument, which turns a failure into a message for the caller.
 * aPrintEdit opens the designer on the template file and gives it a callback that prepares one
 * invoice with the unsaved design.
 */
#include "report/invoiceprinting.h"

#include "common/appvalues.h"
#include "common/errorlog.h"
#include "common/pictures.h"
#include "common/programfolder.h"
#include "invoices/core/invoiceprint_job.h"
#include "invoices/core/invoiceprint_layouts.h"
#include "report/core/reportlayout.h"
#include "report/core/reportpaint.h"
#include "report/reportdesignerform.h"
#include "report/reportpreviewform.h"
#include "windowservices/dialogservices.h"

#include <QFileInfo>

namespace InvoicePrinting {

namespace {

using InvoicePrint::InvoiceLayout;

// *problem is written on each call and must not be null. Empty text means the document was built;
// otherwise the returned document is an empty one.
Report::ReportDocument documentOf(const InvoicePrint::PreparedInvoice &prepared, QString *problem) {
  *problem = InvoicePrint::TemplateProblem(prepared);
  if (!problem->isEmpty())
    return Report::ReportDocument();
  return Report::ReportDocument(prepared.tpl, prepared.data);
}

// A document of one stored invoice, or false with the user's message.
bool storedDocument(qint64 factorId, InvoiceLayout layout, Report::ReportDocument *document, QString *message) {
  const InvoicePrint::PreparedInvoice prepared =
      InvoicePrint::PrepareInvoicePrintById(factorId, ProgramFolder::path(), TodayDate, layout);
  if (!prepared.printable) {
    *message = QStringLiteral("فاکتور پیدا نشد یا ردیفی ندارد.");
    return false;
  }
  // Only an absent template is answered here. An invalid one goes on to documentOf, where
  // TemplateProblem is asked for the reason.
  if (prepared.templatePath.isEmpty() || prepared.load == Report::LoadResult::Missing) {
    *message = QStringLiteral("قالب چاپ این نوع فاکتور پیدا نشد.");
    return false;
  }
  QString problem;
  *document = documentOf(prepared, &problem);
  // A document can also come out empty without a template problem; its own error() then supplies
  // the text. *document has been replaced by now, so callers use it only after true.
  if (problem.isEmpty() && document->isEmpty())
    problem = document->error();
  if (!problem.isEmpty()) {
    *message = problem;
    return false;
  }
  return true;
}

} // namespace

void aPrint(const Report::ReportDataset &header, const Report::ReportDataset &lines, QWidget *parent) {
  if (header.rowCount() == 0)
    return;
  const int kind = header.value(0, QStringLiteral("FactorTypeId")).toInt();
  const int printType = header.value(0, QStringLiteral("FactorPrintTypeId")).toInt();
  QImage logo;
  // Other print types go on with a null image as their logo.
  if (printType == 1) {
    TLib::LoadCompanyLogo(); // a stored value that is no picture reaches the program-wide handler
    logo = CompanyLogoImage;
  }
  const QList<InvoiceLayout> layouts = InvoicePrint::LayoutsFor(kind, printType);
  // Captures by copy, so the preview can build another form later without relying on the caller's
  // datasets. An index outside the list falls back to Standard.
  auto make = [=](int index, QString *problem) {
    const InvoiceLayout layout = layouts.value(index, InvoiceLayout::Standard);
    return documentOf(InvoicePrint::PrepareInvoicePrint(header, lines, ProgramFolder::path(), TodayDate, logo, layout),
                      problem);
  };
  // This first document names no layout, while setVariants below marks index 0 as the current one,
  // so the first entry of LayoutsFor has to be the form this default stands for.
  const InvoicePrint::PreparedInvoice prepared =
      InvoicePrint::PrepareInvoicePrint(header, lines, ProgramFolder::path(), TodayDate, logo);
  if (!prepared.printable)
    return;
  QString problem;
  // A problem does not stop the window: the empty document and the reason are both passed to the
  // preview.
  Report::ReportDocument document = documentOf(prepared, &problem);
  auto *preview = new TReportPreviewForm(std::move(document), parent, problem);
  preview->setWindowTitle(QStringLiteral("چاپ فاکتور"));
  preview->setPdfFileName(
      InvoicePrint::PdfFileName(kind, header.value(0, QStringLiteral("FactorNo")).toLongLong()));
  if (layouts.size() > 1) {
    QStringList captions;
    for (InvoiceLayout layout : layouts)
      captions << InvoicePrint::LayoutCaption(layout);
    preview->setVariants(captions, 0, make);
  }
  TLib::ShowDialog(preview, false);
}

// Dataset fields are written as the dataset name, a dot and the quoted field, such as "FactorNo"
// after the header dataset's name. Variables and the names ending in # stand alone. The designer
// adds the square brackets when one is inserted.
QStringList InvoiceDesignerFields() {
  QStringList fields;
  for (const char *f : {"FactorNo", "FactorDate", "PersonFullName", "SabtNo", "SabtNoText", "CodeEghtesadi",
                        "NationalCode", "NationalIdLabel", "Address", "CodePosty", "Mobile", "Phone", "NaghdPayStr",
                        "Cmnt", "SumPrice", "SumTakhfif", "SumTax", "TotalPrice", "PayDate", "RelationNo", "TaxId"})
    fields << QStringLiteral("%1.\"%2\"").arg(InvoicePrint::kHeaderDataset, QLatin1String(f));
  for (const char *f : {"Row", "KalaOptionCode", "KalaOptionName", "TaxCode", "Details", "Number", "VahedName", "Price",
                        "SumPrice", "Takhfif", "SumAfterTakhfif", "TaxRate", "Tax", "TotalPrice"})
    fields << QStringLiteral("%1.\"%2\"").arg(InvoicePrint::kLinesDataset, QLatin1String(f));
  fields << InvoicePrint::InvoiceVariableNames();
  fields << QStringLiteral("Page#") << QStringLiteral("TotalPages#") << QStringLiteral("Line#");
  return fields;
}

void aPrintEdit(int factorTypeId, int factorPrintTypeId, QWidget *parent, InvoiceLayout layout, qint64 factorId) {
  const QString fileName = InvoicePrint::TemplateFileName(factorTypeId, factorPrintTypeId, layout);
  if (fileName.isEmpty())
    return;
  const QString path = InvoicePrint::TemplatePath(ProgramFolder::path(), fileName);
  auto *designer = new TReportDesignerForm(path, InvoicePrint::DefaultLayout(fileName), InvoiceDesignerFields(), parent);
  // Without an invoice no previewer is set and the designer's preview action stays disabled. The
  // callback holds only the id and the layout, by value, and returns an empty document when the
  // invoice cannot be printed.
  if (factorId > 0)
    designer->setPreviewer([factorId, layout](const Report::ReportTemplate &tpl) {
      const InvoicePrint::PreparedInvoice prepared =
          InvoicePrint::PrepareInvoicePreview(factorId, tpl, ProgramFolder::path(), TodayDate, layout);
      return prepared.printable ? Report::ReportDocument(prepared.tpl, prepared.data) : Report::ReportDocument();
    });
  TLib::ShowDialog(designer, false);
}

// *message is filled on success as well as on failure, so the pointer must be valid.
bool PrintInvoiceTo(qint64 factorId, QPrinter *printer, QString *message, InvoiceLayout layout) {
  Report::ReportDocument document;
  if (!storedDocument(factorId, layout, &document, message))
    return false;
  if (!TReportPreviewForm::printReport(document, printer)) {
    *message = QStringLiteral("چاپ انجام نشد.");
    return false;
  }
  *message = QStringLiteral("به چاپگر فرستاده شد.");
  return true;
}

bool SaveInvoicePdf(qint64 factorId, const QString &pdfPath, QString *message, InvoiceLayout layout) {
  Report::ReportDocument document;
  if (!storedDocument(factorId, layout, &document, message))
    return false;
  QString error;
  // The technical reason goes to the error log with the path; the user gets a short message.
  if (!Report::writePdf(document, pdfPath, &error)) {
    ErrorLog::append(QStringLiteral("PDF %1: %2").arg(pdfPath, error));
    *message = QStringLiteral("فایل PDF ذخیره نشد.");
    return false;
  }
  *message = QStringLiteral("فایل PDF ذخیره شد.");
  return true;
}

} // namespace InvoicePrinting
