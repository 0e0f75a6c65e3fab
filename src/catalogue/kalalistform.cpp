/*
 * Shows the catalogue as three linked grids and runs the commands on them. Data flows from one
 * grid to the next: groupClick() opens the goods of the current group and ends in kalaClick(),
 * which opens the options of the current goods. The new and edit commands hand keys and a mode to
 * a dialog through shared variables set before the dialog is built, then read its saved flag and
 * bring the grids up to date. The three delete commands share deleteRow().
 */
#include "catalogue/kalalistform.h"
#include "catalogue/lowstockform.h"

#include "catalogue/core/catalogue_store.h"
#include "catalogue/core/cataloguevalues.h"
#include "windowservices/editorparts.h"
#include "catalogue/kalaeditform.h"
#include "catalogue/kalagroupform.h"
#include "catalogue/kalaoptioneditform.h"
#include "controls/zvgrid.h"
#include "windowservices/dialogservices.h"
#include "windowservices/listkeys.h"
#include "windowservices/mainwindowhost.h"
#include "windowservices/messagedialog.h"
#include "windowservices/otherstations.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace EditorParts;

namespace {

// The object name has to be set here, because panel() builds the name of the caption label from
// it.
ZvGrid *makeGrid(QWidget *parent, const char *name, const QVector<ZvGridColumn> &columns) {
  auto *grid = new ZvGrid(parent);
  grid->setObjectName(QString::fromLatin1(name));
  grid->setColumns(columns);
  return grid;
}

// A captioned grid with its three command buttons under it.
QWidget *panel(QWidget *parent, const QString &caption, ZvGrid *grid,
               std::initializer_list<QAction *> actions) {
  auto *box = new QWidget(parent);
  auto *layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  auto *title = new QLabel(caption, box);
  title->setObjectName(grid->objectName() + QStringLiteral("Caption"));
  QFont font = title->font();
  font.setBold(true);
  title->setFont(font);
  title->setAlignment(Qt::AlignCenter);
  layout->addWidget(title);
  layout->addWidget(grid, 1);
  auto *buttons = new QHBoxLayout;
  buttons->setSpacing(2);
  // The buttons are made from the same actions that the grid keys use, so a click and a key press
  // take one path.
  for (QAction *action : actions)
    buttons->addWidget(commandButton(box, action));
  buttons->addStretch();
  layout->addLayout(buttons);
  return box;
}

// Gives none when no row is current or the key is NULL. The edit commands then do nothing, while
// the new commands pass 0 for no preset.
std::optional<qint64> currentKey(ZvGrid *grid, const QString &field) {
  if (grid->currentRow() < 0)
    return std::nullopt;
  const QVariant value = grid->currentValue(field);
  if (value.isNull())
    return std::nullopt;
  return value.toLongLong();
}

} // namespace

TKalaListForm::TKalaListForm(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("KalaListForm"));
  setWindowTitle(QStringLiteral("کالا و خدمات"));
  setLayoutDirection(Qt::RightToLeft);

  m_groups = makeGrid(this, "KalaGroupGrid",
                      {ZvGridColumn("KalaGroupId", QStringLiteral("کد گروه"), 55),
                       ZvGridColumn("KalaGroupName", QStringLiteral("نام گروه"), 160)});
  m_kalas = makeGrid(this, "KalaGrid",
                     {ZvGridColumn("KalaId", QStringLiteral("ش محصول"), 60),
                      ZvGridColumn("KalaName", QStringLiteral("نام محصول"), 180)});
  m_options =
      makeGrid(this, "KalaOptionGrid",
               {ZvGridColumn("KalaOptionId", QStringLiteral("ش جزئیات محصول"), 90),
                ZvGridColumn("KalaOptionName", QStringLiteral("نام جزئیات محصول"), 160),
                ZvGridColumn("KalaOrKhadamatStr", QStringLiteral("کالا/خدمات"), 65),
                ZvGridColumn("Number", QStringLiteral("موجودی"), 55),
                ZvGridColumn("Price", QStringLiteral("قیمت"), 100).withFormat(QStringLiteral("#,##0")),
                ZvGridColumn("VahedName", QStringLiteral("واحد"), 50),
                ZvGridColumn("TaxCode", QStringLiteral("کد مالیاتی"), 105).withDirection(Qt::LeftToRight),
                ZvGridColumn("BarCode", QStringLiteral("بارکد"), 105).withDirection(Qt::LeftToRight),
                ZvGridColumn("ActiveStr", QStringLiteral("وضعیت"), 55),
                ZvGridColumn("Details", QStringLiteral("جزئیات"), 130)});
  // The two texts are worked out from KalaOrKhadamat and Active. No column shows these fields, yet
  // the options statement has to deliver them.
  m_options->addCalcField(QStringLiteral("KalaOrKhadamatStr"), [](const ZvGridRecord &row) {
    return QVariant(Catalogue::KalaOrKhadamatStr(row.value(QStringLiteral("KalaOrKhadamat"))));
  });
  m_options->addCalcField(QStringLiteral("ActiveStr"), [](const ZvGridRecord &row) {
    return QVariant(Catalogue::ActiveStr(row.value(QStringLiteral("Active"))));
  });

  // Creates an action on this form and ties it to a slot without arguments; the checked state that
  // triggered() sends is dropped.
  auto command = [this](const char *name, const QString &caption, void (TKalaListForm::*slot)()) {
    QAction *action = addCommand(this, name, caption);
    connect(action, &QAction::triggered, this, slot);
    return action;
  };
  const QString newText = QStringLiteral("جدید");
  const QString editText = QStringLiteral("ویرایش");
  const QString deleteText = QStringLiteral("حذف");
  QAction *groupNew = command("aKalaGroupNew", newText, &TKalaListForm::newGroup);
  QAction *groupEdit = command("aKalaGroupEdit", editText, &TKalaListForm::editGroup);
  QAction *groupDelete = command("aKalaGroupDelete", deleteText, &TKalaListForm::deleteGroup);
  QAction *kalaNew = command("aKalaNew", newText, &TKalaListForm::newKala);
  QAction *kalaEdit = command("aKalaEdit", editText, &TKalaListForm::editKala);
  QAction *kalaDelete = command("aKalaDelete", deleteText, &TKalaListForm::deleteKala);
  QAction *optionNew = command("aKalaOptionNew", newText, &TKalaListForm::newOption);
  QAction *optionEdit = command("aKalaOptionEdit", editText, &TKalaListForm::editOption);
  QAction *optionDelete = command("aKalaOptionDelete", deleteText, &TKalaListForm::deleteOption);
  QAction *optionCard = command("aStockCard", QStringLiteral("کارت کالا"), &TKalaListForm::stockCard);
  QAction *back = command("aReturn", QStringLiteral("بازگشت"), &TKalaListForm::returnToMenu);

  auto *layout = new QVBoxLayout(this);
  auto *top = new QHBoxLayout;
  top->addWidget(headingLabel(this, QStringLiteral("لیست محصولات")));
  top->addSpacing(24);
  m_info = infoLabel(this);
  top->addWidget(m_info);
  top->addStretch();
  top->addWidget(commandButton(this, back));
  layout->addLayout(top);

  auto *grids = new QHBoxLayout;
  grids->setSpacing(2); // the three panels with their buttons fit a 1024 px screen
  // The stretch factors 5, 6 and 22 divide the width into 33 parts: of 990 px, about 150 go to the
  // groups, 180 to the goods and 660 to the options, as far as minimum widths allow.
  grids->addWidget(panel(this, QStringLiteral("گروه محصول"), m_groups, {groupNew, groupEdit, groupDelete}),
                   5);
  grids->addWidget(panel(this, QStringLiteral("نام محصول"), m_kalas, {kalaNew, kalaEdit, kalaDelete}), 6);
  grids->addWidget(
      panel(this, QStringLiteral("جزيیات محصول"), m_options, {optionNew, optionEdit, optionDelete, optionCard}), 22);
  layout->addLayout(grids, 1);

  // Only a click reloads the grid to the right; moving with the keys does not.
  connect(m_groups, &ZvGrid::cellClicked, this, &TKalaListForm::groupClick);
  connect(m_kalas, &ZvGrid::cellClicked, this, &TKalaListForm::kalaClick);
  new OtherStations(this, {QStringLiteral("KalaOption")}, [this] { followOtherStations(); });
  // Insert, Enter and Delete act on the grid that has (or last had) the focus.
  m_keys = new ListKeys(this);
  // The order inside each list matters: new, edit and delete answer to Insert, Enter and Delete.
  // The stock card has a button but is not among these keys.
  m_keys->addGrid(m_groups, {groupNew, groupEdit, groupDelete})
      .addGrid(m_kalas, {kalaNew, kalaEdit, kalaDelete})
      .addGrid(m_options, {optionNew, optionEdit, optionDelete});

  // Nobody has clicked yet, so groupClick() is called by hand after the groups are open; it fills
  // the other two grids for the current group.
  const Catalogue::Statement groups = Catalogue::GroupsStatement();
  m_groups->open(groups.sql, groups.params);
  groupClick();
}

void TKalaListForm::stockCard() {
  if (m_options->currentRow() < 0)
    return;
  // The key travels in a shared variable, so it is set before the card form is built.
  StockCardOptionId = m_options->currentValue(QStringLiteral("KalaOptionId")).toLongLong();
  TLib::ShowDialog(new TStockCardForm);
}

ZvGrid *TKalaListForm::currentGrid() const {
  return m_keys->currentGrid();
}

// Refreshes each grid by itself instead of going through groupClick(), which would open the goods
// and options anew for the current rows.
void TKalaListForm::refreshShown() {
  TLib::Refresh_PreservePosition(m_groups);
  TLib::Refresh_PreservePosition(m_kalas);
  TLib::Refresh_PreservePosition(m_options);
}

// Without a current group the goods grid is cleared. The closing kalaClick() then finds no goods
// and clears the options too, so no rows of a former group stay on the right.
void TKalaListForm::groupClick() {
  if (std::optional<qint64> group = currentKey(m_groups, QStringLiteral("KalaGroupId"))) {
    const Catalogue::Statement kalas = Catalogue::KalasOfGroupStatement(*group);
    m_kalas->open(kalas.sql, kalas.params);
  } else {
    m_kalas->clear();
  }
  kalaClick();
}

// Besides answering a click, this serves as the reload of the options after new goods, after the
// option editor and after a change from another station.
void TKalaListForm::kalaClick() {
  if (std::optional<qint64> kala = currentKey(m_kalas, QStringLiteral("KalaId"))) {
    const Catalogue::Statement options = Catalogue::OptionsOfKalaStatement(*kala);
    m_options->open(options.sql, options.params);
  } else {
    m_options->clear();
  }
}

void TKalaListForm::followOtherStations() {
  if (m_options->rowCount() == 0)
    return;
  // The key has to be read before kalaClick(), which replaces the rows. The same option is then
  // looked up by key, as its row number may have changed.
  const QVariant current = m_options->currentValue(QStringLiteral("KalaOptionId"));
  kalaClick();
  if (current.isValid())
    m_options->locate(QStringLiteral("KalaOptionId"), current);
}

// The editors clear their saved flag on opening, so false here means that the dialog closed
// without storing; the info label is then left alone.
void TKalaListForm::reportSaved(bool saved, bool isNew) {
  if (!saved)
    return;
  TLib::InformationLabel_2(
      m_info, isNew ? QStringLiteral("اطلاعات ذخیره شد.") : QStringLiteral("اطلاعات به‌روز رسانی شد."), 3000,
      TLib::SuccessColor());
}

void TKalaListForm::newGroup() {
  IsNewKalaGroup = true;
  TLib::ShowDialog(new TKalaGroupForm);
  // Refreshed even after a cancelled dialog, so the grid also picks up what changed in the store
  // meanwhile.
  TLib::Refresh_PreservePosition(m_groups);
  reportSaved(KalaGroupSaved, true);
}

void TKalaListForm::editGroup() {
  const std::optional<qint64> group = currentKey(m_groups, QStringLiteral("KalaGroupId"));
  if (!group)
    return;
  // Both variables have to be in place before the editor is built, because its constructor loads
  // the group by this key.
  IsNewKalaGroup = false;
  EditKalaGroupId = *group;
  TLib::ShowDialog(new TKalaGroupForm);
  TLib::Refresh_PreservePosition(m_groups);
  reportSaved(KalaGroupSaved, false);
}

void TKalaListForm::newKala() {
  IsNewKala = true;
  // The current group is only a suggestion, and the user may choose another in the editor; 0
  // preselects none.
  PresetKalaGroupId = currentKey(m_groups, QStringLiteral("KalaGroupId")).value_or(0);
  TLib::ShowDialog(new TKalaEditForm);
  reportSaved(KalaSaved, true);
  // The goods were saved in the group PresetKalaGroupId: show that group.
  TLib::Refresh_PreservePosition(m_groups);
  // PresetKalaGroupId may have changed in the dialog. With group 3 current and the goods saved in
  // group 7 it is now 7, so the grid moves to 7 and groupClick() opens the goods there. A group
  // that cannot be found leaves the goods grid on its former group, only refreshed.
  if (m_groups->locate(QStringLiteral("KalaGroupId"), PresetKalaGroupId))
    groupClick();
  else
    TLib::Refresh_PreservePosition(m_kalas);
  // ... and the new goods in it, with their options beside them.
  if (EditKalaId != 0 && m_kalas->locate(QStringLiteral("KalaId"), EditKalaId))
    kalaClick();
}

void TKalaListForm::editKala() {
  const std::optional<qint64> kala = currentKey(m_kalas, QStringLiteral("KalaId"));
  if (!kala)
    return;
  IsNewKala = false;
  EditKalaId = *kala;
  TLib::ShowDialog(new TKalaEditForm);
  reportSaved(KalaSaved, false);
  TLib::Refresh_PreservePosition(m_groups);
  // The goods grid still holds the group it was opened for, so goods moved to another group drop
  // out of it with this refresh.
  TLib::Refresh_PreservePosition(m_kalas);
}

void TKalaListForm::newOption() {
  PresetKalaId = currentKey(m_kalas, QStringLiteral("KalaId")).value_or(0);
  IsNewKalaOption = true;
  TLib::ShowDialog(new TKalaOptionEditForm);
  reportSaved(KalaOptionSaved, true);
  // Reloads the options of the current goods. The editor lets the user pick other goods, and an
  // option stored under those is not in this grid, so the lookup below may find nothing.
  kalaClick();
  if (KalaOptionSaved)
    m_options->locate(QStringLiteral("KalaOptionId"), EditKalaOptionId);
}

void TKalaListForm::editOption() {
  if (m_options->currentRow() < 0)
    return;
  // Taken from the option's own row, not from the goods grid: moving there with the keys does not
  // reload the options, so the current goods may not be the ones whose options are shown.
  PresetKalaId = m_options->currentValue(QStringLiteral("KalaId")).toLongLong();
  EditKalaOptionId = m_options->currentValue(QStringLiteral("KalaOptionId")).toLongLong();
  IsNewKalaOption = false;
  TLib::ShowDialog(new TKalaOptionEditForm);
  reportSaved(KalaOptionSaved, false);
  TLib::Refresh_PreservePosition(m_options);
}

// The common path of the delete commands: a current row, a confirmation, the removal, then a
// message and a refresh. The caller supplies only the removal, which reports failure by throwing;
// the grid is then not refreshed.
void TKalaListForm::deleteRow(ZvGrid *grid, const std::function<void()> &remove) {
  if (grid->currentRow() < 0)
    return;
  if (!TLib::Message(QStringLiteral("آیا از حذف مطمئن هستید؟"), ZvMsgType::Warning, ZvMsgButton::YesNo))
    return;
  try {
    remove();
  } catch (...) {
    // Whatever the reason (mostly rows that still refer to this one), nothing changed.
    TLib::InformationLabel_2(m_info, QStringLiteral("امکان حذف وجود ندارد."), 3000, TLib::FailureColor());
    return;
  }
  TLib::InformationLabel_2(m_info, QStringLiteral("یک ردیف حذف شد."), 1000, TLib::SuccessColor());
  TLib::Refresh_PreservePosition(grid);
}

void TKalaListForm::deleteGroup() {
  // The key is read inside the lambda, so it runs only after deleteRow() has made sure that a row
  // is current.
  deleteRow(m_groups, [this] {
    Catalogue::DeleteGroup(m_groups->currentValue(QStringLiteral("KalaGroupId")).toLongLong());
  });
}

void TKalaListForm::deleteKala() {
  deleteRow(m_kalas,
            [this] { Catalogue::DeleteKala(m_kalas->currentValue(QStringLiteral("KalaId")).toLongLong()); });
}

void TKalaListForm::deleteOption() {
  // KalaOptionId comes from the current row once the user has confirmed.
  deleteRow(m_options, [this] {
    Catalogue::DeleteOption(m_options->currentValue(QStringLiteral("KalaOptionId")).toLongLong());
  });
}

void TKalaListForm::returnToMenu() {
  TLib::ShowHomePage();
}
