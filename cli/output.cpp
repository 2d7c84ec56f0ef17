/*
 * Turns loaded records into show's aligned text and JSON, and into the change lines that import
 * --dry-run and diff print. Each field comes from EditFields in its order and is rendered through
 * army::ShowValue. A value the window cannot show keeps its stored text and adds what the window
 * shows instead: as a bracketed note in text, and under StoredOnly in JSON. With raw output,
 * RawFields adds four fields the window never lists. ChangedFields wraps army::ShownDifferences,
 * making one ChangeLine per difference, with both values escaped by Printable.
 */
#include "output.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <span>
#include <vector>

#include "codepage.h"
#include "commandfields.h"
#include "fieldcatalogue.h"
#include "messages.h"
#include "record.h"
#include "recorddiff.h"

namespace cli {

namespace {

// Two lowercase hex digits per byte, high nibble first: the bytes {0x0A, 0xFF} give "0aff", and an
// empty span gives an empty string.
std::string Hex(std::span<const std::uint8_t> bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (std::uint8_t b : bytes) {
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
    }
    return out;
}

// A JSON string. Text that is not UTF-8 (a path) is read through the code page.
std::string Json(std::string_view text) {
    // Utf8ToChars serves only as a test. Text it accepts is copied as it is; other text is read
    // byte by byte through the code page and re-encoded with CharsToUtf8.
    std::optional<std::u32string> chars = army::Utf8ToChars(text);
    const std::string utf8 =
        chars ? std::string(text) : army::CharsToUtf8(army::BytesToChars(text));
    std::string out = "\"";
    for (char c : utf8) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(c);
        } else if (u < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", u);
            out += buf;
        } else {
            out.push_back(c);
        }
    }
    return out + "\"";
}

// The fields a save derives and the bytes the editor never interprets.
struct RawField {
    std::string name;
    std::string value;
    bool number;  // else a text
};

// SoundMarker alone is marked as a number, so JSON prints it unquoted; the opaque bytes become hex
// strings.
std::vector<RawField> RawFields(const army::TArmyRecord& rec) {
    namespace af = army::ArmyFields;
    return {
        {"FileStem", army::CharsToUtf8(army::BytesToChars(army::FieldToStr(rec, af::FileStem))),
         false},
        {"SoundMarker", std::to_string(army::GetNumber(rec, af::SoundMarker)), true},
        {"Opaque1", Hex(army::FieldBytes(rec, af::Opaque1)), false},
        {"Opaque2", Hex(army::FieldBytes(rec, af::Opaque2)), false},
    };
}

}  // namespace

std::string EditorShows(const std::string& windowShows) {
    // An empty window text is reported as "no entry" rather than as empty quotes.
    return windowShows.empty() ? "no entry" : "\"" + windowShows + "\"";
}

void PrintText(const LoadedFile& file, bool named, bool raw) {
    constexpr int kLabelWidth = 22;
    auto line = [](const std::string& label, const std::string& value) {
        std::string indented = value;
        // After each line break, 24 spaces are inserted (two of indent plus the label width), so
        // continuation lines align under the value.
        for (std::size_t at = 0; (at = indented.find('\n', at)) != std::string::npos; ++at) {
            indented.insert(at + 1, std::string(kLabelWidth + 2, ' '));
        }
        // A label of 22 characters or more gets no padding, and its value follows it directly.
        std::cout << "  " << label
                  << std::string(kLabelWidth - std::min<std::size_t>(label.size(), kLabelWidth),
                                 ' ')
                  << indented << '\n';
    };
    if (named) std::cout << file.path << '\n';
    for (const EditField& f : EditFields()) {
        const ShownValue shown = army::ShowValue(file.rec, f);
        std::string value = shown.text;
        if (shown.windowShows) {
            value += "  [stored value; the editor shows " + EditorShows(*shown.windowShows) + "]";
        }
        line(std::string(f.name), value);
    }
    if (raw) {
        for (const RawField& field : RawFields(file.rec))
            line(field.name, field.value);
    }
}

std::string JsonObject(const LoadedFile& file, bool raw) {
    // Fields follow File in EditFields order. Numbers are written bare; everything else is written
    // as a JSON string.
    std::string out = "  {\"File\": " + Json(file.path);
    std::string storedOnly;
    for (const EditField& f : EditFields()) {
        const ShownValue shown = army::ShowValue(file.rec, f);
        const bool number = f.kind == ValueKind::Number;
        out += ", " + Json(f.column) + ": " + (number ? shown.text : Json(shown.text));
        if (shown.windowShows) {
            // Each field the window cannot show adds the window's text here, while the main entry
            // keeps the stored value. StoredOnly is an empty object when the window can show every
            // value.
            storedOnly += (storedOnly.empty() ? "" : ", ") + Json(f.column) + ": " +
                          (number ? *shown.windowShows : Json(*shown.windowShows));
        }
    }
    out += ", \"StoredOnly\": {" + storedOnly + "}";
    if (raw) {
        for (const RawField& field : RawFields(file.rec)) {
            out +=
                ", " + Json(field.name) + ": " + (field.number ? field.value : Json(field.value));
        }
    }
    return out + "}";
}

std::string ChangeLine(const army::ShownDifference& difference) {
    // Both values pass through Printable, so a line break inside a description cannot split the
    // line.
    return std::string(difference.field->column) + ": '" + Printable(difference.before) + "' -> '" +
           Printable(difference.after) + "'";
}

std::vector<FieldChange> ChangedFields(const army::TArmyRecord& before,
                                       const army::TArmyRecord& after) {
    std::vector<FieldChange> changes;
    // The order is the one army::ShownDifferences gives.
    for (const army::ShownDifference& d : army::ShownDifferences(before, after))
        changes.push_back({d.field, ChangeLine(d)});
    return changes;
}

}  // namespace cli
