#include "customers/persondocform.h"

#include "common/errorlog.h"
#include "common/records.h"
#include "money/chequefate.h"
#include "money/core/balances.h"
#include "report/tablereportcommands.h"
#include "common/zverror.h"
#include "controls/checkedcontrols.h"
#include "controls/fieldchecks.h"
#include "controls/zvgrid.h"
#include "customers/core/customervalues.h"
#include "customers/personcombos.h"
#include "customers/personsearchform.h"
#include "invoices/core/invoice_store.h"
#include "invoices/core/invoicevalues.h"
#include "invoices/factorouteditform.h"
#include "windowservices/dialogservices.h"
#include "windowservices/editorparts.h"
#include "windowservices/mainwindowhost.h"
#include "windowservices/messagedialog.h"
#include "windowservices/windowopeners.h"

#include <QAction>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace EditorParts;

namespace {

ZvEdit *textEdit(QWidget *parent, const char *name, int maxLength, bool leftToRight = false) {
  auto *edit = new ZvEdit(parent);
  edit->setObjectName(QString::fromLatin1(name));
  edit->setMaxLength(maxLength);
  if (leftToRight) // codes and numbers read left to right
    edit->setLayoutDirection(Qt::LeftToRight);
  return edit;
}

ZvCombo *combo(QWidget *parent, const char *name, std::initializer_list<std::pair<QString, QString>> items = {}) {
  auto *box = new ZvCombo(parent);
  box->setObjectName(QString::fromLatin1(name));
  for (const auto &[text, value] : items)
    box->addValueItem(text, value);
  box->setCurrentIndex(-1);
  return box;
}

} // namespace

TPersonDocForm::TPersonDocForm(QWidget *parent) : QWidget(parent) {
  const QString caption = QStringLiteral("پرونده مشتری");
  setObjectName(QStringLiteral("PersonDocForm"));
  setWindowTitle(caption);
  setLayoutDirection(Qt::RightToLeft);

  auto command = [this](const char *name, const QString &text, void (TPersonDocForm::*slot)()) {
    QAction *action = addCommand(this, name, text);
    connect(action, &QAction::triggered, this, [this, slot] { (this->*slot)(); });
    return action;
  };
  QAction *searchCommand = command("aSearch", QStringLiteral("?"), &TPersonDocForm::search);
  m_save = addCommand(this, "aSave", QStringLiteral("ویرایش"), [this] { save(); });
  m_toggle = command("aStateChange", QStringLiteral("تغییر وضعیت (Ctrl+Del)"), &TPersonDocForm::toggleState);
  m_view = command("aFactorPreview", QStringLiteral("مشاهده فاکتور"), &TPersonDocForm::viewInvoice);
  m_new = command("aFactorNew", QStringLiteral("فاکتور جدید"), &TPersonDocForm::newInvoice);
  m_edit = command("aFactorEdit", QStringLiteral("ویرایش فاکتور"), &TPersonDocForm::editInvoice);
  m_delete = command("aFactorDelete", QStringLiteral("حذف فاکتور"), &TPersonDocForm::deleteInvoice);
  QAction *back = command("aReturn", QStringLiteral("بازگشت"), &TPersonDocForm::back);

  // Header: number, search, name, what the customer owes; painted by state.
  m_header = new QFrame(this);
  m_header->setObjectName(QStringLiteral("HeaderPanel"));
  m_header->setAutoFillBackground(true);
  m_header->setFrameShape(QFrame::StyledPanel);
  m_number = textEdit(m_header, "DocPersonIdEdit", 9, true);
  m_number->setDataBound(false);
  m_number->setFixedWidth(90);
  connect(m_number, &QLineEdit::textChanged, this, &TPersonDocForm::numberTyped);
  auto *numberCaption = new QLabel(QStringLiteral("ش مشتری :"), m_header);
  numberCaption->setBuddy(m_number);
  QPushButton *searchButton = commandButton(m_header, searchCommand);
  searchButton->setFixedWidth(32);
  m_name = new QLabel(m_header);
  m_name->setObjectName(QStringLiteral("PersonNameLabel"));
  QFont big = m_name->font();
  big.setPointSizeF(big.pointSizeF() * 1.3);
  big.setBold(true);
  m_name->setFont(big);
  m_unpaid = new QLabel(m_header);
  m_unpaid->setObjectName(QStringLiteral("UnpaidLabel"));
  m_info = infoLabel(m_header);
  auto *top = new QHBoxLayout(m_header);
  top->addWidget(numberCaption);
  top->addWidget(m_number);
  top->addWidget(searchButton);
  top->addSpacing(16);
  top->addWidget(m_name, 1);
  top->addWidget(m_info);
  top->addSpacing(16);
  top->addWidget(m_unpaid);

  m_pages = new QTabWidget(this);
  m_pages->setObjectName(QStringLiteral("PageControl"));
  auto *details = new QWidget(m_pages);
  details->setObjectName(QStringLiteral("DetailsPage"));
  auto *invoices = new QWidget(m_pages);
  invoices->setObjectName(QStringLiteral("FactorsPage"));
  buildDetailsPage(details);
  buildInvoicesPage(invoices);
  m_pages->addTab(details, QStringLiteral("F1 اطلاعات مشتری"));
  m_pages->addTab(invoices, QStringLiteral("F2 فاکتور‌ها"));
  auto *statement = new QWidget(m_pages);
  statement->setObjectName(QStringLiteral("StatementPage"));
  buildStatementPage(statement);
  m_pages->addTab(statement, QStringLiteral("F3 صورت حساب"));
  connect(m_pages, &QTabWidget::currentChanged, this, &TPersonDocForm::pageChosen);

  auto *footer = new QHBoxLayout;
  footer->addWidget(commandButton(this, m_toggle));
  footer->addStretch();
  footer->addWidget(commandButton(this, back));

  auto *layout = new QVBoxLayout(this);
  layout->addWidget(m_header);
  layout->addWidget(m_pages, 1);
  layout->addLayout(footer);

  // The number box walks through the customers; F1, F2, Ctrl+Del and Esc work anywhere.
  new KeyPreview(this, [this, back](QKeyEvent *event, QWidget *receiver) {
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (mods == Qt::ControlModifier && event->key() == Qt::Key_Delete) {
      if (m_toggle->isEnabled())
        m_toggle->trigger();
      return true;
    }
    if (mods != Qt::NoModifier)
      return false;
    switch (event->key()) {
    case Qt::Key_F1:
      if (m_pages->isEnabled())
        m_pages->setCurrentIndex(0);
      return true;
    case Qt::Key_F2:
      if (m_pages->isEnabled())
        m_pages->setCurrentIndex(1);
      return true;
    case Qt::Key_F3:
      if (m_pages->isEnabled())
        m_pages->setCurrentIndex(2);
      return true;
    case Qt::Key_Escape:
      back->trigger();
      return true;
    default:
      break;
    }
    if (receiver != m_number)
      return false;
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Down:
      step(-1);
      return true;
    case Qt::Key_Right:
    case Qt::Key_Up:
      step(1);
      return true;
    case Qt::Key_End:
      showSmallest();
      return true;
    case Qt::Key_Home:
      showLargest();
      return true;
    default:
      return false;
    }
  });
  TLib::InstallLetterNormalizer(this);
  // Its size when shown as a dialog (docked, the page decides).
  resize(1100, 640);

  fillCombo(m_ostan, Customers::Provinces());
  showNumber(DocPersonId > 0 ? DocPersonId : 1);
  if (DocPersonId <= 0)
    DocPersonId = 1;
  load();
  m_number->setFocus();
}

void TPersonDocForm::buildDetailsPage(QWidget *page) {
  using namespace Customers;
  m_fullName = textEdit(page, "PersonFullNameEdit", Width::PersonFullName);
  m_kind = combo(page, "PersonGroupCombo",
                 {{QStringLiteral("حقیقی"), QString::number(NaturalPerson)},
                  {QStringLiteral("حقوقی"), QString::number(LegalEntity)}});
  m_nationalCode = textEdit(page, "NationalCodeEdit", Width::NationalCode, true);
  m_sabtNo = textEdit(page, "SabtNoEdit", Width::SabtNo, true);
  m_codeEghtesadi = textEdit(page, "CodeEghtesadiEdit", Width::CodeEghtesadi, true);
  m_mobile = textEdit(page, "MobileEdit", Width::Mobile, true);
  m_phone = textEdit(page, "PhoneEdit", Width::Phone, true);
  m_sex = combo(page, "SexCombo", {{QStringLiteral("مذکر"), PersonCombos::True}, {QStringLiteral("موئث"), PersonCombos::False}});
  m_address = textEdit(page, "AddressEdit", Width::Address);
  m_ostan = combo(page, "OstanCombo");
  m_city = combo(page, "CityCombo");
  m_codePosti = textEdit(page, "CodePostiEdit", Width::CodePosti, true);
  m_email = textEdit(page, "EmailEdit", Width::Email, true);
  m_rasmi = combo(page, "RasmiOrNotCombo",
                  {{QStringLiteral("رسمی"), PersonCombos::True}, {QStringLiteral("غیر رسمی"), PersonCombos::False}});
  m_cmnt = new ZvMemo(page);
  m_cmnt->setObjectName(QStringLiteral("CmntMemo"));
  m_cmnt->setFixedHeight(60);
  m_nationalCodeLabel = new QLabel(page);
  m_nationalCodeLabel->setObjectName(QStringLiteral("NationalCodeLabel"));

  auto *who = new QFormLayout;
  who->addRow(QStringLiteral("نام کامل :"), m_fullName);
  who->addRow(QStringLiteral("نوع :"), m_kind);
  who->addRow(m_nationalCodeLabel, m_nationalCode);
  who->addRow(QStringLiteral("شماره ثبت :"), m_sabtNo);
  who->addRow(QStringLiteral("کد اقتصادی :"), m_codeEghtesadi);
  who->addRow(QStringLiteral("تلفن همراه :"), m_mobile);
  who->addRow(QStringLiteral("تلفن ثابت :"), m_phone);
  who->addRow(QStringLiteral("جنسیت :"), m_sex);
  auto *where = new QFormLayout;
  where->addRow(QStringLiteral("آدرس :"), m_address);
  where->addRow(QStringLiteral("استان :"), m_ostan);
  where->addRow(QStringLiteral("شهر :"), m_city);
  where->addRow(QStringLiteral("کد پستی :"), m_codePosti);
  where->addRow(QStringLiteral("ایمیل :"), m_email);
  where->addRow(QStringLiteral("نوع فاکتور :"), m_rasmi);
  where->addRow(QStringLiteral("توضیحات :"), m_cmnt);
  auto *columns = new QHBoxLayout;
  columns->addLayout(who, 1);
  columns->addSpacing(18);
  columns->addLayout(where, 1);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(commandButton(page, m_save));
  auto *layout = new QVBoxLayout(page);
  layout->addLayout(columns);
  layout->addLayout(buttons);
  layout->addStretch();

  const QList<QWidget *> order{m_fullName, m_kind,  m_nationalCode, m_sabtNo, m_codeEghtesadi,
                               m_mobile,   m_phone, m_sex,          m_address, m_ostan,
                               m_city,     m_codePosti, m_email,    m_rasmi,  m_cmnt};
  for (int i = 1; i < order.size(); ++i)
    setTabOrder(order[i - 1], order[i]);

  // The checks of save, in their order; nothing is checked on leaving a field.
  auto edit = [this](ZvEdit *field, ZvEditType type, bool required, bool legalOnly = false) {
    m_checks.push_back([this, field, type, required, legalOnly] {
      if (!legalOnly || !isNaturalPerson())
        m_errorCounter = TLib::CheckEdit(field, type, required, m_errorCounter);
    });
  };
  auto choice = [this](ZvCombo *field, bool required) {
    m_checks.push_back([this, field, required] { m_errorCounter = TLib::CheckCombo(field, required, m_errorCounter); });
  };
  edit(m_fullName, ZvEditType::AllText, true);
  choice(m_kind, true);
  edit(m_nationalCode, ZvEditType::Number, false);
  edit(m_sabtNo, ZvEditType::Number, false, true);
  edit(m_codeEghtesadi, ZvEditType::Number, false, true);
  edit(m_mobile, ZvEditType::Mobile, false);
  edit(m_phone, ZvEditType::Tel, false);
  choice(m_sex, false);
  edit(m_address, ZvEditType::AllText, false);
  choice(m_ostan, false);
  choice(m_city, false);
  edit(m_codePosti, ZvEditType::Number, false);
  edit(m_email, ZvEditType::AllText, false);
  choice(m_rasmi, false);
  m_checks.push_back([this] { m_errorCounter = TLib::CheckMemo(m_cmnt, ZvEditType::AllText, false, m_errorCounter); });

  for (ZvEdit *e : {m_fullName, m_nationalCode, m_sabtNo, m_codeEghtesadi, m_mobile, m_phone, m_address,
                    m_codePosti, m_email})
    connect(e, &QLineEdit::textChanged, this, &TPersonDocForm::markDirty);
  for (ZvCombo *c : {m_kind, m_sex, m_ostan, m_city, m_rasmi})
    connect(c, &QComboBox::currentIndexChanged, this, &TPersonDocForm::markDirty);
  connect(m_cmnt, &QPlainTextEdit::textChanged, this, &TPersonDocForm::markDirty);
  connect(m_kind, &QComboBox::currentIndexChanged, this, [this] {
    if (!m_loading)
      applyKind();
  });
  connect(m_ostan, &QComboBox::currentIndexChanged, this, [this] {
    if (!m_loading)
      fillCities();
  });
  connect(m_cmnt, &QPlainTextEdit::textChanged, this, [this] {
    const QString text = m_cmnt->toPlainText();
    if (text.size() > Customers::Width::Cmnt) {
      m_cmnt->setPlainText(text.left(Customers::Width::Cmnt));
      m_cmnt->moveCursor(QTextCursor::End);
    }
  });
}

void TPersonDocForm::buildStatementPage(QWidget *page) {
  m_statement = new ZvGrid(page);
  m_statement->setObjectName(QStringLiteral("StatementGrid"));
  const QString money = QStringLiteral("#,##0");
  m_statement->setColumns(
      {ZvGridColumn("Date", QStringLiteral("تاریخ"), 90).notSortable().withDirection(Qt::LeftToRight),
       ZvGridColumn("Text", QStringLiteral("شرح"), 280).notSortable(),
       ZvGridColumn("Debit", QStringLiteral("بدهکار"), 120).notSortable().withFormat(money).withFooter(ZvFooterKind::Sum),
       ZvGridColumn("Credit", QStringLiteral("بستانکار"), 120).notSortable().withFormat(money).withFooter(ZvFooterKind::Sum),
       ZvGridColumn("Balance", QStringLiteral("مانده"), 130).notSortable().withFormat(money)});
  QAction *print = addCommand(this, "aStatementPrint", QStringLiteral("چاپ صورت حساب"), [this] {
    TableReportCommands::Print(statementTable(), Report::Paper::A4, this);
  });
  QAction *pdf = addCommand(this, "aStatementPdf", QStringLiteral("ذخیره PDF"), [this] {
    TableReportCommands::SavePdf(statementTable(), Report::Paper::A4, this, QStringLiteral("صورت حساب"));
  });
  QAction *excel = addCommand(this, "aStatementExport", QStringLiteral("انتقال به اکسل"),
                              [this] { TableReportCommands::ExportRows(m_statement, this); });
  connect(print, &QAction::enabledChanged, pdf, &QAction::setEnabled); // a PDF is a print
  auto *layout = new QVBoxLayout(page);
  layout->addWidget(m_statement, 1);
  auto *commands = new QHBoxLayout;
  for (QAction *a : {print, pdf, excel})
    commands->addWidget(commandButton(page, a));
  commands->addStretch();
  layout->addLayout(commands);
}

Report::TableReport TPersonDocForm::statementTable() const {
  return Money::StatementTable(m_person ? m_person->record.PersonFullName : QString(), m_statementRows);
}

void TPersonDocForm::showStatement(bool shown) {
  m_statementRows = shown ? Money::PersonStatement(DocPersonId) : QVector<Money::StatementRow>();
  QVector<QVariantList> rows;
  rows.reserve(m_statementRows.size());
  for (const Money::StatementRow &r : m_statementRows)
    rows.append({r.date, r.text, r.debit ? QVariant(r.debit) : QVariant(), r.credit ? QVariant(r.credit) : QVariant(),
                 r.balance, r.FactorId});
  m_statement->setRows({QStringLiteral("Date"), QStringLiteral("Text"), QStringLiteral("Debit"), QStringLiteral("Credit"),
                        QStringLiteral("Balance"), QStringLiteral("FactorId")},
                       rows);
}

void TPersonDocForm::buildInvoicesPage(QWidget *page) {
  m_invoices = new ZvGrid(page);
  m_invoices->setObjectName(QStringLiteral("FactorGrid"));
  const QString money = QStringLiteral("#,##0");
  m_invoices->setColumns(
      {ZvGridColumn("FactorNo", QStringLiteral("ش فاکتور"), 80).withFooter(ZvFooterKind::Count),
       ZvGridColumn("FactorDate", QStringLiteral("تاریخ"), 90).withDirection(Qt::LeftToRight),
       ZvGridColumn("PersonFullName", QStringLiteral("مشتری"), 200),
       ZvGridColumn("TotalPrice", QStringLiteral("مبلغ کل"), 120).withFormat(money).withFooter(ZvFooterKind::Sum),
       ZvGridColumn("SumTakhfif", QStringLiteral("جمع تخفیف"), 110).withFormat(money).withFooter(ZvFooterKind::Sum),
       ZvGridColumn("FactorTypeName", QStringLiteral("نوع فاکتور"), 90),
       ZvGridColumn("FactorPrintTypeName", QStringLiteral("رسمی/غیر رسمی"), 100),
       ZvGridColumn("NaghdPayStr", QStringLiteral("نحوه پرداخت"), 90),
       ZvGridColumn("PayStr", QStringLiteral("وضعیت پرداخت"), 100)});
  m_invoices->setDetailPanel(true);
  m_invoices->setDetailPanelHeights(DetailRestingHeight, DetailLineHeight);
  ZvGrid *lines = m_invoices->detailGrid();
  lines->setObjectName(QStringLiteral("FactorDetailsGrid"));
  lines->setColumns(
      {ZvGridColumn("Row", QStringLiteral("ردیف"), 45).withFooter(ZvFooterKind::Count),
       ZvGridColumn("KalaOptionCode", QStringLiteral("کد کالا/خدمات"), 100).withDirection(Qt::LeftToRight),
       ZvGridColumn("KalaOptionName", QStringLiteral("نام کالا/خدمات"), 170),
       ZvGridColumn("Details", QStringLiteral("شرح کالا"), 150),
       ZvGridColumn("Number", QStringLiteral("تعداد"), 60).withFooter(ZvFooterKind::Sum),
       ZvGridColumn("Price", QStringLiteral("قیمت"), 100).withFormat(money).withFooter(ZvFooterKind::Sum),
       ZvGridColumn("Takhfif", QStringLiteral("تخفیف"), 90).withFormat(money).withFooter(ZvFooterKind::Sum),
       ZvGridColumn("Tax", QStringLiteral("مالیات"), 90).withFormat(money).withFooter(ZvFooterKind::Sum),
       ZvGridColumn("TotalPrice", QStringLiteral("مجموع قیمت"), 110).withFormat(money).withFooter(ZvFooterKind::Sum)});
  m_invoices->setDetailLoader([this](ZvGrid *detail, int row) {
    const Customers::Statement lines = Customers::FileLinesStatement(m_invoices->value(row, QStringLiteral("FactorId")).toLongLong());
    detail->open(lines.sql, lines.params);
  });
  connect(m_invoices, &ZvGrid::rowDoubleClicked, this, [this] { viewInvoice(); });

  auto *buttons = new QHBoxLayout;
  for (QAction *action : {m_view, m_new, m_edit, m_delete})
    buttons->addWidget(commandButton(page, action));
  buttons->addStretch();
  auto *layout = new QVBoxLayout(page);
  layout->addWidget(m_invoices, 1);
  layout->addLayout(buttons);
}

QColor TPersonDocForm::headerColour() const {
  return m_header->palette().color(QPalette::Window);
}

void TPersonDocForm::paintHeader(const QColor &colour) {
  QPalette palette = m_header->palette();
  palette.setColor(QPalette::Window, colour);
  m_header->setPalette(palette);
}

void TPersonDocForm::showNumber(qint64 id) {
  m_settingNumber = true;
  m_number->setText(QString::number(id));
  m_settingNumber = false;
}

void TPersonDocForm::numberTyped(const QString &text) {
  if (m_settingNumber)
    return;
  // Digits only, as a Persian keyboard types them too.
  QString digits;
  for (QChar c : TLib::LatinDigits(text))
    if (c.isDigit() && c.unicode() < 128)
      digits += c;
  if (digits != text) {
    m_settingNumber = true;
    m_number->setText(digits);
    m_settingNumber = false;
  }
  if (!confirmDiscard()) {
    showNumber(DocPersonId);
    return;
  }
  DocPersonId = digits.toLongLong();
  load();
}

bool TPersonDocForm::confirmDiscard() {
  if (!m_dirty)
    return true;
  if (!TLib::Message(QStringLiteral("تغییرات ذخیره نشده از بین می‌رود. ادامه می‌دهید؟"), ZvMsgType::Confirmation,
                     ZvMsgButton::YesNo))
    return false;
  m_dirty = false;
  return true;
}

void TPersonDocForm::markDirty() {
  if (!m_loading && m_person)
    m_dirty = true;
}

void TPersonDocForm::pageChosen(int index) {
  if (m_shownPage == 0 && index != 0 && !confirmDiscard()) {
    QSignalBlocker block(m_pages);
    m_pages->setCurrentIndex(0);
    return;
  }
  m_shownPage = index;
  load();
}

void TPersonDocForm::step(int delta) {
  if (!confirmDiscard())
    return;
  const qint64 largest = Customers::LargestPersonId();
  qint64 next = DocPersonId + delta;
  next = qBound<qint64>(1, next, qMax<qint64>(1, largest));
  DocPersonId = next;
  load();
  showNumber(DocPersonId);
}

void TPersonDocForm::showSmallest() {
  if (!confirmDiscard())
    return;
  DocPersonId = qMax<qint64>(1, Customers::SmallestPersonId());
  load();
  showNumber(DocPersonId);
}

void TPersonDocForm::showLargest() {
  if (!confirmDiscard())
    return;
  DocPersonId = qMax<qint64>(1, Customers::LargestPersonId());
  load();
  showNumber(DocPersonId);
}

void TPersonDocForm::search() {
  if (!confirmDiscard())
    return;
  PersonSearchHideNew = true;
  SelectedPersonId = 0;
  TLib::ShowDialog(new TPersonSearchForm);
  if (SelectedPersonId != 0)
    m_number->setText(QString::number(SelectedPersonId)); // loads it
}

void TPersonDocForm::load() {
  // A failing read leaves the window as it was.
  try {
    if (DocPersonId <= 0) {
      DocPersonId = 1;
      showNumber(1);
    }
    const qint64 largest = Customers::LargestPersonId();
    if (largest == 0) {
      m_person.reset();
      m_pages->setEnabled(false);
      m_toggle->setEnabled(false);
      m_save->setEnabled(false);
      m_new->setEnabled(false);
      m_name->clear();
      m_unpaid->clear();
      paintHeader(missingColour());
      clearDetails();
      m_invoices->clear();
      return;
    }
    m_pages->setEnabled(true);
    if (DocPersonId > largest) {
      DocPersonId = largest;
      showNumber(largest);
    }
    m_person = Customers::LoadPersonFile(DocPersonId);
    const bool shown = m_person.has_value();
    m_save->setEnabled(shown);
    m_toggle->setEnabled(shown);
    m_new->setEnabled(shown);
    if (shown) {
      m_name->setText(m_person->record.PersonFullName);
      paintHeader(m_person->Active ? activeColour() : inactiveColour());
      QString owed = QStringLiteral("مانده پرداخت نشده : ") +
                     ZvGrid::formatNumber(Customers::UnpaidTotal(DocPersonId)) + QStringLiteral(" ریال");
      // A supplier: what the shop still owes for purchases, beside it.
      const qint64 toSupplier = Money::PersonBalance(DocPersonId).purchasesOwed();
      if (toSupplier != 0)
        owed += QStringLiteral(" — بدهی بابت خرید : ") + ZvGrid::formatNumber(toSupplier) + QStringLiteral(" ریال");
      m_unpaid->setText(owed);
    } else {
      m_name->clear();
      m_unpaid->clear();
      paintHeader(missingColour());
    }
    if (m_pages->currentIndex() == 0) {
      if (shown)
        fillDetails();
      else
        clearDetails();
    } else if (m_pages->currentIndex() == 2) {
      showStatement(shown);
    } else if (shown) {
      const Customers::Statement invoices = Customers::FileInvoicesStatement(DocPersonId);
      m_invoices->open(invoices.sql, invoices.params);
    } else {
      m_invoices->clear();
    }
    for (QAction *a : {m_view, m_edit, m_delete})
      a->setEnabled(shown);
    m_dirty = false;
  } catch (...) {
  }
}

void TPersonDocForm::clearDetails() {
  m_loading = true;
  for (ZvEdit *e : {m_fullName, m_nationalCode, m_sabtNo, m_codeEghtesadi, m_mobile, m_phone, m_address,
                    m_codePosti, m_email})
    e->clear();
  for (ZvCombo *c : {m_kind, m_sex, m_ostan, m_city, m_rasmi})
    c->setCurrentIndex(-1);
  m_cmnt->clear();
  m_nationalCodeLabel->setText(QStringLiteral("کد ملی :"));
  m_loading = false;
  m_dirty = false;
}

void TPersonDocForm::fillDetails() {
  const Customers::PersonRecord &r = m_person->record;
  m_loading = true;
  m_fullName->setText(r.PersonFullName);
  m_nationalCode->setText(r.NationalCode);
  m_sabtNo->setText(r.SabtNo);
  m_codeEghtesadi->setText(r.CodeEghtesadi);
  m_mobile->setText(r.Mobile);
  m_phone->setText(r.Phone);
  m_address->setText(r.Address);
  m_codePosti->setText(r.CodePosti);
  m_email->setText(r.Email);
  m_cmnt->setPlainText(r.Cmnt);
  selectValue(m_kind, r.PersonGroupId);
  if (m_kind->value().isEmpty())
    m_kind->setCurrentIndex(-1);
  PersonCombos::selectBool(m_rasmi, r.RasmiOrNot);
  PersonCombos::selectBool(m_sex, r.Sex);
  applyKind();
  std::optional<qint64> ostan;
  if (r.CityId)
    ostan = Customers::ProvinceOfCity(*r.CityId);
  if (ostan) {
    selectValue(m_ostan, *ostan);
    fillCities();
    selectValue(m_city, *r.CityId);
  } else {
    m_ostan->setCurrentIndex(-1);
    fillCombo(m_city, {});
  }
  for (ZvEdit *e : {m_fullName, m_nationalCode, m_sabtNo, m_codeEghtesadi, m_mobile, m_phone, m_address,
                    m_codePosti, m_email})
    e->setFrameColor(QColor());
  for (ZvCombo *c : {m_kind, m_sex, m_ostan, m_city, m_rasmi})
    c->setFrameColor(QColor());
  m_cmnt->setFrameColor(QColor());
  m_loading = false;
  m_dirty = false;
}

bool TPersonDocForm::isNaturalPerson() const {
  return m_kind->value() == QString::number(Customers::NaturalPerson);
}

void TPersonDocForm::applyKind() {
  const bool natural = isNaturalPerson();
  m_nationalCodeLabel->setText(natural ? QStringLiteral("کد ملی :") : QStringLiteral("شناسه ملی :"));
  m_sabtNo->setEnabled(!natural);
  m_codeEghtesadi->setEnabled(!natural);
  m_sex->setEnabled(natural);
  if (natural) {
    m_sabtNo->clear();
    m_codeEghtesadi->clear();
  } else {
    m_sex->setCurrentIndex(-1);
  }
}

void TPersonDocForm::fillCities() {
  if (std::optional<qint64> ostan = PersonCombos::chosenId(m_ostan))
    fillCombo(m_city, Customers::CitiesOf(*ostan));
  else
    fillCombo(m_city, {});
}

bool TPersonDocForm::save() {
  if (!m_person)
    return false;
  m_errorCounter = 0;
  for (ZvEdit *e : {m_fullName, m_nationalCode, m_sabtNo, m_codeEghtesadi, m_mobile, m_phone, m_address,
                    m_codePosti, m_email})
    e->setFrameColor(TLib::ValidFrameColor());
  for (ZvCombo *c : {m_kind, m_sex, m_ostan, m_city, m_rasmi})
    c->setFrameColor(TLib::ValidFrameColor());
  m_cmnt->setFrameColor(TLib::ValidFrameColor());
  for (const auto &check : m_checks)
    check();
  if (m_errorCounter != 0) {
    TLib::InformationLabel(m_info, QStringLiteral("اطلاعات ورودي اشكال دارد!"), TLib::FailureColor(), true);
    return false;
  }
  Customers::PersonChanges changes;
  Customers::PersonRecord &p = changes.texts;
  p.PersonFullName = m_fullName->text();
  p.Address = m_address->text();
  p.CodePosti = m_codePosti->text();
  p.Mobile = m_mobile->text();
  p.Phone = m_phone->text();
  p.Email = m_email->text();
  p.NationalCode = m_nationalCode->text();
  p.SabtNo = m_sabtNo->text();
  p.CodeEghtesadi = m_codeEghtesadi->text();
  p.Cmnt = m_cmnt->toPlainText();
  changes.PersonGroupId = PersonCombos::chosenId(m_kind);
  changes.CityId = PersonCombos::chosenId(m_city);
  changes.Sex = PersonCombos::chosenBool(m_sex);
  changes.RasmiOrNot = PersonCombos::chosenBool(m_rasmi);

  Customers::UpdateOutcome outcome = Customers::UpdateOutcome::Missing;
  if (!storeOrRecord([&] { outcome = Customers::UpdatePerson(m_person->PersonId, changes); })) {
    fillDetails(); // the stored row, as before the save
    return false;
  }
  if (outcome == Customers::UpdateOutcome::DuplicateNationalCode) {
    m_nationalCode->setFrameColor(TLib::InvalidFrameColor());
    TLib::InformationLabel(m_info, QStringLiteral("کد ملی تکراری است!"), TLib::FailureColor(), true);
    return false;
  }
  if (outcome == Customers::UpdateOutcome::Missing) {
    load();
    return false;
  }
  m_dirty = false;
  TLib::InformationLabel(m_info, QStringLiteral("اطلاعات با موفقیت ثبت شد."), TLib::SuccessColor(), true);
  // The name in the header, the kind's fields as stored.
  load();
  return true;
}

void TPersonDocForm::toggleState() {
  if (!m_person || !confirmDiscard())
    return;
  try {
    Customers::ToggleActive(m_person->PersonId);
  } catch (const ZvError &error) {
    TLib::ErrorRecorder_2(error);
  }
  load();
}

void TPersonDocForm::runAfter(const std::function<void()> &command) {
  command();
  load();
}

void TPersonDocForm::viewInvoice() {
  if (m_pages->currentIndex() != 1 || m_invoices->currentRow() < 0)
    return;
  const qint64 factorId = m_invoices->currentValue(QStringLiteral("FactorId")).toLongLong();
  PreviewFactorId = factorId;
  runAfter([factorId] { TLib::OpenCrossWindow(TLib::CrossWindow::FactorPreview, int(factorId)); });
}

void TPersonDocForm::newInvoice() {
  if (!m_person)
    return;
  const qint64 personId = m_person->PersonId;
  runAfter([personId] { TLib::OpenCrossWindow(TLib::CrossWindow::FactorNew, int(personId)); });
}

void TPersonDocForm::editInvoice() {
  if (m_pages->currentIndex() != 1 || m_invoices->currentRow() < 0)
    return;
  IsNewFactor = false;
  OpenPreviewAfterSave = true;
  EditFactorId = m_invoices->currentValue(QStringLiteral("FactorId")).toLongLong();
  LastSavedFactorId = 0;
  runAfter([] { TLib::ShowDialog(new TFactorOutEditForm); });
  // The saved invoice is shown as after any edit.
  if (OpenPreviewAfterSave && LastSavedFactorId != 0) {
    PreviewFactorId = LastSavedFactorId;
    TLib::OpenCrossWindow(TLib::CrossWindow::FactorPreview, int(LastSavedFactorId));
    load();
  }
}

void TPersonDocForm::deleteInvoice() {
  if (m_pages->currentIndex() != 1 || m_invoices->currentRow() < 0)
    return;
  const qint64 factorId = m_invoices->currentValue(QStringLiteral("FactorId")).toLongLong();
  if (!TLib::Message(QStringLiteral("آيا از حذف این ردیف مطمئن هستيد ؟"), ZvMsgType::Warning, ZvMsgButton::YesNo))
    return;
  const Money::ChequeFate fate = MoneyWindows::AskChequeFate(factorId);
  bool deleted = false;
  try {
    // Lines, payments and stock go back with the invoice, all or nothing.
    deleted = Invoices::DeleteInvoice(factorId, fate);
  } catch (...) {
    deleted = false;
  }
  if (deleted)
    TLib::Message(QStringLiteral("ردیف مورد نظر حذف شد"), ZvMsgType::Information, ZvMsgButton::Ok);
  else
    TLib::Message(QStringLiteral("امکان حذف ردیف مورد نظر وجود ندارد."), ZvMsgType::Warning, ZvMsgButton::Ok);
  load();
}

void TPersonDocForm::back() {
  if (!confirmDiscard())
    return;
  if (DockedWindow == this)
    TLib::ShowHomePage();
  else
    close();
}
