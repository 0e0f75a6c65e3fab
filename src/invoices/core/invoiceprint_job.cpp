/*
 * Assembles an invoice's template, datasets and variables into a PreparedInvoice, and can lay that
 * out into a PDF. PrepareInvoicePrint does the main work on datasets handed to it;
 * PrepareInvoicePrintById feeds it from the database, and the preview and PDF functions build on
 * that one. The result's fields are meant to be read in order: printable first, then templatePath
 * and load, whose defaults also describe an invoice that got no template. PrepareInvoicePreview
 * swaps in another template and so repeats the template changes PrepareInvoicePrint made; a new
 * change of that sort belongs in both.
 */
#include "invoices/core/invoiceprint_job.h"

#include "common/appvalues.h"
#include "common/errorlog.h"
#include "common/numberwords.h"
#include "common/pictures.h"
#include "common/zverror.h"
#include "invoices/core/invoiceprint_data.h"
#include "report/core/reportpaint.h"

#include <limits>

namespace InvoicePrint {

namespace {

// Gives a dataset the wanted name. One that already has it passes through; otherwise fields and
// values are copied, in the same order, into a new dataset built under that name.
Report::ReportDataset named(Report::ReportDataset dataset, const QString &name) {
  if (dataset.name() == name)
    return dataset;
  Report::ReportDataset copy(name, dataset.fields());
  for (int row = 0; row < dataset.rowCount(); ++row) {
    QVector<QVariant> values;
    for (int column = 0; column < dataset.fields().size(); ++column)
      values << dataset.value(row, column);
    copy.appendRow(values);
  }
  return copy;
}

} // namespace

// No lines give a sum of 0, and a TotalPrice that is not a number counts as 0. Once an addition
// overflows, the flag stays set for the remaining rows, because the wrapped sum is meaningless
// from then on.
QString AmountInWords(const Report::ReportDataset &lines) {
  qint64 sum = 0;
  bool overflow = false;
  for (int row = 0; row < lines.rowCount(); ++row)
    if (__builtin_add_overflow(sum, lines.value(row, QStringLiteral("TotalPrice")).toLongLong(), &sum))
      overflow = true;
  // A sum past 64 bits reaches the words function as text it refuses.
  const QString digits = overflow ? QStringLiteral("overflow") : QString::number(sum);
  return NumberToWords(digits) + QStringLiteral(" ریال");
}

namespace {

// A rate with at most one decimal, from integers only: 10, 9.5.
QString rateText(qint64 tax, qint64 base) {
  // A base of zero or less has no meaningful rate and would break the division. The upper bound on
  // tax keeps tax * 1000 within 64 bits. Each refused case gives an empty text.
  if (base <= 0 || tax < 0 || tax > std::numeric_limits<qint64>::max() / 1000)
    return QString();
  // Tenths of a per cent, with half the base added to round to nearest. Tax 95 on base 1000 gives
  // (95000 + 500) / 1000 = 95, printed "9.5"; tax 100 gives 100 tenths, printed "10" without a
  // decimal.
  const qint64 tenths = (tax * 1000 + base / 2) / base;
  return tenths % 10 == 0 ? QString::number(tenths / 10)
                          : QStringLiteral("%1.%2").arg(tenths / 10).arg(tenths % 10);
}

// Adds the derived fields that the templates print beside the stored columns. Both datasets are
// changed in place, so PrepareInvoicePrint calls this on its own copies, before moving them into
// the report data.
void addComputedFields(Report::ReportDataset &header, Report::ReportDataset &lines) {
  // TaxId and PersonGroupId come with ReadHeader's query, but a header the caller put together
  // itself may lack them.
  for (const char *f : {"NaghdPayStr", "NationalIdLabel", "SabtNoText", "TaxId", "PersonGroupId"})
    header.addField(QLatin1String(f));
  if (header.rowCount() > 0) {
    const QVariant naghd = header.value(0, QStringLiteral("NaghdPay"));
    header.setValue(0, QStringLiteral("NaghdPayStr"),
                    naghd.isValid() ? (naghd.toBool() ? QStringLiteral("نقدی") : QStringLiteral("غیرنقدی")) : QVariant());
    // A missing PersonGroupId converts to 0, which selects the combined label for a buyer of
    // unknown kind.
    const int group = header.value(0, QStringLiteral("PersonGroupId")).toInt();
    header.setValue(0, QStringLiteral("NationalIdLabel"),
                    group == 1   ? QStringLiteral("کد ملی")
                    : group == 2 ? QStringLiteral("شناسه ملی")
                                 : QStringLiteral("کد / شناسه ملی"));
    // A natural person has no registration number to print.
    const QString sabt = header.value(0, QStringLiteral("SabtNo")).toString().trimmed();
    header.setValue(0, QStringLiteral("SabtNoText"),
                    group == 1 || sabt.isEmpty() ? QVariant() : QVariant(QStringLiteral("شماره ثبت : ") + sabt));
  }
  for (const char *f : {"SumAfterTakhfif", "TaxRate", "TaxCode"})
    lines.addField(QLatin1String(f));
  for (int row = 0; row < lines.rowCount(); ++row) {
    const qint64 sum = lines.value(row, QStringLiteral("SumPrice")).toLongLong();
    const qint64 takhfif = lines.value(row, QStringLiteral("Takhfif")).toLongLong();
    qint64 after = 0;
    // If the subtraction overflows, the row gets neither an amount nor a rate. Otherwise SumPrice
    // 1000, Takhfif 50 and Tax 95 give 950 after discount and (95000 + 475) / 950 = 100 tenths, a
    // rate of "10".
    if (!__builtin_sub_overflow(sum, takhfif, &after)) {
      lines.setValue(row, QStringLiteral("SumAfterTakhfif"), after);
      lines.setValue(row, QStringLiteral("TaxRate"), rateText(lines.value(row, QStringLiteral("Tax")).toLongLong(), after));
    }
  }
}

const QString kCancelled = QStringLiteral("ابطال شده");

bool isCancelled(const Report::ReportDataset &header) {
  return header.rowCount() > 0 && header.value(0, QStringLiteral("Cancelled")).toInt() != 0;
}

// A red framed "ابطال شده" on the title line, beside the title, so the paper
// of a cancelled sale cannot pass for a valid invoice.
void stampCancelled(Report::ReportTemplate &tpl) {
  // Memo1 is the title object whose place and height guide the stamp; a template without it falls
  // back to fixed values.
  const Report::ReportObject *title = tpl.findObject(QStringLiteral("Memo1"));
  for (Report::Band &band : tpl.bands) {
    const bool holdsTitle = title && std::any_of(band.objects.cbegin(), band.objects.cend(),
                                                 [](const Report::ReportObject &o) { return o.name == QLatin1String("Memo1"); });
    // With a title, the band holding Memo1 is wanted, whatever its type; without one, the first
    // ReportTitle band. If no band matches, the template stays unstamped.
    if (!(title ? holdsTitle : band.type == Report::BandType::ReportTitle))
      continue;
    Report::ReportObject stamp;
    // A designed template may already use this name, hence the request for a unique one.
    stamp.name = tpl.uniqueObjectName(QStringLiteral("CancelledStamp"));
    stamp.text = kCancelled;
    stamp.bold = true;
    stamp.fontSize = 13;
    stamp.color = stamp.frameColor = QColor(0xc0, 0x10, 0x10);
    stamp.frameSides = Report::FrameAll;
    stamp.frameWidth = 0.6;
    stamp.hAlign = Report::HAlign::Center;
    stamp.w = 28;
    // At least 6 high, so a title of height 5 still gets a stamp of 6. The title's measures are
    // copied before the append below, which can move the band's objects in memory.
    stamp.h = title ? qMax(6.0, title->h) : 8;
    stamp.x = title ? title->x + 1 : 1;
    stamp.y = title ? title->y : 0;
    band.objects.append(stamp);
    return;
  }
}

} // namespace

// Works on copies of the caller's datasets. A missing template does not stop it: data and
// variables are still filled, and the caller learns of the template from templatePath and load.
PreparedInvoice PrepareInvoicePrint(const Report::ReportDataset &header, const Report::ReportDataset &lines,
                                    const QString &programFolder, const QString &today, const QImage &logo,
                                    InvoiceLayout layout) {
  PreparedInvoice out;
  // The row count is tested first, so that FactorId is read from a row that exists. The early
  // return leaves printable false and the report data empty.
  if (header.rowCount() == 0 || !header.value(0, QStringLiteral("FactorId")).isValid() || lines.rowCount() == 0)
    return out;
  out.printable = true;
  const int kind = header.value(0, QStringLiteral("FactorTypeId")).toInt();
  const int printType = header.value(0, QStringLiteral("FactorPrintTypeId")).toInt();
  const QString fileName = TemplateFileName(kind, printType, layout);
  // Without a file name templatePath stays empty and load keeps its default Missing; the empty
  // path is what tells "no such form" from "file not found".
  if (!fileName.isEmpty()) {
    out.templatePath = TemplatePath(programFolder, fileName);
    out.load = Report::loadTemplateFile(out.templatePath, &out.tpl);
  }

  // The templates know the data by these names, whatever the caller called it.
  Report::ReportDataset headerData = named(header, kHeaderDataset);
  Report::ReportDataset lineData = named(lines, kLinesDataset);
  addComputedFields(headerData, lineData);
  out.data.addDataset(std::move(headerData));
  out.data.addDataset(std::move(lineData));

  // Each kind prints its own title, and the PDF carries it; a cancelled one says so.
  const bool cancelled = isCancelled(header);
  const QString title = InvoiceTitle(kind, printType) + (cancelled ? QStringLiteral(" (") + kCancelled + QLatin1Char(')') : QString());
  out.data.setVariable(QStringLiteral("FactorTitle"), title);
  // The title is set only on a template that has content; an empty one is left as it is.
  if (!out.tpl.isEmpty())
    out.tpl.title = title;

  const QHash<QString, QString> seller = ReadSellerVariables(kind, printType, layout);
  for (auto it = seller.begin(); it != seller.end(); ++it)
    out.data.setVariable(it.key(), it.value());
  // cSabtNo is present just when the official particulars were read. An empty registration number
  // selects the label of a natural person's national code, a filled one that of a legal entity's
  // ID.
  if (seller.contains(QStringLiteral("cSabtNo")))
    out.data.setVariable(QStringLiteral("cNationalIdLabel"), seller.value(QStringLiteral("cSabtNo")).trimmed().isEmpty()
                                                                 ? QStringLiteral("کد ملی")
                                                                 : QStringLiteral("شناسه ملی"));

  const bool official = printType == 1;
  if (official && !logo.isNull())
    out.tpl.setPicture(QStringLiteral("Picture1"), logo);

  out.data.setVariable(QStringLiteral("Horof"), AmountInWords(lines));
  out.data.setVariable(QStringLiteral("MyDate"), today);

  const bool unofficialPurchase = kind == 2 && printType == 2;
  // The place read here is the buyer's, from the invoice's CityId. With an empty CityId neither
  // variable is set; with an unknown one both are set to empty texts.
  if (!unofficialPurchase) {
    QString ostanName, cityName;
    if (ReadPlaceNames(header.value(0, QStringLiteral("CityId")).toString(), &ostanName, &cityName)) {
      out.data.setVariable(QStringLiteral("OstanName"), ostanName);
      out.data.setVariable(QStringLiteral("CityName"), cityName);
    }
  }

  // The pro-forma shares the sale's template, which has a separate PishFactor object for its
  // title, so the two objects trade visibility.
  if (kind == 3) {
    out.tpl.setObjectVisible(QStringLiteral("PishFactor"), true);
    out.tpl.setObjectVisible(QStringLiteral("Memo1"), false);
  }
  if (kind == 4) // a return on the sale's form: its own title on top
    out.tpl.setObjectText(QStringLiteral("Memo1"), InvoiceTitle(kind, printType));
  if (cancelled)
    stampCancelled(out.tpl);
  return out;
}

namespace {

// Loads into CompanyLogoImage, which is shared beyond this function, and returns its value.
// Clearing it after a failure keeps a picture from an earlier load off the invoice.
QImage companyLogo() {
  try {
    TLib::LoadCompanyLogo();
  } catch (const ZvError &error) {
    // A stored logo that is not a picture is left out; the invoice still prints.
    ErrorLog::append(ErrorLog::formatLine(error, QString(), QString()));
    CompanyLogoImage = QImage();
  }
  return CompanyLogoImage;
}

} // namespace

PreparedInvoice PrepareInvoicePrintById(qint64 factorId, const QString &programFolder, const QString &today,
                                        InvoiceLayout layout) {
  const Report::ReportDataset header = named(ReadHeader(factorId), kHeaderDataset);
  const Report::ReportDataset lines = named(ReadLines(factorId), kLinesDataset);
  QImage logo;
  // Only print type 1 uses the logo, so other invoices skip loading it. PrepareInvoicePrint
  // applies the same test before placing the picture.
  if (header.rowCount() > 0 && header.value(0, QStringLiteral("FactorPrintTypeId")).toInt() == 1)
    logo = companyLogo();
  return PrepareInvoicePrint(header, lines, programFolder, today, logo, layout);
}

// Prepares the invoice in full from its file template, keeps the data and variables, and puts the
// designer's template in place of the loaded one.
PreparedInvoice PrepareInvoicePreview(qint64 factorId, const Report::ReportTemplate &tpl, const QString &programFolder,
                                      const QString &today, InvoiceLayout layout) {
  PreparedInvoice prepared = PrepareInvoicePrintById(factorId, programFolder, today, layout);
  if (!prepared.printable)
    return prepared;
  // The program's own steps on the designed template: title, logo, pro-forma title.
  const QString title = prepared.tpl.title;
  // The title and picture have to be taken out before prepared.tpl is overwritten below, which
  // also ends the use of this pointer. The picture is held by value for that reason.
  const Report::ReportObject *logo = prepared.tpl.findObject(QStringLiteral("Picture1"));
  const QImage picture = logo ? logo->picture : QImage();
  prepared.tpl = tpl;
  // The state of the file on disk no longer matters, since the template now in use came from the
  // caller.
  prepared.load = Report::LoadResult::Loaded;
  prepared.tpl.title = title;
  if (!picture.isNull())
    prepared.tpl.setPicture(QStringLiteral("Picture1"), picture);
  // The dataset pointer is used unchecked because a printable result has had its header dataset
  // added under this name, with at least one row.
  if (prepared.data.dataset(kHeaderDataset)->value(0, QStringLiteral("FactorTypeId")).toInt() == 3) {
    prepared.tpl.setObjectVisible(QStringLiteral("PishFactor"), true);
    prepared.tpl.setObjectVisible(QStringLiteral("Memo1"), false);
  }
  const Report::ReportDataset &header = *prepared.data.dataset(kHeaderDataset);
  const int kind = header.value(0, QStringLiteral("FactorTypeId")).toInt();
  if (kind == 4)
    prepared.tpl.setObjectText(QStringLiteral("Memo1"),
                               InvoiceTitle(kind, header.value(0, QStringLiteral("FactorPrintTypeId")).toInt()));
  if (isCancelled(header))
    stampCancelled(prepared.tpl);
  return prepared;
}

// Only Invalid produces a text. Missing gives an empty one just like Loaded, so an empty answer
// alone does not show that a template was loaded.
QString TemplateProblem(const PreparedInvoice &prepared) {
  if (prepared.load == Report::LoadResult::Invalid)
    return QStringLiteral("قالب چاپ این فاکتور خراب است و خوانده نشد؛ چاپ و ذخیره PDF ممکن نیست.\n"
                          "قالب را در طراحی باز و دوباره ذخیره کنید (جزئیات در Error.log).");
  return QString();
}

// Any kind other than 2, 3 or 4 is named as a sale, and the print type plays no part. Kind 2 with
// number 15 gives "خرید 15.pdf".
QString PdfFileName(int factorTypeId, qint64 factorNo) {
  const QString kind = factorTypeId == 2   ? QStringLiteral("خرید")
                       : factorTypeId == 3 ? QStringLiteral("پیش فاکتور")
                       : factorTypeId == 4 ? QStringLiteral("برگشت از فروش")
                                           : QStringLiteral("فروش");
  return kind + u' ' + QString::number(factorNo) + QStringLiteral(".pdf");
}

// Leaves the layout at Standard, so the A5 and receipt files are not reached from here. A return
// (4) opens the sale's template, and editing it changes both.
QString DesignTemplatePath(int factorTypeId, int factorPrintTypeId, const QString &programFolder) {
  const QString fileName = TemplateFileName(factorTypeId, factorPrintTypeId);
  return fileName.isEmpty() ? QString() : TemplatePath(programFolder, fileName);
}

// Stops at the first obstacle and puts its reason in message. That pointer is written on success
// too, so it must not be null, while pages may be and is set only on success.
bool WriteInvoicePdf(qint64 factorId, const QString &programFolder, const QString &today, const QString &pdfPath,
                     QString *message, int *pages, InvoiceLayout layout) {
  const PreparedInvoice prepared = PrepareInvoicePrintById(factorId, programFolder, today, layout);
  if (!prepared.printable) {
    *message = QStringLiteral("invoice %1 does not exist or has no line").arg(factorId);
    return false;
  }
  // Tested before load, because an invoice without a template also has load at Missing and would
  // otherwise be reported as a missing file with an empty path.
  if (prepared.templatePath.isEmpty()) {
    *message = QStringLiteral("invoice %1 has no template for its kind and print type").arg(factorId);
    return false;
  }
  if (prepared.load == Report::LoadResult::Missing) {
    *message = QStringLiteral("template %1 is missing").arg(prepared.templatePath);
    return false;
  }
  if (prepared.load == Report::LoadResult::Invalid) {
    *message = QStringLiteral("template %1 cannot be read (see Error.log)").arg(prepared.templatePath);
    return false;
  }
  // Layout reports failure through the error text of its result, so that is checked before
  // anything is written to pdfPath.
  const Report::LaidReport report = Report::layoutReport(prepared.tpl, prepared.data);
  if (!report.error.isEmpty()) {
    *message = QStringLiteral("template %1 is too heavy to lay out").arg(prepared.templatePath);
    return false;
  }
  QString error;
  if (!Report::writePdf(report, pdfPath, &error)) {
    *message = QStringLiteral("%1 cannot be written: %2").arg(pdfPath, error);
    return false;
  }
  if (pages)
    *pages = report.pageCount();
  *message = QStringLiteral("invoice %1 written to %2 (%3 pages)").arg(factorId).arg(pdfPath).arg(report.pageCount());
  return true;
}

} // namespace InvoicePrint
