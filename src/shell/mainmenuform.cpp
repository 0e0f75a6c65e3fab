/*
 * Builds the home page and fills it with the day's figures. The constructor settles the layout
 * once, from the main window's commands enabled at that moment: a plain title page when none of
 * the three is, otherwise a dashboard with the tiles and charts those commands allow. A widget
 * left out keeps a null pointer, and refresh tests for that before it writes. Figures flow one
 * way, from Money::ReadHomeFigures into m_figures and on to the tiles and charts, at each showing
 * and at each OtherStations callback. Rights that change later need a new page.
 */
#include "shell/mainmenuform.h"

#include "common/appvalues.h"
#include "invoices/core/invoice_store.h"
#include "money/core/moneytext.h"
#include "money/core/moneyvalues.h"
#include "money/core/payments.h"
#include "security/core/securityvalues.h"
#include "shell/mainform.h"
#include "windowservices/editorparts.h"
#include "windowservices/picturecontrols.h"
#include "windowservices/otherstations.h"

#include <QAction>
#include <algorithm>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QLabel>
#include <QLineSeries>
#include <QToolButton>
#include <QVBoxLayout>
#include <QValueAxis>

namespace {
// A Rial axis from 0 (or from below it, for a day whose returns or refunds
// outweigh its sales or takings) that shows whole amounts only: at least
// 0..10, so an empty day does not label its ticks 0, 0, 1, 1.
void amountAxisUpTo(QValueAxis *axis, qint64 top, qint64 bottom = 0) {
  // Zero always stays in the range: top 250 and bottom -40 ask for -40..250, top 0 and bottom 0
  // for 0..10.
  axis->setRange(double(std::min<qint64>(0, bottom)), double(std::max<qint64>(10, top)));
  // Works on the range already set, widening it to round tick values, so it has to come second.
  axis->applyNiceNumbers();
}
QFont titrFont(int pointSize, bool bold) {
  QFont font;
  font.setFamilies({QStringLiteral("B Titr"), QStringLiteral("Vazirmatn")});
  font.setPointSize(pointSize);
  font.setBold(bold);
  return font;
}

QLabel *centred(QWidget *parent, const char *name, const QString &text, const QFont &font) {
  auto *label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setAlignment(Qt::AlignCenter);
  label->setFont(font);
  return label;
}

// The main window's command, when the signed-in group may use it.
QAction *allowedCommand(const char *name) {
  // Without a main window there is nothing to search, and user id 0 counts as nobody signed in.
  if (!MainForm || CurrentUserId == 0)
    return nullptr;
  // The enabled state of the menu's own action stands for the right, so menu and home page cannot
  // disagree; an unknown name gives null like a disabled command.
  QAction *a = MainForm->findChild<QAction *>(QString::fromLatin1(name));
  return a && a->isEnabled() ? a : nullptr;
}

QToolButton *tile(QWidget *parent, const char *name) {
  auto *b = new QToolButton(parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setToolButtonStyle(Qt::ToolButtonTextOnly);
  b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  b->setMinimumHeight(86);
  QFont f = b->font();
  f.setPointSize(f.pointSize() + 3);
  f.setBold(true);
  b->setFont(f);
  b->setStyleSheet(QStringLiteral("QToolButton { background: #fff7d6; border: 1px solid #d8c27a; border-radius: 6px; }"));
  return b;
}

// Drops the four-digit year and its slash: 1404/02/15 becomes 02/15.
QString shortDate(const QString &solar) { return solar.mid(5); } // mm/dd

// The view takes ownership of the chart, so the caller frees neither: the view goes with its
// parent.
QChartView *chartView(QWidget *parent, const char *name, QChart *chart) {
  chart->setLocalizeNumbers(false);
  chart->legend()->setAlignment(Qt::AlignBottom);
  chart->setMargins(QMargins(4, 4, 4, 4));
  auto *view = new QChartView(chart, parent);
  view->setObjectName(QString::fromLatin1(name));
  view->setRenderHint(QPainter::Antialiasing);
  view->setMinimumHeight(220);
  return view;
}
} // namespace

TMainMenuForm::TMainMenuForm(QWidget *parent) : QWidget(parent) {
  TLib::InitPictureResources();
  setObjectName(QStringLiteral("MainMenuForm"));
  setWindowTitle(QStringLiteral("صفحه اصلي"));
  setLayoutDirection(Qt::RightToLeft);
  // A child widget does not paint its own Window colour unless this is on; the white palette below
  // would have no effect.
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);

  auto *layout = new QVBoxLayout(this);
  auto *picture = new QLabel(this);
  picture->setObjectName(QStringLiteral("Image1"));
  picture->setPixmap(QPixmap(QStringLiteral(":/pictures/logo.png")));
  picture->setAlignment(Qt::AlignCenter);
  auto *logo = new QLabel(this);
  logo->setObjectName(QStringLiteral("LogoImage"));
  logo->setAlignment(Qt::AlignCenter);
  // The image is fitted into 160 x 160 without distortion, so 320 x 160 is shown as 160 x 80; with
  // no image the label stays empty.
  if (!CompanyLogoImage.isNull())
    logo->setPixmap(
        QPixmap::fromImage(CompanyLogoImage).scaled(160, 160, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  QLabel *title = centred(this, "TitleLabel", QStringLiteral("نرم‌افزار مدیریت فاکتور"), titrFont(26, true));
  QLabel *version = centred(this, "VerLabel", QStringLiteral("نسخه ") + QStringLiteral("1405"), titrFont(14, false));
  QLabel *company = centred(this, "CompanyLabel", CompanyName, titrFont(16, true));

  // Nothing to show at a glance (nobody signed in, or no right to any list):
  // the program's title page as before.
  const bool anyFigure = allowedCommand("aDayReport") || allowedCommand("aChequeList") || allowedCommand("aLowStock");
  // On this path m_dashboard stays null, which turns every later refresh into an immediate return.
  if (!anyFigure) {
    layout->addStretch(2);
    for (QWidget *w : {static_cast<QWidget *>(picture), static_cast<QWidget *>(title), static_cast<QWidget *>(logo),
                       static_cast<QWidget *>(version), static_cast<QWidget *>(company)})
      layout->addWidget(w);
    layout->addStretch(3);
    return;
  }
  // These three are children of the page but enter no layout here; left visible, they would lie
  // over its top corner.
  picture->hide();
  version->hide();
  logo->hide();
  title->setFont(titrFont(16, true));
  auto *head = new QHBoxLayout;
  head->addWidget(title);
  head->addStretch();
  head->addWidget(company);
  layout->addLayout(head);
  m_dashboard = new QWidget(this);
  m_dashboard->setObjectName(QStringLiteral("Dashboard"));
  layout->addWidget(m_dashboard, 1);
  buildDashboard();
  // Another station's sale, delete or payment moves the day's figures; its stock moves the goods running out.
  new OtherStations(this, {QStringLiteral("Factor"), QStringLiteral("KalaOption")}, [this] { refresh(); });
}

// Needs m_dashboard to exist, since it is the parent of everything made here. The column counter
// closes gaps: without the day report, the cheques tile takes column 0 and the low stock tile
// column 1.
void TMainMenuForm::buildDashboard() {
  auto *grid = new QGridLayout(m_dashboard);
  QAction *day = allowedCommand("aDayReport");
  QAction *cheques = allowedCommand("aChequeList");
  QAction *low = allowedCommand("aLowStock");
  int column = 0;
  if (day) {
    m_salesTile = tile(m_dashboard, "SalesTile");
    connect(m_salesTile, &QToolButton::clicked, day, &QAction::trigger);
    grid->addWidget(m_salesTile, 0, column++);
  }
  if (cheques) {
    m_chequesTile = tile(m_dashboard, "ChequesTile");
    // The flag is set first because trigger runs the command's slots before it returns. With the
    // action as context object, the connection ends with it and the captured pointer is not used
    // afterwards.
    connect(m_chequesTile, &QToolButton::clicked, cheques, [cheques] {
      ChequeListDueOnly = true;
      cheques->trigger();
    });
    grid->addWidget(m_chequesTile, 0, column++);
  }
  if (low) {
    m_lowStockTile = tile(m_dashboard, "LowStockTile");
    connect(m_lowStockTile, &QToolButton::clicked, low, &QAction::trigger);
    grid->addWidget(m_lowStockTile, 0, column++);
  }
  if (day) {
    auto *received = new QChart;
    received->setTitle(QStringLiteral("دریافت امروز به تفکیک نوع (ریال)"));
    m_receivedChart = chartView(m_dashboard, "ReceivedChart", received);
    auto *sales = new QChart;
    sales->setTitle(QStringLiteral("فروش ۳۰ روز اخیر در برابر ۳۰ روز پیش از آن (ریال)"));
    m_salesChart = chartView(m_dashboard, "SalesChart", sales);
    grid->addWidget(m_receivedChart, 1, 0, 1, 1);
    // The sales chart spans the columns right of the first: three tiles give a span of 2, while a
    // single tile gives max(1, 0) = 1, as a span of 0 is not valid.
    grid->addWidget(m_salesChart, 1, 1, 1, qMax(1, column - 1));
    grid->setRowStretch(1, 1);
  }
}

// The constructor reads no figures, so the tiles have no text until the first showing brings them
// here.
void TMainMenuForm::showEvent(QShowEvent *event) {
  QWidget::showEvent(event);
  refresh();
}

void TMainMenuForm::refresh() {
  if (!m_dashboard)
    return;
  QElapsedTimer clock;
  clock.start();
  // On false the method leaves at once: tiles, charts and the last timing keep what they had.
  if (!EditorParts::storeOrRecord([&] { m_figures = Money::ReadHomeFigures(Invoices::Today()); }))
    return;
  // Nanoseconds to microseconds, 2,500,000 to 2500; taken before any drawing, so it measures the
  // read alone.
  m_readMicroseconds = clock.nsecsElapsed() / 1000;
  const Money::HomeFigures &h = m_figures;
  qint64 receivedTotal = 0;
  // The kind's number is also its index in received, so the kinds from Cash to ByCheque must stay
  // consecutive.
  for (int k = Money::Cash; k <= Money::ByCheque; ++k)
    receivedTotal += h.received[size_t(k)];
  // The count fills %1 first; the two amounts then fill %2 and %3 in a single pass.
  if (m_salesTile)
    m_salesTile->setText(QStringLiteral("فروش امروز: %1 فاکتور\n%2 ریال\nدریافت: %3 ریال")
                             .arg(h.salesCount)
                             .arg(Money::GroupedAmount(h.salesTotal), Money::GroupedAmount(receivedTotal)));
  if (m_chequesTile)
    m_chequesTile->setText(QStringLiteral("چک‌های سررسید این هفته: %1\n%2 ریال")
                               .arg(h.chequesDue)
                               .arg(Money::GroupedAmount(h.chequesDueAmount)));
  if (m_lowStockTile)
    m_lowStockTile->setText(QStringLiteral("کالاهای رو به اتمام: %1").arg(h.lowStock));
  // The cast gives null for a chart that was never built, so the whole block is skipped without
  // the day report right.
  if (auto *view = qobject_cast<QChartView *>(m_receivedChart)) {
    QChart *chart = view->chart();
    // Each refresh rebuilds the chart from nothing. Removing the series deletes them, but
    // removeAxis hands the axis back to the caller, hence the delete; otherwise old axes would
    // pile up beside the new ones.
    chart->removeAllSeries();
    for (QAbstractAxis *axis : chart->axes())
      chart->removeAxis(axis), delete axis;
    // Right to left: the first kind (cash) at the right.
    auto *set = new QBarSet(QStringLiteral("دریافت"));
    QStringList kinds;
    // Bars are laid out from left to right in the order added, so counting down puts Cash last.
    // Values and names are added in the same pass to keep each name under its bar.
    for (int k = Money::ByCheque; k >= Money::Cash; --k) {
      *set << double(h.received[size_t(k)]);
      kinds << Money::PayKindName(k);
    }
    auto *series = new QBarSeries;
    series->append(set);
    // Series and axis must both belong to the chart before attachAxis can join them; the same
    // order holds for the line chart below.
    chart->addSeries(series);
    auto *x = new QBarCategoryAxis;
    x->append(kinds);
    // The kinds' whole names under their narrow bars ("حواله بانکی" was elided).
    QFont small = x->labelsFont();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    x->setLabelsFont(small);
    x->setTruncateLabels(false);
    chart->addAxis(x, Qt::AlignBottom);
    series->attachAxis(x);
    auto *y = new QValueAxis;
    y->setLabelFormat(QStringLiteral("%.0f"));
    chart->addAxis(y, Qt::AlignRight);
    series->attachAxis(y);
    // A kind with more refunds than takings is negative, so the smallest value counts too: 500 and
    // -80 ask for -80..500.
    amountAxisUpTo(y, *std::max_element(h.received.begin(), h.received.end()),
                   *std::min_element(h.received.begin(), h.received.end()));
    chart->legend()->hide();
  }
  if (auto *view = qobject_cast<QChartView *>(m_salesChart)) {
    QChart *chart = view->chart();
    chart->removeAllSeries();
    for (QAbstractAxis *axis : chart->axes())
      chart->removeAxis(axis), delete axis;
    auto *now = new QLineSeries;
    now->setName(QStringLiteral("۳۰ روز اخیر"));
    auto *before = new QLineSeries;
    before->setName(QStringLiteral("۳۰ روز پیش از آن"));
    // Solar dates on the axis and time running right to left: the oldest day
    // at the right, today at the left; a date every five days.
    const int last = int(h.days.size()) - 1;
    auto *x = new QCategoryAxis;
    // Puts each date at its own value; by default a label is centred in the interval that ends
    // there.
    x->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    // at is the place from the left and i the day's index, running against each other: with 30
    // days, place 0 shows index 29 and place 25 shows index 4. Dates fall on places 0, 5, 10, 15,
    // 20 and 25.
    for (int at = 0; at <= last; ++at) { // the axis takes its labels in rising order
      const int i = last - at;
      now->append(at, double(h.sales.value(i)));
      before->append(at, double(h.salesBefore.value(i)));
      if (at % 5 == 0)
        x->append(shortDate(h.days.at(i)), at);
    }
    // Thirty days give 0..29; an empty list has last = -1 and still gets a range of 0..1.
    x->setRange(0, qMax(1, last));
    chart->addSeries(before);
    chart->addSeries(now);
    chart->addAxis(x, Qt::AlignBottom);
    auto *y = new QValueAxis;
    y->setLabelFormat(QStringLiteral("%.0f"));
    chart->addAxis(y, Qt::AlignRight);
    for (QLineSeries *s : {before, now}) {
      s->attachAxis(x);
      s->attachAxis(y);
    }
    // Both start at 0, so the zero line stays in view even when every day is positive. One pass
    // covers both periods, which share this axis.
    qint64 top = 0, bottom = 0;
    for (int i = 0; i < h.days.size(); ++i) {
      top = std::max({top, h.sales.value(i), h.salesBefore.value(i)});
      bottom = std::min({bottom, h.sales.value(i), h.salesBefore.value(i)});
    }
    // Leaves a tenth of room beyond the extremes: 5,000,000 becomes 5,500,000 and -200,000 becomes
    // -220,000.
    amountAxisUpTo(y, top + top / 10, bottom + bottom / 10);
  }
}
