/*
 * Runs the customer report page: filter boxes, a grid with tick boxes, and group operations on the
 * ticked customers. currentFilter() gathers the boxes into a ReportFilter, and filterData() turns
 * that into a statement and opens the grid on it. Printing, the Excel export and the state change
 * take the ticked rows, while the customer's file takes the current one; once carried out, they
 * run the report again. The province box refills the cities, the product group box the products,
 * and the product box its options. A change at another station repeats the last statement instead
 * of reading the boxes, and is only announced while rows are ticked.
 */
#include "customers/personoprationform.h"

#include "windowservices/backgroundwork.h"

#include "common/appvalues.h"
#include "common/errorlog.h"
#include "common/programfolder.h"
#include "common/zverror.h"
#include "controls/checkedcontrols.h"
#include "controls/fieldchecks.h"
#include "controls/shamsidateedit.h"
#include "controls/wrapgridlayout.h"
#include "controls/zvgrid.h"
#include "customers/core/customervalues.h"
#include "customers/personcombos.h"
#include "customers/persondocform.h"
#include "invoices/core/invoiceprint_layouts.h"
#include "report/core/reportlayout.h"
#include "report/core/reportvalues.h"
#include "report/reportdesignerform.h"
#include "report/reportoptionform.h"
#include "report/reportpreviewform.h"
#include "windowservices/dialogservices.h"
#include "windowservices/editorparts.h"
#include "windowservices/listkeys.h"
#include "windowservices/mainwindowhost.h"
#include "windowservices/messagedialog.h"
#include "windowservices/otherstations.h"
#include "windowservices/seams.h"

#include <QAction>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace EditorParts;

namespace {

ZvEdit *filterEdit(QWidget *parent, const char *name, int maxLength, bool digits = false) {
  auto *edit = new ZvEdit(parent);
  edit->setObjectName(QString::fromLatin1(name));
  edit->setMaxLength(maxLength);
  edit->setDataBound(false);
  if (digits) { // codes and numbers read left to right; a Persian keyboard's digits become 0-9
    edit->setLayoutDirection(Qt::LeftToRight);
    QObject::connect(edit, &QLineEdit::textChanged, edit, [edit] { TLib::NumberEdit(edit); });
  }
  return edit;
}

ZvCombo *choiceBox(QWidget *parent, const char *name) {
  auto *box = new ZvCombo(parent);
  box->setObjectName(QString::fromLatin1(name));
  return box;
}

// A list box whose first entry "همه" means any.
void fillWithAny(ZvCombo *box, const QVector<TLib::ListItem> &items) {
  // Without the blocker, clearing and refilling would emit currentIndexChanged and start the
  // dependent refills on a half-filled box. The price is that the final reset to the first entry
  // is silent too, so a caller must refill the boxes that depend on this one itself, as
  // fillKalas() does.
  QSignalBlocker block(box);
  box->clear();
  box->addValueItem(QStringLiteral("همه"), QString());
  for (const TLib::ListItem &item : items)
    box->addValueItem(item.name, QString::number(item.id));
  box->setCurrentIndex(0);
}

} // namespace

// The order counts: the actions precede the buttons, menu and keys that share them, and the boxes,
// grid and count label exist before the first filterData(), which reads or writes them all.
TPersonOprationForm::TPersonOprationForm(QWidget *parent) : QWidget(parent) {
  const QString caption = QStringLiteral("گزارش از مشتری");
  setObjectName(QStringLiteral("PersonOprationForm"));
  setWindowTitle(caption);
  setLayoutDirection(Qt::RightToLeft);

  // The member function is wrapped in a lambda and handed to addCommand(). The returned action is
  // kept because the same one goes to a button or the menu, and for some commands to the key table
  // too.
  auto command = [this](const char *name, const QString &text, void (TPersonOprationForm::*slot)()) {
    return addCommand(this, name, text, [this, slot] { (this->*slot)(); });
  };
  QAction *filter = command("aFilterData", QStringLiteral("جستجو"), &TPersonOprationForm::filterData);
  QAction *showDocCommand = command("aShowDoc", QStringLiteral("مشاهده پرونده"), &TPersonOprationForm::showDoc);
  QAction *all = command("aSelectAll", QStringLiteral("انتخاب همه"), &TPersonOprationForm::selectAll);
  QAction *none = command("aDeselectAll", QStringLiteral("عدم انتخاب"), &TPersonOprationForm::deselectAll);
  QAction *print = command("aPrintReport", QStringLiteral("چاپ گزارش"), &TPersonOprationForm::printReport);
  QAction *excel = command("aExportExcel", QStringLiteral("انتقال داده به اکسل"), &TPersonOprationForm::exportExcel);
  QAction *state = command("aStateChange", QStringLiteral("تغییر وضعیت"), &TPersonOprationForm::switchState);
  QAction *design = command("aReportEdit", QStringLiteral("..."), &TPersonOprationForm::reportEdit);
  QAction *back = command("aReturn", QStringLiteral("بازگشت"), &TPersonOprationForm::returnToMenu);

  using namespace Customers;
  m_name = filterEdit(this, "FullNameFilterEdit", Width::PersonFullName);
  m_nationalCode = filterEdit(this, "NationalCodeFilterEdit", Width::NationalCode, true);
  m_sabtNo = filterEdit(this, "SabtNoFilterEdit", Width::SabtNo, true);
  m_codeEghtesadi = filterEdit(this, "CodeEghtesadiFilterEdit", Width::CodeEghtesadi, true);
  m_codePosti = filterEdit(this, "CodePostiFilterEdit", Width::CodePosti, true);
  m_mobile = filterEdit(this, "MobileFilterEdit", Width::Mobile, true);
  m_phone = filterEdit(this, "PhoneFilterEdit", Width::Phone, true);
  m_email = filterEdit(this, "EmailFilterEdit", Width::Email);
  // Set by hand because the digits option, which also gives this direction, would run NumberEdit()
  // on the address.
  m_email->setLayoutDirection(Qt::LeftToRight);
  m_address = filterEdit(this, "AddressFilterEdit", Width::Address);
  m_kind = choiceBox(this, "KindCombo");
  m_factorKind = choiceBox(this, "FactorKindCombo");
  for (const auto &[box, first, second] :
       {std::tuple{m_kind, QStringLiteral("حقیقی"), QStringLiteral("حقوقی")},
        std::tuple{m_factorKind, QStringLiteral("رسمی"), QStringLiteral("غیر رسمی")}}) {
    // These two boxes carry the fixed values 1 to 3 instead of stored ids. currentFilter() has
    // branches for "2" and "3" only, so "1" leaves the filter unset.
    box->addValueItem(QStringLiteral("همه"), QStringLiteral("1"));
    box->addValueItem(first, QStringLiteral("2"));
    box->addValueItem(second, QStringLiteral("3"));
    box->setCurrentIndex(0);
  }
  m_ostan = choiceBox(this, "OstanCombo");
  m_city = choiceBox(this, "CityCombo");
  m_kalaGroup = choiceBox(this, "KalaGroupCombo");
  m_kala = choiceBox(this, "KalaCombo");
  m_kalaOption = choiceBox(this, "KalaOptionCombo");
  m_from = new ShamsiDateEdit(this);
  m_from->setObjectName(QStringLiteral("FromDateEdit"));
  m_to = new ShamsiDateEdit(this);
  m_to->setObjectName(QStringLiteral("ToDateEdit"));
  for (ShamsiDateEdit *date : {m_from, m_to}) {
    // Either date may stay empty, so the report can be run without an invoice period.
    date->setAllowEmpty(true);
    date->setLayoutDirection(Qt::LeftToRight);
  }

  auto *layout = new QVBoxLayout(this);
  // m_info is filled in through this call; exportExcel() writes its short notices there.
  QHBoxLayout *top = headingRow(this, caption, &m_info);
  top->addSpacing(24);
  top->addWidget(commandButton(this, back));
  layout->addLayout(top);

  // Five pairs to a row on a wide screen; fewer, in more rows, on a small one.
  auto *filters = new ZvWrapGridLayout(nullptr, 5);
  filters->setSpacing(6);
  // Label and field go into one widget, so the pair stays together when the layout moves it to
  // another row.
  auto add = [&](const QString &label, QWidget *field) { filters->addWidget(filterPair(this, label, field, 110)); };
  add(QStringLiteral("نام کامل :"), m_name);
  add(QStringLiteral("کد ملی :"), m_nationalCode);
  add(QStringLiteral("ش ثبت :"), m_sabtNo);
  add(QStringLiteral("کد اقتصادی :"), m_codeEghtesadi);
  add(QStringLiteral("کد پستی :"), m_codePosti);
  add(QStringLiteral("تلفن همراه :"), m_mobile);
  add(QStringLiteral("تلفن ثابت :"), m_phone);
  add(QStringLiteral("ایمیل :"), m_email);
  add(QStringLiteral("آدرس :"), m_address);
  add(QStringLiteral("نوع :"), m_kind);
  add(QStringLiteral("نوع فاکتور :"), m_factorKind);
  add(QStringLiteral("استان :"), m_ostan);
  add(QStringLiteral("شهر :"), m_city);
  add(QStringLiteral("از تاریخ فاکتور :"), m_from);
  add(QStringLiteral("تا تاریخ فاکتور :"), m_to);
  add(QStringLiteral("گروه محصول :"), m_kalaGroup);
  add(QStringLiteral("نام محصول :"), m_kala);
  add(QStringLiteral("جزئیات محصول :"), m_kalaOption);
  QPushButton *search = commandButton(this, filter);
  search->setDefault(true);
  filters->addWidget(search);
  layout->addLayout(filters);

  m_grid = new ZvGrid(this);
  m_grid->setObjectName(QStringLiteral("PersonGrid"));
  const auto ltr = Qt::LeftToRight;
  // PersonId is read by name for the customer's file, the print, the state change and finding a
  // row again, so the column must keep this name.
  m_grid->setColumns({ZvGridColumn("PersonId", QStringLiteral("ش مشتری"), 65),
                      ZvGridColumn("PersonFullName", QStringLiteral("نام مشتری"), 190),
                      ZvGridColumn("PersonGroupName", QStringLiteral("نوع مشتری"), 75),
                      ZvGridColumn("Mobile", QStringLiteral("تلفن همراه"), 95).withDirection(ltr),
                      ZvGridColumn("Phone", QStringLiteral("تلفن ثابت"), 95).withDirection(ltr),
                      ZvGridColumn("RasmiOrNotStr", QStringLiteral("نوع فاکتور"), 75),
                      ZvGridColumn("NationalCode", QStringLiteral("کد ملی"), 100).withDirection(ltr),
                      ZvGridColumn("SabtNo", QStringLiteral("شماره ثبت"), 80).withDirection(ltr),
                      ZvGridColumn("CodeEghtesadi", QStringLiteral("کد اقتصادی"), 100).withDirection(ltr),
                      ZvGridColumn("ActiveStr", QStringLiteral("وضعیت"), 65),
                      ZvGridColumn("OstanName", QStringLiteral("استان"), 90),
                      ZvGridColumn("CityName", QStringLiteral("شهر"), 90),
                      ZvGridColumn("CodePosti", QStringLiteral("کد پستی"), 90).withDirection(ltr),
                      ZvGridColumn("Address", QStringLiteral("آدرس"), 260)});
  // The ticks are separate from the current row: the group operations read the ticks, showDoc()
  // reads the current row.
  m_grid->setTickBoxes(true);
  layout->addWidget(m_grid, 1);
  // showCount() writes to m_count, which is created just below, so the grid must not be opened
  // before that.
  connect(m_grid, &ZvGrid::dataLoaded, this, &TPersonOprationForm::showCount);

  m_count = new QLabel(this);
  m_count->setObjectName(QStringLiteral("CountLabel"));
  auto *group = new QToolButton(this);
  group->setObjectName(QStringLiteral("GroupOperationButton"));
  group->setText(QStringLiteral("انجام عملیات گروهی"));
  // The button has no command of its own; a click opens the menu at once.
  group->setPopupMode(QToolButton::InstantPopup);
  group->setToolButtonStyle(Qt::ToolButtonTextOnly);
  auto *menu = new QMenu(group);
  menu->setObjectName(QStringLiteral("GroupOperationMenu"));
  menu->addAction(print);
  menu->addAction(excel);
  menu->addAction(state);
  group->setMenu(menu);
  auto *buttons = new QHBoxLayout;
  buttons->addWidget(m_count);
  buttons->addSpacing(24);
  for (QAction *action : {showDocCommand, all, none})
    buttons->addWidget(commandButton(this, action));
  buttons->addWidget(group);
  buttons->addStretch();
  buttons->addWidget(commandButton(this, design));
  layout->addLayout(buttons);

  // These fire when the user picks an entry. fillWithAny() blocks the signals of the box it fills,
  // so the initial filling below sets off none of the three.
  connect(m_ostan, &QComboBox::currentIndexChanged, this, &TPersonOprationForm::fillCitiesOfProvince);
  connect(m_kalaGroup, &QComboBox::currentIndexChanged, this, &TPersonOprationForm::fillKalas);
  connect(m_kala, &QComboBox::currentIndexChanged, this, &TPersonOprationForm::fillOptions);

  // Enter searches (the default button's key) and so does Insert; Esc goes home;
  // a double-click on a customer opens his file. A focused command button keeps
  // its own Enter.
  (new ListKeys(this))
      ->addGrid(m_grid, {nullptr, filter, nullptr, showDocCommand})
      .setSearch(filter)
      .addKey(Qt::Key_Insert, filter)
      .addKey(Qt::Key_Escape, back);
  TLib::InstallLetterNormalizer(this);

  fillWithAny(m_ostan, Customers::Provinces());
  // With no province chosen yet, every city is offered. Products and options start with the "any"
  // entry alone, since they are listed only for a chosen group and a chosen product.
  fillWithAny(m_city, Customers::AllCities());
  fillWithAny(m_kalaGroup, Customers::KalaGroups());
  fillWithAny(m_kala, {});
  fillWithAny(m_kalaOption, {});
  filterData();
  // Another station's invoice (a save, a delete, a payment) or customer changes the figures.
  new OtherStations(this, {QStringLiteral("Factor"), QStringLiteral("Person")}, [this] { followOtherStations(); });
}

// Repeats the last statement so that the figures are renewed for the same question. The current
// customer's number is read before the grid is reopened and located afterwards. If opening fails,
// the error is recorded and the method goes on with what the grid holds.
void TPersonOprationForm::followOtherStations() {
  // Nothing has been opened yet, so there is no report to repeat.
  if (m_grid->lastSql().isEmpty())
    return;
  if (m_grid->tickedCount() > 0) {
    // The ticked rows are the user's work: they stay, and the figures are said to be old.
    m_count->setText(QStringLiteral("تعداد : %1 — ایستگاه دیگری فاکتورها یا مشتریان را تغییر داد؛ این گزارش "
                                    "به‌روز نیست. برای بازخوانی «جستجو» را بزنید.")
                         .arg(m_grid->rowCount()));
    return;
  }
  // The same report again (not the filter boxes as they may have been edited since), on the same customer.
  const QVariant current = m_grid->currentValue(QStringLiteral("PersonId"));
  // Held as local copies, so the arguments stay intact whatever open() does to the grid's own
  // record of its last statement.
  const QString sql = m_grid->lastSql();
  const QVariantList params = m_grid->lastParams();
  try {
    m_grid->open(sql, params);
  } catch (const ZvError &error) {
    TLib::ErrorRecorder_2(error);
  }
  if (current.isValid())
    m_grid->locate(QStringLiteral("PersonId"), current);
  showCount();
}

// Refilling puts the city back on "any", so a city of the previous province cannot stay chosen and
// contradict the new one.
void TPersonOprationForm::fillCitiesOfProvince() {
  const std::optional<qint64> ostan = PersonCombos::chosenId(m_ostan);
  fillWithAny(m_city, ostan ? Customers::CitiesOf(*ostan) : Customers::AllCities());
}

void TPersonOprationForm::fillKalas() {
  const std::optional<qint64> group = PersonCombos::chosenId(m_kalaGroup);
  fillWithAny(m_kala, group ? Customers::KalasOfGroup(*group) : QVector<TLib::ListItem>{});
  // Needed because fillWithAny() silenced the product box: without this call the options of the
  // previous product would stay on offer. The product now stands on "any", so the options shrink
  // to that entry as well.
  fillOptions();
}

// Runs when the user picks a product, and from fillKalas() after the product box was refilled.
void TPersonOprationForm::fillOptions() {
  const std::optional<qint64> kala = PersonCombos::chosenId(m_kala);
  fillWithAny(m_kalaOption, kala ? Customers::OptionsOfKala(*kala) : QVector<TLib::ListItem>{});
}

// Reads the boxes as they stand at the call, so edits made since the last search count as well. A
// choice left on "any" stays absent in the filter, which differs from a value such as false.
Customers::ReportFilter TPersonOprationForm::currentFilter() const {
  Customers::ReportFilter f;
  f.name = m_name->text();
  f.nationalCode = m_nationalCode->text();
  f.sabtNo = m_sabtNo->text();
  f.codeEghtesadi = m_codeEghtesadi->text();
  f.codePosti = m_codePosti->text();
  f.mobile = m_mobile->text();
  f.phone = m_phone->text();
  f.email = m_email->text();
  f.address = m_address->text();
  // "همه" 1, the first kind 2, the second 3.
  if (m_kind->value() == QLatin1String("2"))
    f.kind = Customers::NaturalPerson;
  else if (m_kind->value() == QLatin1String("3"))
    f.kind = Customers::LegalEntity;
  // Three states from one box: "2" gives true, "3" gives false, and "1" leaves the field without a
  // value, so both kinds of invoice stay in.
  if (m_factorKind->value() == QLatin1String("2"))
    f.official = true;
  else if (m_factorKind->value() == QLatin1String("3"))
    f.official = false;
  f.ostanId = PersonCombos::chosenId(m_ostan);
  f.cityId = PersonCombos::chosenId(m_city);
  f.kalaGroupId = PersonCombos::chosenId(m_kalaGroup);
  f.kalaId = PersonCombos::chosenId(m_kala);
  f.kalaOptionId = PersonCombos::chosenId(m_kalaOption);
  // A date that is not valid, such as one half typed, goes in as empty text and is not passed on
  // as it stands.
  f.dateFrom = m_from->isValid() ? m_from->date() : QString();
  f.dateTo = m_to->isValid() ? m_to->date() : QString();
  return f;
}

// Serves the search command and is also the common last step of the other operations, which bring
// the grid up to date through it. A database error is recorded and not passed on, so callers carry
// on normally.
void TPersonOprationForm::filterData() {
  const Customers::Statement statement = Customers::ReportStatement(currentFilter());
  try {
    m_grid->open(statement.sql, statement.params);
  } catch (const ZvError &error) {
    TLib::ErrorRecorder_2(error);
  }
  // The grid's dataLoaded signal also leads here; this call covers the case where open() threw, so
  // the label still gives the rows the grid really holds.
  showCount();
}

// Writes the whole label, so it also removes the notice that followOtherStations() puts there
// about outdated figures.
void TPersonOprationForm::showCount() {
  m_count->setText(QStringLiteral("تعداد : ") + QString::number(m_grid->rowCount()));
}

void TPersonOprationForm::showDoc() {
  if (m_grid->currentRow() < 0)
    return;
  // The form takes no argument, so the number has to be set before it is created.
  DocPersonId = m_grid->currentValue(QStringLiteral("PersonId")).toLongLong();
  TLib::ShowDialog(new TPersonDocForm);
  // The file may have changed the customer; this reads the filter boxes anew, so he can also drop
  // out of the list.
  filterData();
}

void TPersonOprationForm::selectAll() {
  m_grid->tickAll();
}

void TPersonOprationForm::deselectAll() {
  m_grid->untickAll();
}

// Prints the ticked customers. The list is prepared before the options are asked for, so an error
// there is recorded without troubling the user with the option form. Every path past the first
// check ends in filterData(), including a cancelled or failed print.
void TPersonOprationForm::printReport() {
  if (m_grid->tickedCount() == 0) {
    TLib::Message(QStringLiteral("رکوردی انتخاب نشده."), ZvMsgType::Warning, ZvMsgButton::Ok);
    return;
  }
  try {
    Customers::CustomerListPrint list = Customers::PrepareCustomerList(
        m_grid->tickedValues(QStringLiteral("PersonId")), ProgramFolder::path(), TodayDate, CompanyName);
    // Title and footer travel to the option form and back through these shared variables. The
    // title is set first as the proposal, and one that comes back empty means no preview is
    // opened.
    ReportTitle = QStringLiteral("لیست مشتریان");
    ReportFooter.clear();
    TLib::ShowDialog(new TReportOptionForm);
    if (!ReportTitle.isEmpty()) {
      // Has to come before the next statement, which moves the template and data out of list and
      // leaves nothing there to title.
      list.setTitle(ReportTitle, ReportFooter);
      // Laid out page by page: a list of every customer opens at its first page.
      auto *preview = new TReportPreviewForm(Report::ReportDocument(std::move(list.tpl), std::move(list.data)));
      preview->setWindowTitle(ReportTitle);
      TLib::ShowDialog(preview, false);
    }
  } catch (const ZvError &error) {
    TLib::ErrorRecorder_2(error);
  }
  filterData();
}

// Writes the ticked rows to a workbook and keeps the file name, reason and outcome in
// m_lastExport, whose message() supplies the text shown. An empty grid returns silently; a grid
// without ticks tells the user why nothing happens.
void TPersonOprationForm::exportExcel() {
  if (m_grid->rowCount() == 0)
    return;
  if (m_grid->tickedCount() == 0) {
    TLib::Message(QStringLiteral("هیچ ردیفی انتخاب نشده است"), ZvMsgType::Warning, ZvMsgButton::Ok);
    return;
  }
  // Cleared first, so no reason or file name of an earlier export shows up in this one's message.
  m_lastExport = {};
  m_lastExport.fileName = Customers::WorkbookFileName(
      Seams::getSaveFileName(this, QStringLiteral("انتقال داده به اکسل"), QString(), QStringLiteral("Excel file (*.xlsx)")));
  // An empty name is taken as the user having closed the file dialog without a choice.
  if (m_lastExport.fileName.isEmpty()) {
    m_lastExport.outcome = Customers::ExportResult::Cancelled;
    TLib::InformationLabel_2(m_info, m_lastExport.message(), 2000, TLib::FailureColor());
    filterData();
    return;
  }
  // A long list takes seconds: written on a worker thread, with a cancel that leaves no file.
  bool written = false;
  // The worker writes to written and m_lastExport by reference, and both are read straight after
  // the call, so this relies on RunInBackground() returning only when the work is over.
  const bool ran = TLib::RunInBackground(this, QStringLiteral("انتقال داده به اکسل…"), true,
                                         [&](TLib::BackgroundProgress &progress) {
                                           written = m_grid->exportTickedToXlsx(
                                               m_lastExport.fileName, &m_lastExport.reason,
                                               [&progress](qint64 done, qint64 total) {
                                                 progress.report(done, total);
                                                 // The exporter asks this after each report of
                                                 // progress; false tells it to stop.
                                                 return !progress.cancelled();
                                               });
                                         });
  // Both flags are needed. Neither ran nor written means the user stopped it; ran but not written
  // is a failure, with its reason in m_lastExport. If the cancel came when the file was already
  // complete, ran is false but written is true, and the export counts as done.
  if (!ran && !written) {
    m_lastExport.outcome = Customers::ExportResult::Stopped;
    TLib::InformationLabel_2(m_info, m_lastExport.message(), 3000, TLib::FailureColor());
  } else if (written) {
    m_lastExport.outcome = Customers::ExportResult::Written;
    TLib::Message(m_lastExport.message(), ZvMsgType::Information, ZvMsgButton::Ok);
  } else {
    m_lastExport.outcome = Customers::ExportResult::Failed;
    TLib::Message(m_lastExport.message(), ZvMsgType::Error, ZvMsgButton::Ok);
  }
  filterData();
}

void TPersonOprationForm::switchState() {
  if (m_grid->rowCount() == 0)
    return;
  if (m_grid->tickedCount() == 0) {
    TLib::Message(QStringLiteral("رکوردی انتخاب نشده."), ZvMsgType::Warning, ZvMsgButton::Ok);
    return;
  }
  try {
    // All ticked customers go in one call, so a single catch covers the whole group.
    Customers::SwitchActive(m_grid->tickedValues(QStringLiteral("PersonId")));
  } catch (const ZvError &error) {
    TLib::ErrorRecorder_2(error); // nothing changed
  }
  filterData();
}

// Opens the designer on the customer list's template, found through the same program folder that
// printReport() passes on. The built-in layout goes along as the default, and fields lists what
// can be placed on the page.
void TPersonOprationForm::reportEdit() {
  const QString path = Customers::CustomerListTemplatePath(ProgramFolder::path());
  QStringList fields;
  // The fourteen grid columns in their order, plus Email, SexStr and Cmnt, which the grid does not
  // show. Each is offered in the template's notation, so Mobile becomes frxDBDataset1."Mobile".
  for (const char *f : {"PersonId", "PersonFullName", "PersonGroupName", "Mobile", "Phone", "RasmiOrNotStr",
                        "NationalCode", "SabtNo", "CodeEghtesadi", "ActiveStr", "OstanName", "CityName",
                        "CodePosti", "Address", "Email", "SexStr", "Cmnt"})
    fields << QStringLiteral("frxDBDataset1.\"%1\"").arg(QLatin1String(f));
  // These carry no dataset prefix because they are counters of the printout and not fields of a
  // customer.
  fields << QStringLiteral("Page#") << QStringLiteral("TotalPages#") << QStringLiteral("Line#");
  TLib::ShowDialog(new TReportDesignerForm(path, InvoicePrint::DefaultLayout(Customers::kCustomerListTemplate), fields),
                   false);
}

void TPersonOprationForm::returnToMenu() {
  TLib::ShowHomePage();
}
