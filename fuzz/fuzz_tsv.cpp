// The roster's paste of tab-separated cells: each input, read as UTF-8 as the clipboard's text,
// is the text roster::FromTsv turns into a block of cells. Besides no crash and no sanitizer
// report:
//  - every row of the block has at least one cell;
//  - a text with no tab, line break or double quote is one cell holding the text;
//  - the block, copied (roster::ToTsv) and pasted again, is the same block, and its copy is the
//    same text again (copy and paste settle after one round).
#include <QString>
#include <QStringList>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "tsv.h"

namespace {

[[noreturn]] void Fail(const char* what, const QString& text) {
    std::fprintf(stderr, "fuzz_tsv: %s (text: %s)\n", what, text.toUtf8().toHex(' ').constData());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const roster::CellBlock block = roster::FromTsv(text);
    for (const QStringList& row : block) {
        if (row.isEmpty()) Fail("a pasted row without a cell", text);
    }
    const bool plain = !text.isEmpty() && !text.contains(u'\t') && !text.contains(u'\n') &&
                       !text.contains(u'\r') && !text.contains(u'"');
    if (plain && (block.size() != 1 || block[0] != QStringList{text})) {
        Fail("a text without a separator is not one cell", text);
    }
    const QString copied = roster::ToTsv(block);
    const roster::CellBlock again = roster::FromTsv(copied);
    if (again != block) Fail("a block copied and pasted again is another block", text);
    if (roster::ToTsv(again) != copied) Fail("a block's copy changes when pasted and copied", text);
    return 0;
}
