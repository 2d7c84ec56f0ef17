/*
 * Sums up one numeric column per race over the rows the filter keeps, and shows the figures in a
 * panel's table. Summarise groups the kept rows by the text of the race column, skipping
 * unreadable units and cells with no number, and works out the count, minimum, median, mean and
 * maximum of each group. The panel's column box lists the model's numeric columns and is filled
 * again whenever columns are added or removed. Changes to the filter, the column or the race
 * choice only schedule a refresh through a single-shot timer, and only while the panel is visible;
 * showing the panel refreshes it at once. Clicking a row emits the model rows it counted, and Copy
 * puts the table on the clipboard as tab-separated text.
 */
#include "summary.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMap>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSortFilterProxyModel>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <numeric>

#include "columns.h"
#include "rostermodel.h"

namespace roster {

namespace {

const QStringList kFigureTitles{QStringLiteral("Count"), QStringLiteral("Min"),
                                QStringLiteral("Median"), QStringLiteral("Mean"),
                                QStringLiteral("Max")};

// Needs at least one value, which Summarise guarantees. nth_element leaves every value before the
// middle no greater than it, so for an even count the lower middle is the largest of those: for
// {4, 1, 3, 2}, middle is 2, upper is 3, lower is 2, and the median is 2.5.
double Median(std::vector<double>& values) {
    const std::size_t middle = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle),
                     values.end());
    const double upper = values[middle];
    if (values.size() % 2) return upper;
    const double lower =
        *std::max_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle));
    return (lower + upper) / 2;
}

QStringList FigureTexts(const RaceFigures& f) {
    return {QString::number(f.count), FigureText(f.min), FigureText(f.median), FigureText(f.mean),
            FigureText(f.max)};
}

}  // namespace

QString FigureText(double value) {
    if (value == std::floor(value) && std::abs(value) < 1e15) {
        return QString::number(static_cast<long long>(value));
    }
    return QString::number(value, 'f', 3);
}

std::vector<RaceFigures> Summarise(const RosterModel& model, const QSortFilterProxyModel& filter,
                                   int column, int raceColumn) {
    // QMap orders its keys, so the figures come out sorted by race text; each value keeps its
    // model row for rowsChosen.
    QMap<QString, std::vector<std::pair<double, int>>> byRace;  // sorted by race
    for (int r = 0; r < filter.rowCount(); ++r) {
        // Filter rows are mapped to model rows, so the rows in each group are model rows, whatever
        // the sorting.
        const int row = filter.mapToSource(filter.index(r, 0)).row();
        if (!model.Unit(row).Readable()) continue;
        const QVariant value = model.index(row, column).data(kNumberRole);
        // A cell with no number (an invalid kNumberRole value) is not counted in any group.
        if (!value.isValid()) continue;
        byRace[model.index(row, raceColumn).data().toString()].emplace_back(value.toDouble(), row);
    }
    std::vector<RaceFigures> figures;
    for (auto it = byRace.begin(); it != byRace.end(); ++it) {
        RaceFigures f;
        f.race = it.key();
        std::vector<double> values;
        for (const auto& [value, row] : it.value()) {
            values.push_back(value);
            f.rows.push_back(row);
        }
        // Each group holds at least one value, so the division and the min and max are always
        // defined; Median reorders the values, which no longer matters once those are taken.
        f.count = static_cast<int>(values.size());
        const auto [min, max] = std::minmax_element(values.begin(), values.end());
        f.min = *min;
        f.max = *max;
        f.mean = std::accumulate(values.begin(), values.end(), 0.0) / f.count;
        f.median = Median(values);
        figures.push_back(std::move(f));
    }
    return figures;
}

QString SummaryTsv(const std::vector<RaceFigures>& figures, const QString& groupTitle) {
    // A header row (the group's title and then the figures' titles), then one row for each race,
    // each line ending in a newline.
    QString text = (QStringList{groupTitle} + kFigureTitles).join(u'\t') + u'\n';
    for (const RaceFigures& f : figures)
        text += (QStringList{f.race} + FigureTexts(f)).join(u'\t') + u'\n';
    return text;
}

SummaryPanel::SummaryPanel(RosterModel* model, QSortFilterProxyModel* filter, QWidget* parent)
    : QWidget(parent),
      model_(model),
      filter_(filter),
      columnBox_(new QComboBox),
      secondRace_(new QCheckBox(QStringLiteral("By &second race"))),
      table_(new QTableWidget(0, 6)) {
    setObjectName(QStringLiteral("summaryPanel"));
    columnBox_->setObjectName(QStringLiteral("summaryColumn"));
    secondRace_->setObjectName(QStringLiteral("summarySecondRace"));
    table_->setObjectName(QStringLiteral("summaryTable"));
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->verticalHeader()->hide();
    table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 6);
    table_->setSelectionBehavior(QAbstractItemView::SelectItems);
    auto* copy = new QPushButton(QStringLiteral("Cop&y"));
    copy->setObjectName(QStringLiteral("summaryCopy"));
    copy->setToolTip(QStringLiteral("Copies the table as tab-separated text with its headers"));

    auto* label = new QLabel(QStringLiteral("Col&umn:"));
    label->setBuddy(columnBox_);
    auto* top = new QHBoxLayout;
    top->addWidget(label);
    top->addWidget(columnBox_, 1);
    top->addWidget(secondRace_);
    top->addWidget(copy);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(top);
    layout->addWidget(table_, 1);
    FillColumnBox();
    columnBox_->setCurrentIndex(columnBox_->findData(ColumnOfField("Strength")));

    // A zero-interval single-shot timer folds the signals of one pass of the event loop into one
    // Refresh.
    refresh_.setSingleShot(true);
    refresh_.setInterval(0);
    connect(&refresh_, &QTimer::timeout, this, &SummaryPanel::Refresh);
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved}) {
        connect(filter_, signal, this, &SummaryPanel::ScheduleRefresh);
    }
    connect(filter_, &QAbstractItemModel::modelReset, this, &SummaryPanel::ScheduleRefresh);
    connect(filter_, &QAbstractItemModel::layoutChanged, this, &SummaryPanel::ScheduleRefresh);
    connect(filter_, &QAbstractItemModel::dataChanged, this, &SummaryPanel::ScheduleRefresh);
    connect(model_, &QAbstractItemModel::columnsInserted, this, &SummaryPanel::FillColumnBox);
    connect(model_, &QAbstractItemModel::columnsRemoved, this, &SummaryPanel::FillColumnBox);
    connect(columnBox_, &QComboBox::currentIndexChanged, this, &SummaryPanel::ScheduleRefresh);
    connect(secondRace_, &QCheckBox::toggled, this, &SummaryPanel::ScheduleRefresh);
    connect(copy, &QPushButton::clicked, this, &SummaryPanel::Copy);
    connect(table_, &QTableWidget::cellClicked, this, [this](int row, int) {
        // The check keeps a click from reading past figures_ in case the table and the figures
        // disagree.
        if (row >= 0 && row < static_cast<int>(figures_.size())) {
            emit rowsChosen(figures_[static_cast<std::size_t>(row)].rows);
        }
    });
}

void SummaryPanel::FillColumnBox() {
    // The title and the column number are taken before the box is cleared, to choose the same
    // column again afterwards.
    const QString current = columnBox_->currentText();
    const int currentColumn = columnBox_->currentData().toInt();
    {
        // Blocks currentIndexChanged while the box is rebuilt; one ScheduleRefresh follows
        // instead.
        const QSignalBlocker quiet(columnBox_);
        columnBox_->clear();
        for (int c = 0; c < model_->columnCount(); ++c) {
            if (model_->IsNumeric(c)) {
                columnBox_->addItem(model_->headerData(c, Qt::Horizontal).toString(), c);
            }
        }
        // The column chosen stays chosen where it is still there, by its title (a computed
        // column removed before it moves it to another place).
        int at = columnBox_->findText(current);
        if (at < 0) at = columnBox_->findData(currentColumn);
        // Falls back to the first numeric column when the one chosen is gone.
        columnBox_->setCurrentIndex(std::max(at, 0));
    }
    ScheduleRefresh();
}

void SummaryPanel::ScheduleRefresh() {
    // A hidden panel is not refreshed; showEvent catches it up.
    if (isVisible()) refresh_.start();
}

void SummaryPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    Refresh();
}

void SummaryPanel::Refresh() {
    // Stops a pending refresh so it does not repeat this one.
    refresh_.stop();
    const int raceColumn = ColumnOfField(secondRace_->isChecked() ? "SecondRace" : "Race");
    figures_ = Summarise(*model_, *filter_, columnBox_->currentData().toInt(), raceColumn);
    table_->setHorizontalHeaderLabels(
        QStringList{model_->headerData(raceColumn, Qt::Horizontal).toString()} + kFigureTitles);
    table_->setRowCount(static_cast<int>(figures_.size()));
    for (int r = 0; r < table_->rowCount(); ++r) {
        const RaceFigures& f = figures_[static_cast<std::size_t>(r)];
        const QStringList texts = QStringList{f.race} + FigureTexts(f);
        for (int c = 0; c < texts.size(); ++c) {
            auto* item = new QTableWidgetItem(texts[c]);
            // The figures are right-aligned, the race text is not.
            if (c > 0) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            item->setToolTip(QStringLiteral("Click to select the %1 units counted").arg(f.count));
            table_->setItem(r, c, item);
        }
    }
    table_->resizeColumnsToContents();
}

void SummaryPanel::Copy() const {
    // The header item is null before the first Refresh, so the group title then falls back to
    // "Race".
    QApplication::clipboard()->setText(SummaryTsv(
        figures_, table_->horizontalHeaderItem(0) ? table_->horizontalHeaderItem(0)->text()
                                                  : QStringLiteral("Race")));
}

}  // namespace roster
