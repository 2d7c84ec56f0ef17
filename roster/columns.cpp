#include "columns.h"

#include <array>
#include <stdexcept>
#include <string_view>

namespace roster {

namespace {

// The record fields in the window's tab order.
constexpr std::array<std::string_view, 25> kTabOrder = {
    "Name",        "Strength",     "Hits",          "Move",        "View",
    "Medal",       "Cost",         "Turns",         "Setup",       "Upkeep",
    "SpecialCode", "SpecialValue", "CombatTerrain", "CombatValue", "Race",
    "SecondRace",  "MoveBonus1",   "MoveBonus2",    "MoveBonus3",  "MoveBonus4",
    "MoveSound",   "Sounds",       "Facing",        "Description", "Sign",
};

const std::array<const cli::EditField*, kTabOrder.size()>& Fields() {
    static const auto fields = [] {
        std::array<const cli::EditField*, kTabOrder.size()> out{};
        for (std::size_t i = 0; i < kTabOrder.size(); ++i) {
            out[i] = cli::FindEditField(kTabOrder[i]);
            if (!out[i]) throw std::logic_error("no edit field for a roster column");
        }
        return out;
    }();
    return fields;
}

}  // namespace

int ColumnCount() {
    return static_cast<int>(kTabOrder.size()) + 1;
}

QString ColumnTitle(int column) {
    if (column == kFileColumn) return QStringLiteral("File");
    const std::string_view label = FieldOfColumn(column).label;
    return QString::fromUtf8(label.data(), static_cast<qsizetype>(label.size()));
}

const cli::EditField& FieldOfColumn(int column) {
    return *Fields().at(static_cast<std::size_t>(column - 1));
}

bool IsNumberColumn(int column) {
    return column != kFileColumn && FieldOfColumn(column).kind == cli::ValueKind::Number;
}

int ColumnOfField(std::string_view fieldName) {
    for (std::size_t i = 0; i < kTabOrder.size(); ++i) {
        if (kTabOrder[i] == fieldName) return static_cast<int>(i) + 1;
    }
    return -1;
}

}  // namespace roster
