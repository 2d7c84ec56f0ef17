#include "balancechart.h"

#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QScatterSeries>
#include <QSignalBlocker>
#include <QSortFilterProxyModel>
#include <QToolTip>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>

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

}  // namespace

BalanceChart::BalanceChart(RosterModel* model, QSortFilterProxyModel* filter, QWidget* parent)
    : QWidget(parent), model_(model), filter_(filter) {
    setObjectName(QStringLiteral("balanceChart"));
    xBox_ = ColumnBox(ColumnOfField("Strength"));
    yBox_ = ColumnBox(ColumnOfField("Cost"));
    xBox_->setObjectName(QStringLiteral("chartXColumn"));
    yBox_->setObjectName(QStringLiteral("chartYColumn"));

    chart_ = new QChart;
    chart_->legend()->setAlignment(Qt::AlignBottom);
    xAxis_ = new QValueAxis;
    yAxis_ = new QValueAxis;
    xAxis_->setLabelFormat(QStringLiteral("%d"));
    yAxis_->setLabelFormat(QStringLiteral("%d"));
    chart_->addAxis(xAxis_, Qt::AlignBottom);
    chart_->addAxis(yAxis_, Qt::AlignLeft);
    points_ = new PointCloud(chart_, xAxis_, yAxis_);
    connect(points_, &PointCloud::pointClicked, this, &BalanceChart::rowClicked);
    connect(points_, &PointCloud::pointHovered, this, &BalanceChart::ShowNameOf);
    chartView_ = new QChartView(chart_);
    chartView_->setRenderHint(QPainter::Antialiasing);
    chartView_->setMinimumSize(280, 240);

    auto* axes = new QHBoxLayout;
    auto* yLabel = new QLabel(QStringLiteral("Ve&rtical:"));
    yLabel->setBuddy(yBox_);
    auto* xLabel = new QLabel(QStringLiteral("&Horizontal:"));
    xLabel->setBuddy(xBox_);
    axes->addWidget(yLabel);
    axes->addWidget(yBox_, 1);
    axes->addWidget(xLabel);
    axes->addWidget(xBox_, 1);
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
    connect(xBox_, &QComboBox::currentIndexChanged, this, &BalanceChart::ScheduleRefresh);
    connect(yBox_, &QComboBox::currentIndexChanged, this, &BalanceChart::ScheduleRefresh);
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

QScatterSeries* BalanceChart::LegendOfRace(const QString& race) {
    if (QScatterSeries* s = legend_.value(race)) return s;
    auto* s = new QScatterSeries;
    s->setName(race.isEmpty() ? QStringLiteral("(no race)") : race);
    s->setMarkerSize(PointCloud::kMarkerSize);
    chart_->addSeries(s);
    s->attachAxis(xAxis_);
    s->attachAxis(yAxis_);
    legend_.insert(race, s);
    return s;
}

void BalanceChart::ShowNameOf(int row, const QPoint& screenPosition) {
    if (row < 0) return QToolTip::hideText();
    QToolTip::showText(screenPosition, model_->index(row, ColumnOfField("Name")).data().toString());
}

void BalanceChart::Refresh() {
    refresh_.stop();
    const int xColumn = xBox_->currentData().toInt();
    const int yColumn = yBox_->currentData().toInt();
    const int raceColumn = ColumnOfField("Race");
    QMap<QString, PointCloud::Group> groups;
    double xMax = 1, yMax = 1;
    for (int r = 0; r < filter_->rowCount(); ++r) {
        const int row = filter_->mapToSource(filter_->index(r, 0)).row();
        // A base folder's removed row is none of the folder's units.
        if (!model_->Unit(row).Readable() || model_->IsRemovedRow(row)) continue;
        const QVariant xValue = model_->index(row, xColumn).data(kNumberRole);
        const QVariant yValue = model_->index(row, yColumn).data(kNumberRole);
        if (!xValue.isValid() || !yValue.isValid()) continue;  // a computed value that is none
        const double x = xValue.toDouble();
        const double y = yValue.toDouble();
        PointCloud::Group& group = groups[model_->index(row, raceColumn).data().toString()];
        group.values.append({x, y});
        group.rows.push_back(row);
        xMax = std::max(xMax, x);
        yMax = std::max(yMax, y);
    }
    for (const QString& race : legend_.keys()) {
        if (groups.contains(race)) continue;
        QScatterSeries* gone = legend_.take(race);
        chart_->removeSeries(gone);
        delete gone;
    }
    std::vector<PointCloud::Group> drawn;
    for (auto it = groups.begin(); it != groups.end(); ++it) {
        const QScatterSeries* legend = LegendOfRace(it.key());
        it->name = legend->name();
        it->colour = legend->color();
        drawn.push_back(std::move(*it));
    }
    points_->SetGroups(std::move(drawn));
    xAxis_->setTitleText(xBox_->currentText());
    yAxis_->setTitleText(yBox_->currentText());
    for (auto [axis, max] : {std::pair{xAxis_, xMax}, std::pair{yAxis_, yMax}})
        FitAxis(axis, max);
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
