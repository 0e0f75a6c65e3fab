/*
 * Edits a print template visually. m_tpl holds the design, and the canvas, the object tree and the
 * property boxes are views filled from it. An edit calls pushUndo, alters m_tpl and ends in
 * changed(), which marks the design modified and refreshes the views. A TDesignerObjectItem paints
 * one object and reports a finished drag to the form by name. The selection is also kept as names
 * (m_selected, m_selection) so that it outlives the rebuilt items, and m_rebuilding keeps signals
 * raised by a rebuild from being taken for the user's clicks.
 */
#include "report/reportdesignerform.h"

#include "report/core/reportcaptions.h"
#include "report/core/reportxml.h"
#include "report/reportpreviewform.h"
#include "windowservices/dialogservices.h"
#include "windowservices/messagedialog.h"
#include "windowservices/seams.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QDir>
#include <QFileInfo>
#include <QFontComboBox>
#include <QColorDialog>
#include <QHeaderView>
#include <QTreeWidget>
#include <QFormLayout>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QStyleOptionGraphicsItem>
#include <QToolBar>
#include <QVBoxLayout>

using namespace Report;

namespace {
constexpr double kCaption = 5;    // mm of the band caption above each band
constexpr double kGrid = 0.5;     // positions snap to half millimetres
constexpr double kHandle = 2;     // mm of the resize corner
constexpr int kMaxUndo = 50;

// Rounds to the nearest grid step: 12.3 / 0.5 = 24.6 goes to 25 and gives 12.5, while 12.2 gives
// 24.4, then 24, and so 12.0.
double snap(double v) { return std::round(v / kGrid) * kGrid; }
} // namespace

// One object on the canvas, in band coordinates (mm). Dragging moves it; dragging
// its bottom-right corner resizes it.
class TDesignerObjectItem : public QGraphicsRectItem {
public:
  TDesignerObjectItem(TReportDesignerForm *form, const ReportObject &object, QGraphicsItem *band)
      : QGraphicsRectItem(band), m_form(form), m_object(object) {
    const bool line = object.kind == ObjectKind::Line;
    // A line's w and h may be negative or zero, so its box takes their absolute values and is at
    // least 1 mm each way, which leaves something to grab. A line with x = 50, w = -40 and h = 0
    // gets a box of 40 by 1 mm, placed with its left edge at 50 - 40 = 10.
    setRect(0, 0, line ? qMax(1.0, std::fabs(object.w)) : object.w, line ? qMax(1.0, std::fabs(object.h)) : object.h);
    setPos(line ? qMin(object.x, object.x + object.w) : object.x, line ? qMin(object.y, object.y + object.h) : object.y);
    setFlags(ItemIsSelectable | ItemIsMovable);
    // The form's selection handler reads the name from this slot, without needing to know the
    // item's class.
    setData(0, object.name);
    setToolTip(object.name);
  }

  QString name() const { return m_object.name; }

protected:
  void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override {
    const QRectF r = rect();
    // A hidden object is drawn faint instead of being left out, so it can still be found and
    // selected on the canvas.
    painter->setOpacity(m_object.visible ? 1.0 : 0.45);
    if (m_object.fill.isValid())
      painter->fillRect(r, m_object.fill);
    // Qt draws a pen of width 0 one pixel wide at any zoom. The 0.1 mm minimum and the
    // non-cosmetic setting make the frame scale with the page.
    QPen pen(m_object.frameColor, qMax(0.1, m_object.frameWidth));
    pen.setCosmetic(false);
    switch (m_object.kind) {
    case ObjectKind::Line:
      painter->setPen(pen);
      // The object's ends are in band coordinates, and subtracting pos() turns them into the
      // item's own. With x = 50, w = -40 and the item at 10, the line runs from 40 to 0, so its
      // slope is kept even though the box is normalised.
      painter->drawLine(QPointF(m_object.x, m_object.y) - pos(),
                        QPointF(m_object.x + m_object.w, m_object.y + m_object.h) - pos());
      break;
    case ObjectKind::Picture:
      // The canvas shows a placeholder for a picture: a dashed frame with both diagonals.
      painter->setPen(QPen(QColor(120, 120, 160), 0.2, Qt::DashLine));
      painter->drawRect(r);
      painter->drawLine(r.topLeft(), r.bottomRight());
      painter->drawLine(r.topRight(), r.bottomLeft());
      break;
    case ObjectKind::Rect:
    case ObjectKind::Text:
      if (m_object.frameSides != FrameNone) {
        painter->setPen(pen);
        if (m_object.frameSides & FrameTop)
          painter->drawLine(r.topLeft(), r.topRight());
        if (m_object.frameSides & FrameBottom)
          painter->drawLine(r.bottomLeft(), r.bottomRight());
        if (m_object.frameSides & FrameLeft)
          painter->drawLine(r.topLeft(), r.bottomLeft());
        if (m_object.frameSides & FrameRight)
          painter->drawLine(r.topRight(), r.bottomRight());
      } else {
        // A design aid: the dotted outline shows where a box without a frame lies.
        painter->setPen(QPen(QColor(190, 190, 190), 0.15, Qt::DotLine));
        painter->drawRect(r);
      }
      if (m_object.kind == ObjectKind::Text && !m_object.text.isEmpty()) {
        QFont font(m_object.fontFamily);
        font.setFamilies({m_object.fontFamily, QStringLiteral("Vazirmatn")});
        font.setItalic(m_object.italic);
        // Points become tenths of a millimetre: 10 pt * 25.4 / 72 * 10 = 35.3, rounded to 35,
        // which the 0.1 scale below brings to 3.5 mm. Pixel sizes are whole numbers, so working at
        // ten times the size keeps the steps fine, and the minimum of 1 avoids a size Qt does not
        // accept.
        font.setPixelSize(qMax(1, qRound(m_object.fontSize * 25.4 / 72 * 10)));
        font.setBold(m_object.bold);
        painter->save();
        painter->setClipRect(r); // a long expression stays inside its box
        painter->scale(0.1, 0.1);
        painter->setFont(font);
        painter->setPen(m_object.color);
        // Aligned as it prints, across and up and down.
        const Qt::Alignment across = m_object.hAlign == HAlign::Left    ? Qt::AlignLeft | Qt::AlignAbsolute
                                     : m_object.hAlign == HAlign::Right ? Qt::AlignRight | Qt::AlignAbsolute
                                                                        : Qt::AlignHCenter;
        const Qt::Alignment down = m_object.vAlign == VAlign::Top      ? Qt::AlignTop
                                   : m_object.vAlign == VAlign::Bottom ? Qt::AlignBottom
                                                                       : Qt::AlignVCenter;
        QTextOption option(across | down);
        // In right-to-left text Qt swaps plain left and right alignment; the AlignAbsolute flag
        // set above keeps the side that was chosen.
        option.setTextDirection(m_object.rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        option.setWrapMode(m_object.wordWrap ? QTextOption::WordWrap : QTextOption::NoWrap);
        // Padding and box are multiplied by ten as well, to match the 0.1 scale.
        const double pad = m_object.padding * 10;
        painter->drawText(QRectF(r.x() * 10 + pad, r.y() * 10 + pad, r.width() * 10 - 2 * pad, r.height() * 10 - 2 * pad),
                          captionedText(m_object.text), option);
        // Drops the clip and the scale, so the selection marks below are drawn in millimetres
        // again.
        painter->restore();
      }
      break;
    }
    // Drawn last and at full opacity, so a hidden object shows its selection clearly too. The
    // filled corner is the same square that mousePressEvent tests for a resize.
    if (isSelected()) {
      painter->setOpacity(1);
      painter->setPen(QPen(QColor(30, 110, 220), 0.3));
      painter->setBrush(Qt::NoBrush);
      painter->drawRect(r);
      painter->fillRect(QRectF(r.right() - kHandle, r.bottom() - kHandle, kHandle, kHandle), QColor(30, 110, 220));
    }
  }

  void mousePressEvent(QGraphicsSceneMouseEvent *event) override {
    const QRectF r = rect();
    // Decided once, at the press: the whole drag is then either a resize or a move, wherever the
    // pointer goes. The rectangle and position kept below let the release tell a drag from a plain
    // click.
    m_resizing = QRectF(r.right() - kHandle, r.bottom() - kHandle, kHandle, kHandle).contains(event->pos());
    m_pressRect = r;
    m_pressPos = pos();
    QGraphicsRectItem::mousePressEvent(event);
  }

  void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override {
    if (m_resizing) {
      // Measured from the press, not from the last move, so rounding does not add up. A box 40 mm
      // wide pulled by 3.3 mm gives 43.3, snapped to 43.5. The size stops at 1 mm, and returning
      // early keeps the base class from moving the item as well.
      const QPointF d = event->pos() - event->buttonDownPos(Qt::LeftButton);
      prepareGeometryChange();
      setRect(QRectF(0, 0, qMax(1.0, snap(m_pressRect.width() + d.x())), qMax(1.0, snap(m_pressRect.height() + d.y()))));
      return;
    }
    QGraphicsRectItem::mouseMoveEvent(event);
  }

  void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override {
    QGraphicsRectItem::mouseReleaseEvent(event);
    const bool moved = pos() != m_pressPos;
    const bool resized = rect() != m_pressRect;
    // A click without movement ends here, so it stores nothing and adds no undo step.
    if (!moved && !resized)
      return;
    // Every selected object moved with this one: all of them are stored.
    QVector<QPair<QString, QRectF>> changes;
    // The dragged item goes first because the form makes the first entry the main selection. A
    // move follows the mouse freely and is snapped only here.
    changes.append({m_object.name, QRectF(QPointF(snap(pos().x()), snap(pos().y())), rect().size())});
    // A resize concerns this item alone; after a move the other selected items are stored with
    // their new positions too.
    if (!m_resizing && scene())
      for (QGraphicsItem *item : scene()->selectedItems())
        if (auto *other = dynamic_cast<TDesignerObjectItem *>(item); other && other != this)
          changes.append({other->name(), QRectF(QPointF(snap(other->pos().x()), snap(other->pos().y())),
                                                other->rect().size())});
    TReportDesignerForm *form = m_form;
    // The scene is rebuilt from the template: this item goes away after the call.
    form->objectsGeometryChanged(changes);
  }

private:
  TReportDesignerForm *m_form;
  // A copy, so the item does not depend on pointers into the template's lists. Edits reach it
  // through a rebuild of the scene.
  ReportObject m_object;
  bool m_resizing = false;
  QRectF m_pressRect;
  QPointF m_pressPos;
};

TReportDesignerForm::TReportDesignerForm(const QString &path, const ReportTemplate &defaultLayout,
                                         const QStringList &fields, QWidget *parent)
    : QDialog(parent), m_path(path) {
  setObjectName(QStringLiteral("TReportDesignerForm"));
  setWindowTitle(QStringLiteral("طراحی قالب چاپ - ") + QFileInfo(path).fileName());
  setLayoutDirection(Qt::RightToLeft);
  QString error;
  // Anything but Loaded opens the default layout, so there is a design to edit; m_info then tells
  // whether the file was missing or unreadable.
  const LoadResult result = loadTemplateFile(path, &m_tpl, &error);
  if (result != LoadResult::Loaded) {
    m_tpl = defaultLayout;
    m_openedDefault = true;
    m_modified = true; // saved under the file's name
  }
  // The controls must exist before the three calls below fill them. loadBand fills the band combo
  // before loadProperties, which may move that combo to the selected object's band.
  buildUi(fields);
  rebuildScene();
  loadBand();
  loadProperties();
  if (result == LoadResult::Invalid)
    m_info->setText(QStringLiteral("قالب قبلی خوانده نشد؛ طرح پیش‌فرض باز شد."));
  else if (result == LoadResult::Missing)
    m_info->setText(QStringLiteral("فایل قالب نبود؛ طرح پیش‌فرض باز شد و با همین نام ذخیره می‌شود."));
}

TReportDesignerForm::~TReportDesignerForm() {
  // The scene goes with the window's children; its last signals must not reach
  // controls that are already gone.
  m_scene->disconnect(this);
}

void TReportDesignerForm::buildUi(const QStringList &fields) {
  resize(1280, 820);
  auto *bar = new QToolBar(this);
  bar->setObjectName(QStringLiteral("DesignerToolBar"));
  // Adds a toolbar action under a fixed object name; an empty key leaves it without a shortcut.
  auto action = [&](const char *name, const QString &text, const QKeySequence &key, auto slot) {
    auto *a = bar->addAction(text);
    a->setObjectName(QLatin1String(name));
    if (!key.isEmpty())
      a->setShortcut(key);
    connect(a, &QAction::triggered, this, slot);
    return a;
  };
  action("aSave", QStringLiteral("ذخیره"), QKeySequence::Save, [this] { save(); });
  action("aUndo", QStringLiteral("برگشت"), QKeySequence::Undo, [this] { undo(); });
  bar->addSeparator();
  action("aAddText", QStringLiteral("متن"), QKeySequence(), [this] { addObject(ObjectKind::Text); });
  action("aAddPicture", QStringLiteral("تصویر"), QKeySequence(), [this] { addObject(ObjectKind::Picture); });
  action("aAddLine", QStringLiteral("خط"), QKeySequence(), [this] { addObject(ObjectKind::Line); });
  action("aAddRect", QStringLiteral("کادر"), QKeySequence(), [this] { addObject(ObjectKind::Rect); });
  action("aDelete", QStringLiteral("حذف"), QKeySequence::Delete, [this] { deleteSelected(); });
  bar->addSeparator();
  // The two steps cancel out: 1.25 * 0.8 = 1, so zooming in and out again returns to the same
  // scale.
  action("aZoomIn", QStringLiteral("بزرگ‌نمایی"), QKeySequence::ZoomIn, [this] { m_view->scale(1.25, 1.25); });
  action("aZoomOut", QStringLiteral("کوچک‌نمایی"), QKeySequence::ZoomOut, [this] { m_view->scale(0.8, 0.8); });
  m_preview = action("aPreview", QStringLiteral("پیش‌نمایش"), QKeySequence(Qt::Key_F5), [this] { showPreview(); });
  // Stays off until setPreviewer supplies a function that can build a document.
  m_preview->setEnabled(false);
  action("aFitPage", QStringLiteral("کل صفحه"), QKeySequence(), [this] { fitPage(); });
  action("aClose", QStringLiteral("بازگشت"), QKeySequence(), [this] { close(); });

  m_scene = new QGraphicsScene(this);
  m_view = new QGraphicsView(m_scene, this);
  m_view->setObjectName(QStringLiteral("DesignerView"));
  m_view->setLayoutDirection(Qt::LeftToRight); // the page is never mirrored
  m_view->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
  m_view->setBackgroundBrush(QColor(225, 228, 233));
  m_view->setDragMode(QGraphicsView::RubberBandDrag);
  m_view->scale(3.2, 3.2); // about 100% on a 96 dpi screen is 3.78 px per mm
  // A click on the canvas updates the names, the boxes and the tree. The main object stays as it
  // was while it is still selected; otherwise the first selected item takes over. The scene itself
  // is not rebuilt here, as that would delete the items whose selection is being reported.
  connect(m_scene, &QGraphicsScene::selectionChanged, this, [this] {
    if (m_rebuilding)
      return;
    QStringList names;
    for (QGraphicsItem *item : m_scene->selectedItems())
      names << item->data(0).toString();
    m_selection = names;
    if (!names.contains(m_selected))
      m_selected = names.isEmpty() ? QString() : names.first();
    loadProperties();
    rebuildTree();
  });

  // Properties of the selected object.
  auto *props = new QGroupBox(QStringLiteral("ویژگی‌ها"), this);
  auto *pf = new QFormLayout(props);
  // The arrows step by half a millimetre, the same as the canvas grid.
  auto spin = [this](const char *name, double lo, double hi) {
    auto *s = new QDoubleSpinBox(this);
    s->setObjectName(QLatin1String(name));
    s->setRange(lo, hi);
    s->setDecimals(1);
    s->setSingleStep(0.5);
    s->setLayoutDirection(Qt::LeftToRight); // numbers
    return s;
  };
  auto check = [this](const char *name, const QString &text) {
    auto *c = new QCheckBox(text, this);
    c->setObjectName(QLatin1String(name));
    return c;
  };
  m_name = new QLineEdit(this);
  m_name->setObjectName(QStringLiteral("NameEdit"));
  m_name->setLayoutDirection(Qt::LeftToRight);
  m_text = new QPlainTextEdit(this);
  m_text->setObjectName(QStringLiteral("TextEdit"));
  m_text->setFixedHeight(70);
  m_x = spin("XEdit", -1000, 5000);
  m_y = spin("YEdit", -1000, 5000);
  // Width and height may be negative because a line uses the sign for its direction.
  m_w = spin("WEdit", -5000, 5000);
  m_h = spin("HEdit", -5000, 5000);
  m_fontSize = spin("FontSizeEdit", 1, 200);
  m_bold = check("BoldCheck", QStringLiteral("درشت"));
  m_frame = check("FrameCheck", QStringLiteral("کادر دور"));
  m_wrap = check("WrapCheck", QStringLiteral("شکستن سطر"));
  m_visible = check("VisibleCheck", QStringLiteral("نمایش"));
  // Each entry carries its enum value as data. loadProperties finds the entry by that value and
  // applyProperties casts it back, so the order shown is free but the data must stay a valid
  // HAlign or VAlign.
  m_align = new QComboBox(this);
  m_align->setObjectName(QStringLiteral("AlignCombo"));
  m_align->addItem(QStringLiteral("راست"), int(HAlign::Right));
  m_align->addItem(QStringLiteral("وسط"), int(HAlign::Center));
  m_align->addItem(QStringLiteral("چپ"), int(HAlign::Left));
  m_valign = new QComboBox(this);
  m_valign->setObjectName(QStringLiteral("VAlignCombo"));
  m_valign->addItem(QStringLiteral("بالا"), int(VAlign::Top));
  m_valign->addItem(QStringLiteral("وسط"), int(VAlign::Center));
  m_valign->addItem(QStringLiteral("پایین"), int(VAlign::Bottom));
  m_font = new QFontComboBox(this);
  m_font->setObjectName(QStringLiteral("FontCombo"));
  m_color = new QLineEdit(this);
  m_color->setObjectName(QStringLiteral("ColorEdit"));
  m_color->setLayoutDirection(Qt::LeftToRight); // #RRGGBB
  m_color->setPlaceholderText(QStringLiteral("#000000"));
  auto *colorButton = new QPushButton(QStringLiteral("..."), this);
  colorButton->setObjectName(QStringLiteral("ColorButton"));
  colorButton->setFixedWidth(32);
  connect(colorButton, &QPushButton::clicked, this, [this] {
    if (Seams::testMode())
      return; // no colour dialog in tests: the box takes the colour as text
    const QColor chosen = QColorDialog::getColor(QColor(m_color->text()), this, QStringLiteral("رنگ متن"));
    // A cancelled dialog returns an invalid colour and leaves the box alone. A chosen one goes
    // only into the box, and the object changes when the properties are applied.
    if (chosen.isValid())
      m_color->setText(chosen.name());
  });
  m_format = new QLineEdit(this);
  m_format->setObjectName(QStringLiteral("FormatEdit"));
  m_format->setLayoutDirection(Qt::LeftToRight);
  pf->addRow(QStringLiteral("نام :"), m_name);
  pf->addRow(QStringLiteral("متن :"), m_text);
  auto *xy = new QHBoxLayout;
  xy->addWidget(m_x);
  xy->addWidget(m_y);
  pf->addRow(QStringLiteral("افقی / عمودی (mm) :"), xy);
  auto *wh = new QHBoxLayout;
  wh->addWidget(m_w);
  wh->addWidget(m_h);
  pf->addRow(QStringLiteral("پهنا / بلندی (mm) :"), wh);
  pf->addRow(QStringLiteral("قلم :"), m_font);
  pf->addRow(QStringLiteral("اندازه قلم :"), m_fontSize);
  auto *colorRow = new QHBoxLayout;
  colorRow->addWidget(m_color);
  colorRow->addWidget(colorButton);
  pf->addRow(QStringLiteral("رنگ :"), colorRow);
  auto *alignRow = new QHBoxLayout;
  alignRow->addWidget(m_align);
  alignRow->addWidget(m_valign);
  pf->addRow(QStringLiteral("چینش افقی / عمودی :"), alignRow);
  pf->addRow(QStringLiteral("قالب عدد :"), m_format);
  auto *flags = new QHBoxLayout;
  for (QCheckBox *c : {m_bold, m_frame, m_wrap, m_visible})
    flags->addWidget(c);
  pf->addRow(flags);
  auto *applyObject = new QPushButton(QStringLiteral("اعمال ویژگی‌ها"), this);
  applyObject->setObjectName(QStringLiteral("ApplyPropertiesButton"));
  // Typing in the boxes does not touch the template; the values are stored by this button or when
  // a field is inserted.
  connect(applyObject, &QPushButton::clicked, this, [this] { applyProperties(); });
  pf->addRow(applyObject);

  // Fields and variables the program supplies.
  auto *picker = new QGroupBox(QStringLiteral("فیلدها و متغیرها"), this);
  auto *pl = new QVBoxLayout(picker);
  m_fields = new QListWidget(this);
  m_fields->setObjectName(QStringLiteral("FieldList"));
  m_fields->setLayoutDirection(Qt::LeftToRight);
  m_fields->setLayoutDirection(Qt::RightToLeft);
  // The list shows a readable caption where there is one, but keeps the raw field name as data,
  // since that name is what goes into the object's text.
  for (const QString &field : fields) {
    const QString caption = fieldCaption(field);
    auto *item = new QListWidgetItem(caption.isEmpty() ? field : caption, m_fields);
    item->setData(Qt::UserRole, field);
    item->setToolTip(field);
  }
  connect(m_fields, &QListWidget::itemDoubleClicked, this,
          [this](QListWidgetItem *item) { insertField(item->data(Qt::UserRole).toString()); });
  pl->addWidget(m_fields);

  // Band and page setup.
  auto *setup = new QGroupBox(QStringLiteral("باند و صفحه"), this);
  auto *sf = new QFormLayout(setup);
  m_band = new QComboBox(this);
  m_band->setObjectName(QStringLiteral("BandCombo"));
  // Choosing a band reloads the band boxes and the page boxes, so values typed there and not yet
  // applied are replaced.
  connect(m_band, &QComboBox::currentIndexChanged, this, [this] { loadBand(); });
  m_bandHeight = spin("BandHeightEdit", 0, 5000);
  m_bandStretch = check("BandStretchCheck", QStringLiteral("کشسان"));
  m_bandKeep = check("BandKeepCheck", QStringLiteral("کنار هم"));
  m_bandVisible = check("BandVisibleCheck", QStringLiteral("نمایش"));
  sf->addRow(QStringLiteral("باند :"), m_band);
  sf->addRow(QStringLiteral("بلندی (mm) :"), m_bandHeight);
  auto *bandFlags = new QHBoxLayout;
  for (QCheckBox *c : {m_bandStretch, m_bandKeep, m_bandVisible})
    bandFlags->addWidget(c);
  sf->addRow(bandFlags);
  auto *applyBandButton = new QPushButton(QStringLiteral("اعمال باند"), this);
  applyBandButton->setObjectName(QStringLiteral("ApplyBandButton"));
  connect(applyBandButton, &QPushButton::clicked, this, [this] { applyBand(); });
  sf->addRow(applyBandButton);
  m_pageWidth = spin("PageWidthEdit", 10, 5000);
  m_pageHeight = spin("PageHeightEdit", 10, 5000);
  auto *size = new QHBoxLayout;
  size->addWidget(m_pageWidth);
  size->addWidget(m_pageHeight);
  sf->addRow(QStringLiteral("کاغذ پهنا / بلندی :"), size);
  auto *margins = new QHBoxLayout;
  // The order is right, top, left, bottom. loadBand and applyPage use the same indexes, so a
  // change here has to be made in both of them.
  const char *marginNames[4] = {"MarginRightEdit", "MarginTopEdit", "MarginLeftEdit", "MarginBottomEdit"};
  for (int i = 0; i < 4; ++i) {
    m_margin[i] = spin(marginNames[i], 0, 1000);
    margins->addWidget(m_margin[i]);
  }
  sf->addRow(QStringLiteral("حاشیه‌ها (راست، بالا، چپ، پایین) :"), margins);
  auto *applyPageButton = new QPushButton(QStringLiteral("اعمال صفحه"), this);
  applyPageButton->setObjectName(QStringLiteral("ApplyPageButton"));
  connect(applyPageButton, &QPushButton::clicked, this, [this] { applyPage(); });
  sf->addRow(applyPageButton);

  // Every object by band: hidden ones and ones lying under others are picked here.
  m_tree = new QTreeWidget(this);
  m_tree->setObjectName(QStringLiteral("ObjectTree"));
  m_tree->setHeaderHidden(true);
  m_tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
  m_tree->setMinimumHeight(160);
  // Passes the names picked in the tree on to the canvas. Band rows carry no name and are skipped,
  // and an empty choice leaves the current selection as it is.
  connect(m_tree, &QTreeWidget::itemSelectionChanged, this, [this] {
    if (m_rebuilding)
      return;
    QStringList names;
    for (QTreeWidgetItem *item : m_tree->selectedItems())
      if (!item->data(0, Qt::UserRole).toString().isEmpty())
        names << item->data(0, Qt::UserRole).toString();
    if (names.isEmpty())
      return;
    // Keeps rebuildScene from refilling the tree while the tree's own signal is being handled,
    // which would delete the rows in use.
    m_selectingFromTree = true;
    selectObjects(names);
    m_selectingFromTree = false;
  });
  auto *objects = new QGroupBox(QStringLiteral("اجزای قالب"), this);
  auto *ol = new QVBoxLayout(objects);
  ol->addWidget(m_tree);

  auto *side = new QWidget(this);
  auto *sideLayout = new QVBoxLayout(side);
  sideLayout->setContentsMargins(0, 0, 0, 0);
  sideLayout->addWidget(objects, 1);
  sideLayout->addWidget(props);
  sideLayout->addWidget(setup);
  sideLayout->addWidget(picker, 1);
  auto *sideScroll = new QScrollArea(this);
  sideScroll->setWidget(side);
  sideScroll->setWidgetResizable(true);
  side->setMinimumWidth(380);
  side->setMinimumHeight(980);

  auto *split = new QSplitter(this);
  split->addWidget(sideScroll);
  split->addWidget(m_view);
  split->setStretchFactor(1, 1);

  m_info = new QLabel(this);
  m_info->setObjectName(QStringLiteral("InfoLabel"));
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addWidget(bar);
  layout->addWidget(split, 1);
  layout->addWidget(m_info);
}

// Draws the design afresh from m_tpl. Clearing deletes the existing items, so no pointer to one
// may be kept across this call. Both clearing and reselecting raise selectionChanged, which
// m_rebuilding silences. Bands are stacked in list order, not where they print: for a first band
// 20 mm high the caption takes 0 to 5, the band 5 to 25, and the next caption starts at 26.
void TReportDesignerForm::rebuildScene() {
  m_rebuilding = true;
  m_scene->clear();
  // Bands span the width between the side margins: paper 210 mm wide with margins of 10 and 10
  // gives 190 mm.
  const double width = m_tpl.page.width - m_tpl.page.left - m_tpl.page.right;
  double y = 0;
  QFont captionFont;
  captionFont.setPixelSize(3);
  for (const Band &band : m_tpl.bands) {
    auto *caption = m_scene->addRect(0, y, width, kCaption, QPen(Qt::NoPen), QColor(200, 208, 220));
    auto *label = m_scene->addSimpleText(bandCaption(band.type) + (band.visible ? QString() : QStringLiteral(" (پنهان)")),
                                         captionFont);
    label->setToolTip(band.name);
    label->setParentItem(caption);
    // The caption rectangle has y in its geometry while the item itself stays at 0,0, so its child
    // is placed in scene coordinates.
    label->setPos(1, y + 0.8);
    y += kCaption;
    auto *area = m_scene->addRect(0, 0, width, band.height, QPen(QColor(150, 150, 150), 0.2),
                                  band.visible ? QColor(Qt::white) : QColor(240, 240, 240));
    // Here the item itself is moved and its rectangle starts at 0,0, so the child objects can use
    // band coordinates directly.
    area->setPos(0, y);
    // An object that reaches beyond its band stays visible and can be dragged back.
    area->setFlag(QGraphicsItem::ItemClipsChildrenToShape, false);
    for (const ReportObject &object : band.objects) {
      auto *item = new TDesignerObjectItem(this, object, area);
      // The selection is restored by name, one reason why object names have to be unique.
      if (object.name == m_selected || m_selection.contains(object.name))
        item->setSelected(true);
    }
    y += band.height + 1;
  }
  // Leaves 5 mm around the drawing: the origin moves by -5 and the size grows by 10.
  m_scene->setSceneRect(-5, -5, width + 10, y + 10);
  m_rebuilding = false;
  if (!m_selectingFromTree)
    rebuildTree();
}

static QString objectCaption(const ReportObject &o) {
  QString text;
  switch (o.kind) {
  case ObjectKind::Text:
    // Line breaks and runs of spaces become single spaces, so the caption fits one row; beyond 40
    // characters it is cut and an ellipsis is added.
    text = captionedText(o.text).simplified();
    if (text.size() > 40)
      text = text.left(40) + QStringLiteral("…");
    if (text.isEmpty())
      text = QStringLiteral("متن خالی");
    break;
  case ObjectKind::Picture: text = QStringLiteral("تصویر"); break;
  case ObjectKind::Line: text = QStringLiteral("خط"); break;
  case ObjectKind::Rect: text = QStringLiteral("کادر"); break;
  }
  return text + (o.visible ? QString() : QStringLiteral(" (پنهان)"));
}

void TReportDesignerForm::rebuildTree() {
  // The earlier value is put back at the end instead of plain false, so a call made during another
  // rebuild does not end that one's guard. Without the guard, clearing and selecting rows would
  // count as the user's choice and start selectObjects.
  const bool was = m_rebuilding;
  m_rebuilding = true;
  m_tree->clear();
  QTreeWidgetItem *current = nullptr;
  for (const Band &band : m_tpl.bands) {
    auto *top = new QTreeWidgetItem(m_tree, {bandCaption(band.type) + (band.visible ? QString() : QStringLiteral(" (پنهان)"))});
    top->setToolTip(0, band.name);
    // Band rows are headings; only objects can be selected.
    top->setFlags(top->flags() & ~Qt::ItemIsSelectable);
    for (const ReportObject &o : band.objects) {
      auto *item = new QTreeWidgetItem(top, {objectCaption(o)});
      item->setData(0, Qt::UserRole, o.name);
      item->setToolTip(0, o.name);
      if (m_selection.contains(o.name) || o.name == m_selected) {
        item->setSelected(true);
        if (o.name == m_selected)
          current = item;
      }
    }
    top->setExpanded(true);
  }
  // With several rows selected, the main object is the one brought into view.
  if (current)
    m_tree->scrollToItem(current);
  m_rebuilding = was;
}

// Looks the object up by name on each call and returns null when nothing is selected or the name
// is gone. The pointer leads into m_tpl, so use it at once and do not keep it across changes to
// the template.
ReportObject *TReportDesignerForm::selected() {
  return m_selected.isEmpty() ? nullptr : m_tpl.findObject(m_selected);
}

// Gives -1 while the combo is empty, so callers check or limit the index.
int TReportDesignerForm::selectedBand() const { return m_band->currentIndex(); }

void TReportDesignerForm::selectObject(const QString &name) { selectObjects(name.isEmpty() ? QStringList() : QStringList{name}); }

// Names not found in the template are dropped. The first one left becomes the main object, whose
// properties the boxes show; an empty list clears the selection.
void TReportDesignerForm::selectObjects(const QStringList &names) {
  m_selection.clear();
  for (const QString &name : names)
    if (m_tpl.findObject(name))
      m_selection << name;
  m_selected = m_selection.isEmpty() ? QString() : m_selection.first();
  rebuildScene();
  loadProperties();
}

void TReportDesignerForm::setPreviewer(Previewer previewer) {
  // An empty function turns the preview action off again.
  m_previewer = std::move(previewer);
  m_preview->setEnabled(bool(m_previewer));
}

void TReportDesignerForm::showPreview() {
  if (!m_previewer)
    return;
  // Receives the design as it stands, with changes that are not saved yet, but without values
  // typed in the boxes and not applied.
  auto *preview = new TReportPreviewForm(m_previewer(m_tpl), this);
  preview->setWindowTitle(QStringLiteral("پیش‌نمایش قالب"));
  TLib::ShowDialog(preview, false);
}

void TReportDesignerForm::fitPage() {
  // The page's whole width fills the canvas; the bands run on below.
  const QRectF scene = m_scene->sceneRect();
  // A viewport of 904 pixels leaves 900, so a scene 200 mm wide gets 900 / 200 = 4.5 pixels per
  // mm. The new transform replaces any earlier zoom.
  const double available = m_view->viewport()->width() - 4;
  if (scene.width() <= 0 || available <= 0)
    return;
  const double scale = available / scene.width();
  m_view->setTransform(QTransform::fromScale(scale, scale));
  // A strip 1 mm high along the top edge is enough to scroll the view to the start of the page.
  m_view->ensureVisible(QRectF(scene.left(), scene.top(), scene.width(), 1), 0, 0);
}

void TReportDesignerForm::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  // Fitted on the first show alone, so a later show keeps the user's zoom. The queued call runs
  // after the show event has been handled, because fitPage measures the viewport.
  if (!m_fitted) {
    m_fitted = true;
    QMetaObject::invokeMethod(this, [this] { fitPage(); }, Qt::QueuedConnection);
  }
}

void TReportDesignerForm::loadProperties() {
  const ReportObject *o = selected();
  for (QWidget *w : std::initializer_list<QWidget *>{m_name, m_text, m_x, m_y, m_w, m_h, m_fontSize, m_bold, m_frame,
                                                       m_wrap, m_visible, m_align, m_format, m_font, m_color, m_valign})
    w->setEnabled(o != nullptr);
  // With nothing selected the boxes are disabled and keep their last values.
  if (!o)
    return;
  m_name->setText(o->name);
  m_text->setPlainText(o->text);
  m_x->setValue(o->x);
  m_y->setValue(o->y);
  m_w->setValue(o->w);
  m_h->setValue(o->h);
  m_fontSize->setValue(o->fontSize);
  m_bold->setChecked(o->bold);
  // The box tells only whether there is a frame on some side; applyProperties takes care not to
  // lose which sides they are.
  m_frame->setChecked(o->frameSides != FrameNone);
  m_wrap->setChecked(o->wordWrap);
  m_visible->setChecked(o->visible);
  m_align->setCurrentIndex(m_align->findData(int(o->hAlign)));
  m_valign->setCurrentIndex(m_valign->findData(int(o->vAlign)));
  m_font->setCurrentFont(QFont(o->fontFamily));
  m_color->setText(o->color.name());
  m_format->setText(o->format);
  // The band combo follows the object.
  for (int i = 0; i < m_tpl.bands.size(); ++i)
    for (const ReportObject &obj : m_tpl.bands.at(i).objects)
      if (obj.name == o->name && m_band->currentIndex() != i)
        m_band->setCurrentIndex(i);
}

void TReportDesignerForm::loadBand() {
  if (m_band->count() != m_tpl.bands.size()) {
    // Clearing and filling the combo changes its index, which would call loadBand again on a
    // half-filled list.
    const QSignalBlocker block(m_band);
    const int current = m_band->currentIndex();
    m_band->clear();
    for (const Band &band : m_tpl.bands)
      m_band->addItem(bandCaption(band.type));
    // Keeps the earlier choice where it still exists; on the first fill the index is -1 and
    // becomes 0.
    m_band->setCurrentIndex(qBound(0, current, m_band->count() - 1));
  }
  const int i = selectedBand();
  if (i >= 0 && i < m_tpl.bands.size()) {
    const Band &band = m_tpl.bands.at(i);
    m_bandHeight->setValue(band.height);
    m_bandStretch->setChecked(band.stretch);
    m_bandKeep->setChecked(band.keepTogether);
    m_bandVisible->setChecked(band.visible);
  }
  m_pageWidth->setValue(m_tpl.page.width);
  m_pageHeight->setValue(m_tpl.page.height);
  m_margin[0]->setValue(m_tpl.page.right);
  m_margin[1]->setValue(m_tpl.page.top);
  m_margin[2]->setValue(m_tpl.page.left);
  m_margin[3]->setValue(m_tpl.page.bottom);
}

// Stores the whole template as it is now, so it has to be called before the edit. Beyond 50
// entries the oldest one is dropped.
void TReportDesignerForm::pushUndo() {
  m_undo.append(m_tpl);
  if (m_undo.size() > kMaxUndo)
    m_undo.removeFirst();
}

// Common end of an edit. rebuildScene deletes the canvas items, so this must not run directly from
// an item's mouse handler; objectsGeometryChanged queues it for that reason.
void TReportDesignerForm::changed() {
  m_modified = true;
  rebuildScene();
  loadBand();
  loadProperties();
}

void TReportDesignerForm::objectGeometryChanged(const QString &name, const QRectF &rect) {
  objectsGeometryChanged({{name, rect}});
}

void TReportDesignerForm::objectsGeometryChanged(const QVector<QPair<QString, QRectF>> &changes) {
  bool any = false;
  // Checked first, so a list of unknown names leaves neither an undo step nor a modified mark.
  for (const auto &change : changes)
    any = any || m_tpl.findObject(change.first);
  if (!any)
    return;
  pushUndo(); // one step for the whole drag
  for (const auto &change : changes) {
    ReportObject *o = m_tpl.findObject(change.first);
    if (!o)
      continue;
    const QRectF &rect = change.second;
    // For a line only the shift of its left and top edges is applied. With x = 50 and w = -40 the
    // left edge is 10; dropped at 15, x becomes 55 and w stays -40. The item's size is not taken
    // over, since it is positive and padded to 1 mm.
    if (o->kind == ObjectKind::Line) {
      // A line keeps its direction; its box moves.
      o->x += rect.x() - qMin(o->x, o->x + o->w);
      o->y += rect.y() - qMin(o->y, o->y + o->h);
    } else {
      o->x = rect.x();
      o->y = rect.y();
      o->w = rect.width();
      o->h = rect.height();
    }
  }
  // The first entry is the item under the mouse, and it becomes the main object.
  m_selected = changes.first().first;
  m_selection.clear();
  for (const auto &change : changes)
    m_selection << change.first;
  // Leave the item's own mouse handling before the scene is rebuilt.
  QMetaObject::invokeMethod(this, [this] { changed(); }, Qt::QueuedConnection);
}

void TReportDesignerForm::applyProperties() {
  ReportObject *o = selected();
  if (!o)
    return;
  const QString newName = m_name->text().trimmed();
  // The object may keep its own name, but an empty one or one used by another object is refused
  // before anything is stored, because selection and lookups go by name.
  if (newName.isEmpty() || (newName != o->name && m_tpl.findObject(newName))) {
    m_info->setText(QStringLiteral("نام شیء باید یکتا و پر باشد."));
    return;
  }
  pushUndo();
  // Fetched again because pushUndo copied the template: the lists are now shared with that copy,
  // and a fresh lookup gives a pointer that belongs to m_tpl for writing.
  o = selected();
  o->name = newName;
  o->text = m_text->toPlainText();
  o->x = m_x->value();
  o->y = m_y->value();
  o->w = m_w->value();
  o->h = m_h->value();
  o->fontSize = m_fontSize->value();
  o->bold = m_bold->isChecked();
  // The sides are rewritten only when the tick really changed. An object framed at the bottom
  // alone loads as ticked and keeps its single side; unticking removes it, and ticking again later
  // frames all four sides.
  if (m_frame->isChecked() != (o->frameSides != FrameNone))
    o->frameSides = m_frame->isChecked() ? FrameAll : FrameNone;
  o->wordWrap = m_wrap->isChecked();
  o->visible = m_visible->isChecked();
  o->hAlign = HAlign(m_align->currentData().toInt());
  o->vAlign = VAlign(m_valign->currentData().toInt());
  if (!m_font->currentFont().family().isEmpty())
    o->fontFamily = m_font->currentFont().family();
  // Text that is no colour leaves the old one in place, and the refresh at the end shows it in the
  // box again.
  if (const QColor color(m_color->text().trimmed()); color.isValid())
    o->color = color;
  o->format = m_format->text().trimmed();
  m_selected = newName;
  // The boxes describe one object, so applying them reduces a multiple selection to that object.
  m_selection = QStringList{newName};
  changed();
}

void TReportDesignerForm::applyBand() {
  const int i = selectedBand();
  if (i < 0 || i >= m_tpl.bands.size())
    return;
  pushUndo();
  // Taken after pushUndo, so the write goes to m_tpl's own list and not to the stored copy.
  Band &band = m_tpl.bands[i];
  band.height = m_bandHeight->value();
  band.stretch = m_bandStretch->isChecked();
  band.keepTogether = m_bandKeep->isChecked();
  band.visible = m_bandVisible->isChecked();
  changed();
}

void TReportDesignerForm::applyPage() {
  // The values follow the order width, height, left, top, right, bottom, while m_margin starts at
  // the right, hence indexes 2, 1, 0, 3.
  PageSetup page{m_pageWidth->value(), m_pageHeight->value(), m_margin[2]->value(), m_margin[1]->value(),
                 m_margin[0]->value(), m_margin[3]->value()};
  // More than 1 mm must remain each way. On paper 80 mm wide, margins of 40 and 39 add up to 79
  // and are refused, while 40 and 38 pass. A refusal comes before pushUndo, so the template and
  // the undo list stay as they were.
  if (page.left + page.right >= page.width - 1 || page.top + page.bottom >= page.height - 1) {
    m_info->setText(QStringLiteral("حاشیه‌ها جایی برای چاپ نمی‌گذارند."));
    return;
  }
  pushUndo();
  m_tpl.page = page;
  changed();
}

void TReportDesignerForm::addObject(ObjectKind kind) {
  int i = selectedBand();
  if (m_tpl.bands.isEmpty())
    return;
  // The new object goes into the band shown in the combo, or into the first one when no index is
  // set.
  i = qBound(0, i, int(m_tpl.bands.size()) - 1);
  pushUndo();
  ReportObject o;
  o.kind = kind;
  switch (kind) {
  case ObjectKind::Text:
    o.name = m_tpl.uniqueObjectName(QStringLiteral("Memo"));
    o.text = QStringLiteral("متن");
    o.w = 40;
    o.h = 6;
    break;
  case ObjectKind::Picture:
    o.name = m_tpl.uniqueObjectName(QStringLiteral("Picture"));
    o.w = 30;
    o.h = 20;
    break;
  case ObjectKind::Line:
    o.name = m_tpl.uniqueObjectName(QStringLiteral("Line"));
    o.w = 40;
    // Zero height makes the new line horizontal.
    o.h = 0;
    break;
  case ObjectKind::Rect:
    o.name = m_tpl.uniqueObjectName(QStringLiteral("Shape"));
    o.w = 40;
    o.h = 10;
    // A rectangle has no text or picture of its own, so it starts with a frame to be seen.
    o.frameSides = FrameAll;
    break;
  }
  // Each new object starts near the band's top left corner; it is selected at once, ready to be
  // moved.
  o.x = 2;
  o.y = 1;
  m_tpl.bands[i].objects.append(o);
  m_selected = o.name;
  m_selection = QStringList{o.name};
  changed();
}

// Removes the object named by m_selected and leaves nothing selected; other objects of a multiple
// selection stay in the template. The search ends at the first match.
void TReportDesignerForm::deleteSelected() {
  if (m_selected.isEmpty())
    return;
  for (Band &band : m_tpl.bands)
    for (int k = 0; k < band.objects.size(); ++k)
      if (band.objects.at(k).name == m_selected) {
        pushUndo();
        band.objects.removeAt(k);
        m_selected.clear();
        m_selection.clear();
        changed();
        return;
      }
}

void TReportDesignerForm::undo() {
  if (m_undo.isEmpty())
    return;
  m_tpl = m_undo.takeLast();
  // The restored template may lack objects that were selected, so names that no longer exist are
  // dropped before the views are rebuilt.
  if (!m_tpl.findObject(m_selected))
    m_selected.clear();
  QStringList kept;
  for (const QString &name : m_selection)
    if (m_tpl.findObject(name))
      kept << name;
  m_selection = kept;
  changed();
}

void TReportDesignerForm::insertField(const QString &field) {
  ReportObject *o = selected();
  if (!o || o->kind != ObjectKind::Text)
    return;
  // The name goes in at the cursor of the text box inside square brackets, so Page# becomes
  // [Page#]. applyProperties then stores the other boxes too, not the text alone.
  m_text->insertPlainText(u'[' + field + u']');
  applyProperties();
}

void TReportDesignerForm::closeEvent(QCloseEvent *event) {
  // The question is asked only for a modified design, and save() runs only after a yes. A no
  // closes the window and drops the changes.
  if (m_modified && TLib::Message(QStringLiteral("تغییرات قالب ذخیره شود؟"), ZvMsgType::Confirmation, ZvMsgButton::YesNo) &&
      !save()) {
    event->ignore(); // the save failed: the design stays open
    return;
  }
  QDialog::closeEvent(event);
}

bool TReportDesignerForm::save() {
  QString error;
  // The result is not checked here: without the folder the save below fails and reports it.
  QDir().mkpath(QFileInfo(m_path).absolutePath()); // a first save of a missing template
  if (!saveTemplateFile(m_path, m_tpl, &error)) {
    // The old file stays as it was.
    TLib::Message(QStringLiteral("قالب ذخیره نشد و فایل قبلی دست نخورده ماند.\n") + error, ZvMsgType::Error,
                  ZvMsgButton::Ok);
    // m_modified stays set, so closing the window asks again.
    return false;
  }
  // The undo list is kept, so earlier states can still be reached after a save.
  m_modified = false;
  m_openedDefault = false;
  m_info->setText(QStringLiteral("قالب ذخیره شد."));
  return true;
}
