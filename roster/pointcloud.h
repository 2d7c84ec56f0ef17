// The balance chart's points, painted in one go, each group in its colour, and found under the
// mouse by the cloud itself: thousands of units cost a few milliseconds, where an object per
// point would take seconds.
//
// Points that share one value are spread by a small jitter of a few pixels, the same for a row
// every time, and all are drawn a little translucent, so that many units on one value do not
// read as one. Selected rows are ringed. Each group may have its trend line (least squares).
// Positions are those of the plot frame the cloud is drawn in; a point whose value lies beyond
// an axis's ends, or has no place on a logarithmic axis (0 or less), is not drawn.
#pragma once

#include <QColor>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <optional>
#include <unordered_set>
#include <utility>
#include <vector>

class QPainter;

namespace roster {

struct PlotFrame;

class PointCloud {
  public:
    // Points with the same colour and legend entry: values on the chart's axes, and the row
    // each one stands for.
    struct Group {
        QString name;
        QColor colour;
        QList<QPointF> values;
        std::vector<int> rows;
    };

    static constexpr qreal kMarkerSize = 9;
    static constexpr qreal kJitter = 3;  // pixels, at most, either way
    // How far a drawn point reaches beyond its value's position: its marker and its jitter.
    static constexpr qreal kReach = kMarkerSize / 2 + 1 + kJitter;

    explicit PointCloud(const PlotFrame& frame) : frame_(frame) {}

    void SetGroups(std::vector<Group> groups);
    const std::vector<Group>& Groups() const { return groups_; }
    void SetSelectedRows(std::unordered_set<int> rows) { selected_ = std::move(rows); }
    const std::unordered_set<int>& SelectedRows() const { return selected_; }
    void SetTrendLines(bool shown) { trendLines_ = shown; }
    bool TrendLines() const { return trendLines_; }
    // A group's trend line, y = a + b x, by least squares; none for fewer than two distinct x.
    static std::optional<std::pair<double, double>> TrendOf(const Group& group);
    // Where a value lies in the plot (none where a logarithmic axis has no place for it).
    std::optional<QPointF> PositionOf(const QPointF& value) const;
    // Where a row's point is drawn: its value's position, spread by its jitter; none where the
    // point is not drawn.
    std::optional<QPointF> DrawnPosition(const Group& group, qsizetype point) const;
    // The row of the point drawn at a position, or -1.
    int RowAt(const QPointF& position) const;
    // The rows whose points are drawn within a rectangle.
    std::vector<int> RowsWithin(const QRectF& area) const;
    // The points, the rings of the selected ones, and the trend lines where they are shown.
    void Paint(QPainter& painter) const;

  private:
    void PaintTrendLine(QPainter& painter, const Group& group) const;

    const PlotFrame& frame_;
    std::vector<Group> groups_;
    // Each group's points' jitter in pixels; zero where a point's value is its alone.
    std::vector<std::vector<QPointF>> jitter_;
    std::unordered_set<int> selected_;
    bool trendLines_ = false;
};

}  // namespace roster
