/*
 * Reads and writes CSV text. Parse splits a whole text into rows of cells, keeping each row's
 * starting line for messages. Field and Record produce text that Parse reads back into the same
 * cells. Rows end in CRLF or LF.
 */
#include "csv.h"

namespace csv {

ParseError::ParseError(int line, const std::string& what)
    : std::runtime_error("line " + std::to_string(line) + ": " + what), line_(line) {}

std::vector<Row> Parse(std::string_view text) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    std::vector<Row> rows;
    int line = 1;
    std::size_t i = 0;
    // An empty text gives no rows, and a final line end adds no empty row, since the loop stops
    // once i reaches the end.
    while (i < text.size()) {
        // row.line is the line the row starts on; newlines inside quoted fields advance line, so
        // later rows keep true numbers.
        Row row{line, {}};
        for (;;) {  // one field per turn
            std::string cell;
            if (i < text.size() && text[i] == '"') {
                // An unclosed quote is reported at the line where it opened, not at the end of the
                // text.
                const int opened = line;
                ++i;
                for (;;) {
                    if (i >= text.size()) throw ParseError(opened, "a quoted field is not closed");
                    const char c = text[i++];
                    if (c == '"') {
                        // A doubled quote inside quotes is one literal quote: "a""b" gives a"b.
                        if (i < text.size() && text[i] == '"') {
                            cell.push_back('"');
                            ++i;
                            continue;
                        }
                        break;
                    }
                    if (c == '\n') ++line;
                    cell.push_back(c);
                }
                // Only a comma or a line end may follow a closing quote, so "ab"c is refused.
                if (i < text.size() && text[i] != ',' && text[i] != '\n' &&
                    text.substr(i, 2) != "\r\n") {
                    throw ParseError(line, "text after the closing quote of a field");
                }
            } else {
                while (i < text.size() && text[i] != ',' && text[i] != '\n' &&
                       text.substr(i, 2) != "\r\n") {
                    if (text[i] == '"') throw ParseError(line, "a quote inside an unquoted field");
                    cell.push_back(text[i++]);
                }
            }
            row.cells.push_back(std::move(cell));
            // A trailing comma means one more field follows, so a,b, gives three cells, the last
            // empty.
            if (i < text.size() && text[i] == ',') {
                ++i;
                continue;
            }
            break;
        }
        if (text.substr(i, 2) == "\r\n")
            i += 2;
        else if (i < text.size())
            ++i;  // '\n'
        ++line;
        rows.push_back(std::move(row));
    }
    return rows;
}

std::string Field(std::string_view value) {
    // A leading byte order mark is quoted too, since reading drops one at the start of a text.
    const bool quote = value.find_first_of(",\"\r\n") != std::string_view::npos ||
                       (!value.empty() && (value.front() == ' ' || value.back() == ' ')) ||
                       value.substr(0, 3) == "\xEF\xBB\xBF";
    // For example, a,b and " x" (leading space) come out quoted, while plain x is returned
    // unchanged.
    if (!quote) return std::string(value);
    std::string out = "\"";
    for (char c : value) {
        if (c == '"') out.push_back('"');
        out.push_back(c);
    }
    out.push_back('"');
    return out;
}

std::string Record(const std::vector<std::string>& fields) {
    std::string out;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) out.push_back(',');
        out += Field(fields[i]);
    }
    // Each record ends in CRLF, which Parse accepts as a line end.
    out += "\r\n";
    return out;
}

}  // namespace csv
