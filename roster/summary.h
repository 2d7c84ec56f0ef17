// Per-race figures of one numeric column over the rows the filter keeps: count, min, median,
// mean and max, one row per race (or per second race), as the Summary panel shows them. Clicking
// a figure selects the units it counts; Copy gives the table as tab-separated text with headers.
#pragma once

#include <QString>
#include <QTimer>
#include <QWidget>

#include <vector>

class QCheckBox;
class QComboBox;
class QSortFilterProxyModel;
class QTableWidget;

namespace roster {

class RosterModel;

struct RaceFigures {
    QString race;  // as the table shows it
    int count = 0;
    double min = 0;
    double median = 0;
    double mean = 0;
    double max = 0;
    std::vector<int> rows;  // the model's rows counted
};

// The figures of `column` for each value of `raceColumn`, over the rows `filter` keeps, by race
// name. A row without a value there (an unreadable file, a computed value that is none) is not
// counted.
std::vector<RaceFigures> Summarise(const RosterModel& model, const QSortFilterProxyModel& filter,
                                   int column, int raceColumn);
// The figures as tab-separated text: a header row, then one row per race; numbers as the panel
// shows them.
QString SummaryTsv(const std::vector<RaceFigures>& figures, const QString& groupTitle);
// A figure as the panel shows it: whole numbers without a fraction, others to 3 decimals.
QString FigureText(double value);

class SummaryPanel : public QWidget {
    Q_OBJECT

  public:
    SummaryPanel(RosterModel* model, QSortFilterProxyModel* filter, QWidget* parent = nullptr);

    QComboBox* ColumnBox() const { return columnBox_; }
    QCheckBox* SecondRaceBox() const { return secondRace_; }
    QTableWidget* Table() const { return table_; }
    const std::vector<RaceFigures>& Figures() const { return figures_; }
    // Works the figures out again now rather than when the event loop next runs.
    void Refresh();
    // Puts the table on the clipboard as tab-separated text with its headers.
    void Copy() const;

  signals:
    // The model's rows that a clicked figure counts.
    void rowsChosen(const std::vector<int>& rows);

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void FillColumnBox();
    void ScheduleRefresh();

    RosterModel* model_;
    QSortFilterProxyModel* filter_;
    QComboBox* columnBox_;
    QCheckBox* secondRace_;
    QTableWidget* table_;
    std::vector<RaceFigures> figures_;
    QTimer refresh_;
};

}  // namespace roster
