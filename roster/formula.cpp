// Formula over muparser: each number field a variable of the parser, set from the record before
// each evaluation (only the fields the expression uses).
#include "formula.h"

#include <muParser.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include "fieldcatalogue.h"

namespace roster {

namespace {

double Choose(double condition, double whenTrue, double whenFalse) {
    return condition != 0 ? whenTrue : whenFalse;
}

}  // namespace

struct Formula::Parser {
    mu::Parser parser;
    std::array<double, army::NumericFields.size()> values{};
    // The fields the expression uses, by their place in NumericFields.
    std::vector<std::size_t> used;
};

std::unique_ptr<Formula> Formula::Parse(const std::string& expression, Fault& fault) {
    auto p = std::make_unique<Parser>();
    try {
        for (std::size_t i = 0; i < army::NumericFields.size(); ++i)
            p->parser.DefineVar(std::string(army::NumericFields[i]->column), &p->values[i]);
        p->parser.DefineFun("if", Choose);
        p->parser.SetExpr(expression);
        // muparser parses on the first evaluation; the used fields are known from then on.
        (void)p->parser.Eval();
        if (p->parser.GetNumResults() != 1) {
            fault = {"A column takes one value; the expression gives " +
                         std::to_string(p->parser.GetNumResults()) + ".",
                     -1};
            return nullptr;
        }
        for (const auto& [name, variable] : p->parser.GetUsedVar())
            p->used.push_back(static_cast<std::size_t>(variable - p->values.data()));
    } catch (const mu::Parser::exception_type& e) {
        // muparser counts the end of the text one past its last character.
        fault = {e.GetMsg(), std::min(e.GetPos(), static_cast<int>(expression.size()))};
        if (fault.position >= 0 && fault.message.find("position") == std::string::npos) {
            fault.message += " at position " + std::to_string(fault.position);
        }
        return nullptr;
    }
    return std::unique_ptr<Formula>(new Formula(std::move(p)));
}

Formula::Formula(std::unique_ptr<Parser> parser) : parser_(std::move(parser)) {}

Formula::~Formula() = default;

std::optional<double> Formula::Evaluate(const army::TArmyRecord& rec) const {
    for (const std::size_t i : parser_->used)
        parser_->values[i] = army::GetNumber(rec, army::NumericFields[i]->field);
    try {
        const double value = parser_->parser.Eval();
        if (!std::isfinite(value)) return std::nullopt;
        return value;
    } catch (const mu::Parser::exception_type&) {
        return std::nullopt;  // muparser reports some faults of values, not of the expression
    }
}

}  // namespace roster
