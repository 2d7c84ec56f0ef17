#include "balancechart.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QSignalBlocker>
#include <QSortFilterProxyModel>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <iterator>

#include "chartaxis.h"
#include "chartplot.h"
#include "columns.h"
#include "pointcloud.h"
#include "rostermodel.h"

namespace roster {

namespace {

// The least and most of an axis's values, and whether all are whole numbers.
struct Extent {
    double least = 0;          // 0 or below: the axis starts at 0 unless a value lies below
    double most = 1;           // at least 1: an empty chart still has an axis
    double leastPositive = 0;  // for a logarithmic axis; 0 while there is none
    bool whole = true;

    void Add(double value) {
        least = std::min(least, value);
        most = std::max(most, value);
        if (value > 0 && (leastPositive == 0 || value < leastPositive)) leastPositive = value;
        whole = whole && value == std::floor(value);
    }
};

// An axis fitted to its values, with room for the points on the edge. A linear one runs from 0
// (or the least value, where one lies below) and ends at a tick; its values are whole numbers,
// labelled as such, where every one is: ticks less than 1 apart (an empty folder, a column of
// zeros and ones) would repeat labels. A logarithmic one runs from the decade below the least
// positive value to the one above the most.
ChartAxis Fitted(const QString& title, bool log, const Extent& extent) {
    ChartAxis axis;
    axis.title = title;
    axis.log = log;
    if (log) {
        const double least = extent.leastPositive > 0 ? extent.leastPositive : 1;
        axis.min = std::pow(10, std::floor(std::log10(least)));
        axis.max = std::pow(10, std::ceil(std::log10(std::max(extent.most * 1.05, least * 10))));
    } else {
        axis.min = extent.least * 1.05;
        axis.max = extent.most * 1.05;
        axis.roundOut = true;
        axis.leastStep = extent.whole ? 1 : 0;
    }
    return axis;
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

    plot_ = new ChartPlot;
    plot_->setObjectName(QStringLiteral("chartPlot"));
    plot_->setAccessibleName(QStringLiteral("Balance chart"));
    plot_->setMinimumSize(280, 240);
    plot_->setToolTip(QStringLiteral(
        "Drag to select the units in a rectangle; Shift+drag zooms, Escape shows all"));
    connect(plot_, &ChartPlot::pointClicked, this, &BalanceChart::rowClicked);
    connect(plot_, &ChartPlot::pointHovered, this, &BalanceChart::ShowNameOf);
    connect(plot_, &ChartPlot::rowsChosen, this, &BalanceChart::rowsChosen);
    connect(plot_, &ChartPlot::zoomRequested, this, &BalanceChart::ZoomTo);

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
    layout->addWidget(plot_, 1);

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
    for (QCheckBox* box : {xLog_, yLog_})
        connect(box, &QCheckBox::toggled, this, &BalanceChart::Refresh);
    connect(trend_, &QCheckBox::toggled, plot_, &ChartPlot::SetTrendLines);
    Refresh();
}

const ChartAxis& BalanceChart::XAxis() const {
    return plot_->XAxis();
}

const ChartAxis& BalanceChart::YAxis() const {
    return plot_->YAxis();
}

const PointCloud* BalanceChart::Points() const {
    return &plot_->Points();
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

void BalanceChart::ShowNameOf(int row, const QPoint& screenPosition) {
    if (row < 0) return QToolTip::hideText();
    QToolTip::showText(screenPosition, model_->index(row, ColumnOfField("Name")).data().toString());
}

void BalanceChart::Refresh() {
    refresh_.stop();
    const int xColumn = xBox_->currentData().toInt();
    const int yColumn = yBox_->currentData().toInt();
    const int groupColumn = colourBox_->currentData().toInt();
    const auto entries = FieldOfColumn(groupColumn).entries;
    // By name: the legend lists the groups in the order of their names.
    QMap<QString, PointCloud::Group> groups;
    Extent xExtent, yExtent;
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
        xExtent.Add(x);
        yExtent.Add(y);
    }
    std::vector<PointCloud::Group> drawn;
    for (auto it = groups.begin(); it != groups.end(); ++it) {
        // A group's colour is its entry's, the same in every folder; a stored value that is
        // no entry of the list is white, apart from the nine.
        const auto entry = std::find_if(entries.begin(), entries.end(), [&](std::string_view e) {
            return QString::fromUtf8(e.data(), static_cast<qsizetype>(e.size())) == it.key();
        });
        it->name = it.key().isEmpty() ? QStringLiteral("(none)") : it.key();
        it->colour = entry == entries.end()
                         ? QColor(Qt::white)
                         : GroupColour(static_cast<int>(entry - entries.begin()));
        drawn.push_back(std::move(*it));
    }
    ChartAxis x = Fitted(xBox_->currentText(), xLog_->isChecked(), xExtent);
    ChartAxis y = Fitted(yBox_->currentText(), yLog_->isChecked(), yExtent);
    if (zoom_) {
        // Exactly the values zoomed to; an axis keeps its fit where the zoom spans no values
        // or, on a logarithmic axis, reaches 0 or below.
        const auto zoomed = [](ChartAxis& axis, double min, double max) {
            if (!(min < max) || (axis.log && min <= 0)) return;
            axis.min = min;
            axis.max = max;
            axis.roundOut = false;
            axis.leastStep = 0;
        };
        zoomed(x, zoom_->left(), zoom_->right());
        zoomed(y, zoom_->top(), zoom_->bottom());
    }
    plot_->SetGroups(std::move(drawn));
    plot_->SetAxes(x, y);
}

void BalanceChart::SetSelectedRows(const std::vector<int>& rows) {
    plot_->SetSelectedRows({rows.begin(), rows.end()});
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
    for (const PointCloud::Group& g : plot_->Points().Groups())
        out.insert(g.name, g.values);
    return out;
}

}  // namespace roster
