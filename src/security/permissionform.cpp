#include "security/permissionform.h"

#include "common/zverror.h"
#include "controls/zvgrid.h"
#include "security/core/securityvalues.h"
#include "security/core/users_store.h"
#include "security/securitymenuform.h"
#include "windowservices/dialogservices.h"
#include "windowservices/editorparts.h"
#include "windowservices/mainwindowhost.h"
#include "windowservices/messagedialog.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace EditorParts;
using PermissionsStore::Node;
using PermissionsStore::NodeKind;
using PermissionsStore::NodeState;

namespace {

// The node's kind and id as one value, for keeping expanded nodes and the
// selection across a rebuild.
qint64 nodeKey(NodeKind kind, qint64 id) {
  // A form and a command may share an id, so forms take even keys and commands odd ones: id 7
  // gives 14 for a form and 15 for a command. Ids of 0 or more never give -1, which rebuildTree
  // uses for no selection.
  return kind == NodeKind::Form ? id * 2 : id * 2 + 1;
}
qint64 itemKey(const QTreeWidgetItem *item) {
  return nodeKey(NodeKind(item->data(0, TPermissionForm::KindRole).toInt()),
                 item->data(0, TPermissionForm::IdRole).toLongLong());
}

// The tree's pictures: a window or a command, green when allowed, red with a
// cross when refused, grey when no right applies.
QIcon stateIcon(NodeState state) {
  // Each state is drawn once and then served from this table, as a tree asks for the same few
  // icons over and over.
  static QHash<int, QIcon> icons;
  const auto found = icons.constFind(int(state));
  if (found != icons.constEnd())
    return *found;
  const QColor green(0, 140, 60), red(210, 40, 40), grey(150, 150, 150);
  // The size equals the tree's icon size, so the drawing is not scaled.
  QPixmap pixmap(18, 18);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  const bool isForm =
      state == NodeState::FormAllowed || state == NodeState::FormRefused || state == NodeState::FormFree;
  const QColor colour = (state == NodeState::FormAllowed || state == NodeState::ActionAllowed) ? green
                        : (state == NodeState::FormRefused || state == NodeState::ActionRefused) ? red
                                                                                                 : grey;
  if (state == NodeState::FormFree) {
    // A folder: the grouping windows.
    QPainterPath folder;
    // Half-pixel coordinates put the one-pixel outline on pixel centres, which keeps straight
    // edges sharp under antialiasing.
    folder.moveTo(1.5, 4.5);
    folder.lineTo(7, 4.5);
    folder.lineTo(8.5, 6);
    folder.lineTo(16.5, 6);
    folder.lineTo(16.5, 15.5);
    folder.lineTo(1.5, 15.5);
    folder.closeSubpath();
    p.setPen(QPen(QColor(170, 130, 40), 1));
    p.setBrush(QColor(240, 200, 90));
    p.drawPath(folder);
  } else if (isForm) {
    // A window with its caption bar.
    p.setPen(QPen(colour.darker(130), 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(1.5, 2.5, 15, 13));
    // Drawn after the white body, because it covers the body's top four pixels.
    p.setBrush(colour);
    p.drawRect(QRectF(1.5, 2.5, 15, 4));
  } else if (state == NodeState::ActionFree) {
    p.setPen(Qt::NoPen);
    p.setBrush(grey);
    p.drawEllipse(QRectF(5.5, 5.5, 7, 7));
  } else {
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(QRectF(1.5, 1.5, 15, 15));
  }
  // The cross on a refused window lies on its white body and has to be red; the marks on the
  // coloured discs are white.
  p.setPen(QPen(state == NodeState::FormRefused ? red : Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap));
  if (state == NodeState::ActionAllowed) {
    p.drawPolyline(QPolygonF({QPointF(5, 9.5), QPointF(8, 12.5), QPointF(13, 6)}));
  } else if (state == NodeState::ActionRefused) {
    p.drawLine(QPointF(6, 6), QPointF(12, 12));
    p.drawLine(QPointF(12, 6), QPointF(6, 12));
  } else if (state == NodeState::FormRefused) {
    // Kept between 8.5 and 14, clear of the caption bar that ends at 6.5 and of the lower edge at
    // 15.5.
    p.drawLine(QPointF(6, 8.5), QPointF(12, 14));
    p.drawLine(QPointF(12, 8.5), QPointF(6, 14));
  }
  // The painter must let go of the pixmap before the icon takes a copy of it.
  p.end();
  const QIcon icon(pixmap);
  icons.insert(int(state), icon);
  return icon;
}

// Goes into closed items as well, so a branch left open inside a closed one is remembered.
void collectExpanded(QTreeWidgetItem *item, QSet<qint64> &keys) {
  if (item->isExpanded())
    keys.insert(itemKey(item));
  for (int i = 0; i < item->childCount(); ++i)
    collectExpanded(item->child(i), keys);
}

// Reopens the remembered branches and returns the item with the key current, or null when there is
// none. The walk does not stop at a match, since later items may still need opening; if a key
// occurs twice, the first in tree order wins. The items must already belong to the tree, because
// setExpanded has no effect without a view.
QTreeWidgetItem *restore(QTreeWidgetItem *item, const QSet<qint64> &expanded, qint64 current) {
  QTreeWidgetItem *found = itemKey(item) == current ? item : nullptr;
  if (expanded.contains(itemKey(item)))
    item->setExpanded(true);
  for (int i = 0; i < item->childCount(); ++i)
    if (QTreeWidgetItem *hit = restore(item->child(i), expanded, current))
      found = found ? found : hit;
  return found;
}

} // namespace

TPermissionForm::TPermissionForm(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("PermissionForm"));
  setWindowTitle(QStringLiteral("تنظيم دسترسي كاربران"));
  setLayoutDirection(Qt::RightToLeft);

  QAction *back = addCommand(this, "aReturn", QStringLiteral("بازگشت"));
  connect(back, &QAction::triggered, this, &TPermissionForm::returnToMenu);

  m_groups = new ZvGrid(this);
  m_groups->setObjectName(QStringLiteral("GroupGrid"));
  // The caption is worked out for each row from the group's number and name.
  m_groups->addCalcField(QStringLiteral("GroupCaption"), [](const ZvGridRecord &row) {
    return QVariant(PermissionsStore::GroupCaption(row.value(QStringLiteral("GroupUserId")).toLongLong(),
                                                   row.value(QStringLiteral("GroupName")).toString()));
  });
  m_groups->setColumns({ZvGridColumn("GroupCaption", QStringLiteral("گروه كاربري"), 260)});
  m_groups->setMinimumWidth(280);
  m_groups->setMaximumWidth(340);

  m_tree = new QTreeWidget(this);
  m_tree->setObjectName(QStringLiteral("PermissionTree"));
  m_tree->setLayoutDirection(Qt::RightToLeft);
  m_tree->setHeaderHidden(true);
  m_tree->setColumnCount(1);
  m_tree->setIndentation(19);
  m_tree->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
  m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_tree->setAllColumnsShowFocus(true);
  // A double click toggles the right, so it must not open or close the branch as well.
  m_tree->setExpandsOnDoubleClick(false);
  m_tree->setIconSize(QSize(18, 18));
  // The selection stays visible while the grid has the focus.
  QPalette pal = m_tree->palette();
  pal.setColor(QPalette::Inactive, QPalette::Highlight, pal.color(QPalette::Active, QPalette::Highlight));
  pal.setColor(QPalette::Inactive, QPalette::HighlightedText,
               pal.color(QPalette::Active, QPalette::HighlightedText));
  m_tree->setPalette(pal);
  m_tree->installEventFilter(this);
  connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this] { toggleCurrent(); });

  auto *layout = new QVBoxLayout(this);
  auto *top = new QHBoxLayout;
  top->addWidget(headingLabel(
      this, QStringLiteral("نمایش دسترسی گروه کاربری انتخابی بر فرم‌ها ، منوها و کلیدهای نرم‌افزار")));
  top->addStretch();
  top->addWidget(commandButton(this, back));
  layout->addLayout(top);
  auto *hint = new QLabel(QStringLiteral("برای تغییر در  دسترسی گروه کاربری انتخابی به فرم ، منو  و یا کلید "
                                         "انتخابی  فقط کافی است بر روی آن کلید Enter را بزنید !"),
                          this);
  hint->setObjectName(QStringLiteral("HintLabel"));
  hint->setWordWrap(true);
  layout->addWidget(hint);
  auto *body = new QHBoxLayout;
  body->addWidget(m_groups, 0);
  body->addWidget(m_tree, 1);
  layout->addLayout(body, 1);

  const PermissionsStore::GroupsStatement groups = PermissionsStore::AllGroupsStatement();
  try {
    m_groups->open(groups.sql, groups.params);
  } catch (const ZvError &error) {
    TLib::Message(error.message(), ZvMsgType::Error, ZvMsgButton::Ok);
  }
  // The editor opens on the administrators' group, highlighted in the grid.
  PermissionGroupId = 1;
  // Without group 1 the first row is taken, and an empty grid stays without a current row.
  if (!m_groups->locate(QStringLiteral("GroupUserId"), PermissionGroupId) && m_groups->rowCount() > 0)
    m_groups->setCurrentRow(0);
  // Connected only after the grid is filled and placed, so those steps build no trees; the direct
  // call below then builds the first one.
  connect(m_groups, &ZvGrid::currentRowChanged, this, &TPermissionForm::groupRowChanged);
  groupRowChanged();
}

// Repeats what the sign-in does for the main window, but only when somebody is signed in and the
// rights of that user's own group were changed here.
TPermissionForm::~TPermissionForm() {
  if (CurrentUserId != 0 && m_changedGroups.contains(CurrentGroupId.toLongLong()))
    TLib::DressForSignedInUser();
}

void TPermissionForm::groupRowChanged() {
  const int row = m_groups->currentRow();
  // -1 stands for no current row; rebuildTree then leaves the tree empty.
  const qint64 group = row >= 0 ? m_groups->value(row, QStringLiteral("GroupUserId")).toLongLong() : -1;
  // The signal may come again for the group already shown. An empty tree is not skipped, so a load
  // that failed before gets another try.
  if (group == m_shownGroup && m_tree->topLevelItemCount() > 0)
    return;
  // The new group's tree keeps the open branches and the selected node.
  PermissionGroupId = group;
  m_shownGroup = group;
  rebuildTree();
}

// Adds the node and, by recursion, everything below it. A null parent makes a top-level item. The
// new item is appended to its parent, which owns it, so the order of node.children is kept.
QTreeWidgetItem *TPermissionForm::addNode(QTreeWidgetItem *parent, const Node &node) {
  auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_tree);
  item->setText(0, node.caption);
  item->setIcon(0, stateIcon(node.state));
  item->setData(0, KindRole, int(node.kind));
  item->setData(0, IdRole, node.id);
  item->setData(0, StateRole, int(node.state));
  for (const Node &child : node.children)
    addNode(item, child);
  return item;
}

// Open branches and the current node are noted as keys, because clear deletes the items and
// pointers to them would dangle. A tree that was empty beforehand, at the start or after a failed
// load, has nothing to restore and opens with just its root expanded and selected.
void TPermissionForm::rebuildTree() {
  QSet<qint64> expanded;
  qint64 current = -1;
  const bool first = m_tree->topLevelItemCount() == 0;
  for (int i = 0; i < m_tree->topLevelItemCount(); ++i)
    collectExpanded(m_tree->topLevelItem(i), expanded);
  if (QTreeWidgetItem *item = m_tree->currentItem())
    current = itemKey(item);
  m_tree->clear();
  if (m_shownGroup < 0)
    return;
  Node tree;
  try {
    tree = PermissionsStore::BuildTree(m_shownGroup);
  } catch (const ZvError &error) {
    TLib::Message(error.message(), ZvMsgType::Error, ZvMsgButton::Ok);
    return;
  }
  QTreeWidgetItem *root = addNode(nullptr, tree);
  if (first) {
    root->setExpanded(true); // one level
    m_tree->setCurrentItem(root);
    return;
  }
  // When the new tree lacks the former node, the branches are still reopened but no item is
  // selected here.
  if (QTreeWidgetItem *again = restore(root, expanded, current)) {
    m_tree->setCurrentItem(again);
    m_tree->scrollToItem(again);
  }
}

void TPermissionForm::toggleCurrent() {
  QTreeWidgetItem *item = m_tree->currentItem();
  if (!item || m_shownGroup < 0)
    return;
  const auto kind = NodeKind(item->data(0, KindRole).toInt());
  const qint64 id = item->data(0, IdRole).toLongLong();
  const auto state = NodeState(item->data(0, StateRole).toInt());
  if (state == NodeState::ActionFree || state == NodeState::FormFree)
    return;
  PermissionsStore::ToggleResult result = PermissionsStore::ToggleResult::NotSecurable;
  try {
    result = kind == NodeKind::Form ? PermissionsStore::ToggleForm(id, m_shownGroup)
                                    : PermissionsStore::ToggleAction(id, m_shownGroup);
  } catch (const ZvError &error) {
    TLib::Message(error.message(), ZvMsgType::Error, ZvMsgButton::Ok);
    // Nothing was written: the tree shows the rows as they are.
    rebuildTree();
    return;
  }
  // A refused switch wrote nothing: the tree stays as it is.
  if (result == PermissionsStore::ToggleResult::LocksOut) {
    TLib::Message(UsersStore::LockOutText(), ZvMsgType::Error, ZvMsgButton::Ok);
    return;
  }
  if (result == PermissionsStore::ToggleResult::AdministratorsOnly) {
    TLib::Message(UsersStore::AdministratorsOnlyText(), ZvMsgType::Error, ZvMsgButton::Ok);
    return;
  }
  if (result == PermissionsStore::ToggleResult::Changed)
    m_changedGroups.insert(m_shownGroup);
  rebuildTree();
}

// Sees the tree's keys before the tree does. Enter on the numeric keypad arrives with the keypad
// modifier, which is masked out so that it counts like the main key; with Shift, Ctrl or Alt the
// event passes on. Returning true keeps the tree from handling the key as well.
bool TPermissionForm::eventFilter(QObject *watched, QEvent *event) {
  if (watched == m_tree && event->type() == QEvent::KeyPress) {
    auto *key = static_cast<QKeyEvent *>(event);
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
        (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
      toggleCurrent();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void TPermissionForm::returnToMenu() {
  TLib::show(new TSecurityMenuForm);
}
