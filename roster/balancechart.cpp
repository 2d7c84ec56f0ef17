#include "balancechart.h"

#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLogValueAxis>
#include <QScatterSeries>
#include <QSignalBlocker>
#include <QSortFilterProxyModel>
#include <QToolTip>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <tuple>

#include "columns.h"
#include "pointcloud.h"
#include "rostermodel.h"

namespace roster {

namespace {

// Fits an axis to values from 0 to max, with room for the points on the edge. The values are
// whole numbers, labelled as such: ticks less than 1 apart (an empty folder, a column of zeros
// and ones) would repeat labels, so they are then put 1 apart.
void FitAxis(QValueAxis* axis, double max) {
    axis->setTickType(QValueAxis::TicksFixed);
    axis->setRange(0, max * 1.05);
    axis->applyNiceNumbers();
    if ((axis->max() - axis->min()) / (axis->tickCount() - 1) >= 1) return;
    axis->setTickType(QValueAxis::TicksDynamic);
    axis->setTickAnchor(0);
    axis->setTickInterval(1);
}

// A logarithmic axis from the decade below the least positive value to the one above the most,
// with room for the points on the edge.
void FitLogAxis(QLogValueAxis* axis, double minPositive, double max) {
    const double low = std::pow(10, std::floor(std::log10(minPositive)));
    const double high = std::pow(10, std::ceil(std::log10(std::max(max * 1.05, minPositive * 10))));
    axis->setRange(low, high);
}

// The list columns a chart can colour its points by.
bool IsListColumn(int column) {
    if (column <= kFileColumn || column >= ColumnCount()) return false;
    return !FieldOfColumn(column).entries.empty();
}

}  // namespace

QColor GroupColour(int entry) {
    static const QColor colours[] = {
        QColor(0x00, 0x72, 0xB2),  // blue
        QColor(0xE6, 0x9F, 0x00),  // orange
        QColor(0x00, 0x9E, 0x73),  // bluish green
        QColor(0xCC, 0x79, 0xA7),  // reddish purple
        QColor(0x56, 0xB4, 0xE9),  // sky blue
        QColor(0xD5, 0x5E, 0x00),  // vermilion
        QColor(0xF0, 0xE4, 0x42),  // yellow
        QColor(0x00, 0x00, 0x00),  // black
        QColor(0x99, 0x99, 0x99),  // grey
    };
    constexpr int count = static_cast<int>(std::size(colours));
    return colours[((entry % count) + count) % count];
}

BalanceChart::BalanceChart(RosterModel* model, QSortFilterProxyModel* filter, QWidget* parent)
    : QWidget(parent), model_(model), filter_(filter) {
    setObjectName(QStringLiteral("balanceChart"));
    xBox_ = ColumnBox(ColumnOfField("Strength"));
    yBox_ = ColumnBox(ColumnOfField("Cost"));
    xBox_->setObjectName(QStringLiteral("chartXColumn"));
    yBox_->setObjectName(QStringLiteral("chartYColumn"));
    colourBox_ = new QComboBox;
    // The boxes may be narrower than their longest entry, so that the chart leaves the table
    // its room.
    for (QComboBox* box : {xBox_, yBox_, colourBox_}) {
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        box->setMinimumContentsLength(8);
    }
    colourBox_->setObjectName(QStringLiteral("chartColourColumn"));
    for (int c = 0; c < ColumnCount(); ++c) {
        if (IsListColumn(c)) colourBox_->addItem(ColumnTitle(c), c);
    }
    colourBox_->setCurrentIndex(colourBox_->findData(ColumnOfField("Race")));
    xLog_ = new QCheckBox(QStringLiteral("Lo&g"));
    yLog_ = new QCheckBox(QStringLiteral("L&og"));
    xLog_->setObjectName(QStringLiteral("chartXLog"));
    yLog_->setObjectName(QStringLiteral("chartYLog"));
    xLog_->setToolTip(QStringLiteral("A logarithmic horizontal axis"));
    yLog_->setToolTip(QStringLiteral("A logarithmic vertical axis"));
    trend_ = new QCheckBox(QStringLiteral("&Trend lines"));
    trend_->setObjectName(QStringLiteral("chartTrend"));
    trend_->setToolTip(QStringLiteral("Each group's least-squares line"));

    chart_ = new QChart;
    // On the right, one entry a line: a race's whole name fits there also when all nine are
    // shown, which a line under the plot cuts short.
    chart_->legend()->setAlignment(Qt::AlignRight);
    points_ = new PointCloud(chart_, nullptr, nullptr);
    RemakeAxis(Qt::AlignBottom);
    RemakeAxis(Qt::AlignLeft);
    connect(points_, &PointCloud::pointClicked, this, &BalanceChart::rowClicked);
    connect(points_, &PointCloud::pointHovered, this, &BalanceChart::ShowNameOf);
    connect(points_, &PointCloud::rowsChosen, this, &BalanceChart::rowsChosen);
    connect(points_, &PointCloud::zoomRequested, this, &BalanceChart::ZoomTo);
    chartView_ = new QChartView(chart_);
    chartView_->setRenderHint(QPainter::Antialiasing);
    chartView_->setMinimumSize(280, 240);
    chartView_->setToolTip(QStringLiteral(
        "Drag to select the units in a rectangle; Shift+drag zooms, Escape shows all"));

    auto* axes = new QGridLayout;
    auto* yLabel = new QLabel(QStringLiteral("Ve&rtical:"));
    yLabel->setBuddy(yBox_);
    auto* xLabel = new QLabel(QStringLiteral("&Horizontal:"));
    xLabel->setBuddy(xBox_);
    auto* colourLabel = new QLabel(QStringLiteral("Colour &by:"));
    colourLabel->setBuddy(colourBox_);
    axes->addWidget(yLabel, 0, 0);
    axes->addWidget(yBox_, 0, 1);
    axes->addWidget(yLog_, 0, 2);
    axes->addWidget(xLabel, 0, 3);
    axes->addWidget(xBox_, 0, 4);
    axes->addWidget(xLog_, 0, 5);
    axes->addWidget(colourLabel, 1, 0);
    axes->addWidget(colourBox_, 1, 1);
    axes->addWidget(trend_, 1, 3, 1, 3);
    axes->setColumnStretch(1, 1);
    axes->setColumnStretch(4, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(axes);
    layout->addWidget(chartView_, 1);

    refresh_.setSingleShot(true);
    refresh_.setInterval(0);
    connect(&refresh_, &QTimer::timeout, this, &BalanceChart::Refresh);
    connect(filter_, &QAbstractItemModel::rowsInserted, this, &BalanceChart::ScheduleRefresh);
    connect(filter_, &QAbstractItemModel::rowsRemoved, this, &BalanceChart::ScheduleRefresh);
    connect(filter_, &QAbstractItemModel::modelReset, this, &BalanceChart::ScheduleRefresh);
    connect(filter_, &QAbstractItemModel::layoutChanged, this, &BalanceChart::ScheduleRefresh);
    connect(filter_, &QAbstractItemModel::dataChanged, this, &BalanceChart::ScheduleRefresh);
    connect(model_, &QAbstractItemModel::columnsInserted, this,
            [this](const QModelIndex&, int first, int) { ColumnsChanged(first, 0); });
    connect(model_, &QAbstractItemModel::columnsRemoved, this,
            [this](const QModelIndex&, int first, int last) {
                ColumnsChanged(first, last - first + 1);
            });
    for (QComboBox* box : {xBox_, yBox_}) {
        connect(box, &QComboBox::currentIndexChanged, this, [this] {
            zoom_.reset();  // a zoom into other values means nothing for these
            ScheduleRefresh();
        });
    }
    connect(colourBox_, &QComboBox::currentIndexChanged, this, &BalanceChart::ScheduleRefresh);
    connect(xLog_, &QCheckBox::toggled, this, [this] { RemakeAxis(Qt::AlignBottom); });
    connect(yLog_, &QCheckBox::toggled, this, [this] { RemakeAxis(Qt::AlignLeft); });
    connect(trend_, &QCheckBox::toggled, points_, &PointCloud::SetTrendLines);
    Refresh();
}

void BalanceChart::RemakeAxis(Qt::Alignment side) {
    const bool horizontal = side == Qt::AlignBottom;
    QAbstractAxis*& axis = horizontal ? xAxis_ : yAxis_;
    if (axis) {
        chart_->removeAxis(axis);
        delete axis;
    }
    if ((horizontal ? xLog_ : yLog_)->isChecked()) {
        auto* log = new QLogValueAxis;
        log->setBase(10);
        log->setLabelFormat(QStringLiteral("%g"));
        log->setMinorTickCount(-1);
        axis = log;
    } else {
        auto* linear = new QValueAxis;
        linear->setLabelFormat(QStringLiteral("%d"));
        axis = linear;
    }
    chart_->addAxis(axis, side);
    for (QScatterSeries* s : legend_)
        s->attachAxis(axis);
    points_->SetAxes(xAxis_, yAxis_);
    Refresh();
}

QComboBox* BalanceChart::ColumnBox(int initialColumn) {
    auto* box = new QComboBox;
    FillColumnBox(box, initialColumn, initialColumn);
    return box;
}

void BalanceChart::FillColumnBox(QComboBox* box, int column, int fallback) {
    const QSignalBlocker quiet(box);
    box->clear();
    for (int c = 0; c < model_->columnCount(); ++c) {
        if (model_->IsNumeric(c)) {
            box->addItem(model_->headerData(c, Qt::Horizontal).toString(), c);
        }
    }
    const int at = box->findData(column);
    box->setCurrentIndex(at >= 0 ? at : box->findData(fallback));
}

void BalanceChart::ColumnsChanged(int first, int removed) {
    for (auto [box, fallback] :
         {std::pair{xBox_, ColumnOfField("Strength")}, std::pair{yBox_, ColumnOfField("Cost")}}) {
        int column = box->currentData().toInt();
        if (removed > 0 && column >= first)
            column = column < first + removed ? -1 : column - removed;
        FillColumnBox(box, column, fallback);
    }
    ScheduleRefresh();
}

void BalanceChart::ScheduleRefresh() {
    if (isVisible() && !paused_) refresh_.start();
}

void BalanceChart::SetPaused(bool paused) {
    paused_ = paused;
    if (paused) {
        refresh_.stop();
    } else {
        ScheduleRefresh();
    }
}

QScatterSeries* BalanceChart::LegendOf(const QString& group) {
    if (QScatterSeries* s = legend_.value(group)) return s;
    auto* s = new QScatterSeries;
    s->setName(group.isEmpty() ? QStringLiteral("(none)") : group);
    s->setMarkerSize(PointCloud::kMarkerSize);
    chart_->addSeries(s);
    if (xAxis_) s->attachAxis(xAxis_);
    if (yAxis_) s->attachAxis(yAxis_);
    legend_.insert(group, s);
    return s;
}

void BalanceChart::ShowNameOf(int row, const QPoint& screenPosition) {
    if (row < 0) return QToolTip::hideText();
    QToolTip::showText(screenPosition, model_->index(row, ColumnOfField("Name")).data().toString());
}

void BalanceChart::Refresh() {
    refresh_.stop();
    if (!xAxis_ || !yAxis_) return;
    const int xColumn = xBox_->currentData().toInt();
    const int yColumn = yBox_->currentData().toInt();
    const int groupColumn = colourBox_->currentData().toInt();
    const auto entries = FieldOfColumn(groupColumn).entries;
    QMap<QString, PointCloud::Group> groups;
    double xMax = 1, yMax = 1;
    double xLeast = 0, yLeast = 0;  // the least positive values, for a logarithmic axis
    for (int r = 0; r < filter_->rowCount(); ++r) {
        const int row = filter_->mapToSource(filter_->index(r, 0)).row();
        // A base folder's removed row is none of the folder's units.
        if (!model_->Unit(row).Readable() || model_->IsRemovedRow(row)) continue;
        const QVariant xValue = model_->index(row, xColumn).data(kNumberRole);
        const QVariant yValue = model_->index(row, yColumn).data(kNumberRole);
        if (!xValue.isValid() || !yValue.isValid()) continue;  // a computed value that is none
        const double x = xValue.toDouble();
        const double y = yValue.toDouble();
        PointCloud::Group& group = groups[model_->index(row, groupColumn).data().toString()];
        group.values.append({x, y});
        group.rows.push_back(row);
        xMax = std::max(xMax, x);
        yMax = std::max(yMax, y);
        if (x > 0 && (xLeast == 0 || x < xLeast)) xLeast = x;
        if (y > 0 && (yLeast == 0 || y < yLeast)) yLeast = y;
    }
    // The legend lists the groups in the order of their names: where the groups shown change,
    // it is made again, rather than new ones added at its end.
    if (legend_.keys() != groups.keys()) {
        for (QScatterSeries* gone : legend_) {
            chart_->removeSeries(gone);
            delete gone;
        }
        legend_.clear();
    }
    std::vector<PointCloud::Group> drawn;
    for (auto it = groups.begin(); it != groups.end(); ++it) {
        QScatterSeries* legend = LegendOf(it.key());
        // A group's colour is its entry's, the same in every folder; a stored value that is
        // no entry of the list is white, apart from the nine.
        const auto entry = std::find_if(entries.begin(), entries.end(), [&](std::string_view e) {
            return QString::fromUtf8(e.data(), static_cast<qsizetype>(e.size())) == it.key();
        });
        const QColor colour = entry == entries.end()
                                  ? QColor(Qt::white)
                                  : GroupColour(static_cast<int>(entry - entries.begin()));
        legend->setColor(colour);
        legend->setBorderColor(colour.darker(150));
        it->name = legend->name();
        it->colour = colour;
        drawn.push_back(std::move(*it));
    }
    points_->SetGroups(std::move(drawn));
    xAxis_->setTitleText(xBox_->currentText());
    yAxis_->setTitleText(yBox_->currentText());
    for (auto [axis, max, least] :
         {std::tuple{xAxis_, xMax, xLeast}, std::tuple{yAxis_, yMax, yLeast}}) {
        if (auto* log = qobject_cast<QLogValueAxis*>(axis)) {
            FitLogAxis(log, least > 0 ? least : 1, max);
        } else {
            FitAxis(qobject_cast<QValueAxis*>(axis), max);
        }
    }
    if (zoom_) {
        xAxis_->setRange(zoom_->left(), zoom_->right());
        yAxis_->setRange(zoom_->top(), zoom_->bottom());
    }
}

void BalanceChart::SetSelectedRows(const std::vector<int>& rows) {
    points_->SetSelectedRows({rows.begin(), rows.end()});
}

void BalanceChart::ZoomTo(const QRectF& values) {
    zoom_ = values;
    Refresh();
}

void BalanceChart::ZoomOut() {
    zoom_.reset();
    Refresh();
}

void BalanceChart::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && zoom_) {
        ZoomOut();
        return;
    }
    QWidget::keyPressEvent(event);
}

void BalanceChart::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    Refresh();
}

QMap<QString, QList<QPointF>> BalanceChart::PointsByRace() const {
    QMap<QString, QList<QPointF>> out;
    for (const PointCloud::Group& g : points_->Groups())
        out.insert(g.name, g.values);
    return out;
}

}  // namespace roster
