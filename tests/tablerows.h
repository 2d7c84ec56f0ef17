// How the tests' tables of cases are named and printed by GoogleTest: each row by its own
// `name`, on every system the tests run on.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>

namespace tablerows {

// The name GoogleTest gives a row: the row's own `name`.
struct RowName {
    template <typename Row>
    std::string operator()(const ::testing::TestParamInfo<Row>& info) const {
        return info.param.name;
    }
};

// How GoogleTest prints a row (in its test list and failures): by its name, not its bytes.
// GoogleTest finds it through the row's own namespace: a file that keeps its rows in an unnamed
// namespace says `using tablerows::PrintTo;` there.
template <typename Row>
requires requires(const Row& row) {
    std::string_view(row.name);
}
void PrintTo(const Row& row, std::ostream* os) {
    *os << row.name;
}

}  // namespace tablerows
