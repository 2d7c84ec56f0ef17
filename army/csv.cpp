#include "csv.h"

#include <algorithm>

namespace csv {

ParseError::ParseError(int line, const std::string& what, bool endedInQuotes)
    : std::runtime_error("line " + std::to_string(line) + ": " + what),
      line_(line),
      endedInQuotes_(endedInQuotes) {}

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The separator the first record uses: ';' when it holds a ';' but no ',' outside quotes.
char SeparatorOf(std::string_view text) {
    bool quoted = false;
    bool semicolon = false;
    for (const char c : text) {
        if (c == '"') quoted = !quoted;
        if (quoted) continue;
        if (c == '\n') break;
        if (c == ',') return ',';
        semicolon = semicolon || c == ';';
    }
    return semicolon ? ';' : ',';
}

// Reads the records of one text, field by field, keeping the line and column it is at.
class Parser {
  public:
    explicit Parser(std::string_view text) : text_(text), separator_(SeparatorOf(text)) {}

    std::vector<Row> Records() {
        std::size_t kept = 0;  // the records up to the last one that is no blank line
        while (i_ < text_.size()) {
            const bool blank = AtRecordEnd();
            rows_.push_back(Record());
            if (!blank) kept = rows_.size();
        }
        rows_.resize(kept);
        lastQuoted_.resize(kept);
        DropTrailingEmptyColumn();
        return std::move(rows_);
    }

  private:
    bool AtRecordEnd() const {
        return i_ >= text_.size() || text_[i_] == '\n' || text_.substr(i_, 2) == "\r\n";
    }
    bool AtFieldEnd() const { return AtRecordEnd() || text_[i_] == separator_; }

    // "column 3 (Name)" once the header names the columns, else "column 3".
    std::string Column(std::size_t index) const {
        std::string where = "column " + std::to_string(index + 1);
        if (!rows_.empty() && index < rows_.front().cells.size()) {
            where += " (" + rows_.front().cells[index] + ")";
        }
        return where;
    }
    [[noreturn]] void Fail(int line, std::size_t column, const std::string& what,
                           bool endedInQuotes = false) const {
        throw ParseError(line, Column(column) + ": " + what, endedInQuotes);
    }

    Row Record() {
        Row row{line_, {}};
        for (;;) {
            const bool quoted = i_ < text_.size() && text_[i_] == '"';
            row.cells.push_back(Field(row.cells.size()));
            if (AtRecordEnd()) {
                lastQuoted_.push_back(quoted);
                break;
            }
            ++i_;  // the separator
        }
        i_ += text_.substr(i_, 2) == "\r\n" ? 2 : (i_ < text_.size() ? 1 : 0);
        ++line_;
        return row;
    }

    std::string Field(std::size_t column) {
        return i_ < text_.size() && text_[i_] == '"' ? QuotedField(column) : PlainField(column);
    }

    std::string PlainField(std::size_t column) {
        std::string cell;
        while (!AtFieldEnd()) {
            if (text_[i_] == '"') Fail(line_, column, "a quote inside an unquoted field");
            cell.push_back(text_[i_++]);
        }
        return cell;
    }

    std::string QuotedField(std::size_t column) {
        const int opened = line_;
        std::string cell;
        for (++i_;; ++i_) {
            if (i_ >= text_.size()) Fail(opened, column, "a quoted field is not closed", true);
            const char c = text_[i_];
            if (c == '"' && text_.substr(i_ + 1, 1) != "\"") break;
            if (c == '"') ++i_;  // a doubled quote stands for one
            if (c == '\n') ++line_;
            cell.push_back(c);
        }
        ++i_;  // the closing quote
        if (!AtFieldEnd()) Fail(line_, column, "text after the closing quote of a field");
        return cell;
    }

    // A spreadsheet may end every record with a separator: a header whose last column has no
    // name stands for no column, and that empty cell is dropped from every record that has it.
    // An empty cell in quotes ("") is one written on purpose, never such a separator.
    void DropTrailingEmptyColumn() {
        if (rows_.empty() || rows_.front().cells.size() < 2 ||
            !rows_.front().cells.back().empty() || lastQuoted_.front())
            return;
        const std::size_t width = rows_.front().cells.size();
        for (std::size_t r = 0; r < rows_.size(); ++r) {
            std::vector<std::string>& cells = rows_[r].cells;
            if (cells.size() == width && cells.back().empty() && !lastQuoted_[r]) cells.pop_back();
        }
    }

    std::string_view text_;
    char separator_;
    std::size_t i_ = 0;
    int line_ = 1;
    std::vector<Row> rows_;
    std::vector<bool> lastQuoted_;  // per record: whether its last field was in quotes
};

}  // namespace

std::vector<Row> Parse(std::string_view text) {
    if (text.substr(0, 3) == kByteOrderMark) text.remove_prefix(3);
    return Parser(text).Records();
}

namespace {

bool NeedsQuotes(std::string_view value) {
    // One pass over the text: the characters that need quotes are few and all below 'A'.
    const bool special = std::any_of(value.begin(), value.end(), [](char c) {
        return c == ',' || c == '"' || c == '\r' || c == '\n';
    });
    // A leading byte order mark is quoted too, since reading drops one at the start of a text.
    return special || (!value.empty() && (value.front() == ' ' || value.back() == ' ')) ||
           value.substr(0, 3) == kByteOrderMark;
}

// `value` in quotes, with each quote doubled, added to the end of `out`.
void AppendInQuotes(std::string& out, std::string_view value) {
    out.push_back('"');
    for (char c : value) {
        if (c == '"') out.push_back('"');
        out.push_back(c);
    }
    out.push_back('"');
}

}  // namespace

void AppendField(std::string& out, std::string_view value) {
    if (NeedsQuotes(value)) {
        AppendInQuotes(out, value);
    } else {
        out += value;
    }
}

std::string Field(std::string_view value) {
    std::string out;
    AppendField(out, value);
    return out;
}

void AppendRecord(std::string& out, const std::vector<std::string>& fields) {
    // An empty last field is written quoted: unquoted, a record of one empty field would be a
    // blank line, which reading drops at the end of a text, and a header ending in an empty
    // field would be read as a spreadsheet's separator after the last column. The one field of
    // a record of one is quoted where it holds a ';': as the first record, with no ',' outside
    // quotes, it would make ';' the separator.
    if (fields.size() == 1 && fields.front().find(';') != std::string::npos) {
        AppendInQuotes(out, fields.front());
        out += "\r\n";
        return;
    }
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) out.push_back(',');
        if (i + 1 == fields.size() && fields[i].empty()) {
            out += "\"\"";
        } else {
            AppendField(out, fields[i]);
        }
    }
    out += "\r\n";
}

std::string Record(const std::vector<std::string>& fields) {
    std::string out;
    AppendRecord(out, fields);
    return out;
}

bool StartsLikeAFormula(std::string_view text) {
    return !text.empty() && kFormulaStarts.find(text.front()) != std::string_view::npos;
}

std::string ForSpreadsheet(std::string text) {
    if (StartsLikeAFormula(text)) text.insert(text.begin(), '\'');
    return text;
}

std::string FromSpreadsheet(const std::string& cell) {
    return cell.starts_with('\'') ? cell.substr(1) : cell;
}

}  // namespace csv
