/*
 * Converts blocks of cells to and from tab-separated text. ToTsv quotes a cell only when needed
 * and ends every row, the last one included, with a line break. FromTsv reads that back with a
 * small state machine, so a cell written by ToTsv comes back as the same text.
 */
#include "tsv.h"

namespace roster {

namespace {

QString Quoted(const QString& cell) {
    // Only a quote at the very start forces quoting, because FromTsv treats a quote anywhere else
    // in a cell as an ordinary character; so x"y is written as it stands.
    const bool plain = !cell.contains(u'\t') && !cell.contains(u'\n') && !cell.contains(u'\r') &&
                       !cell.startsWith(u'"');
    if (plain) return cell;
    QString out = cell;
    out.replace(u'"', QStringLiteral("\"\""));
    return u'"' + out + u'"';
}

}  // namespace

QString ToTsv(const CellBlock& block) {
    QString out;
    for (const QStringList& row : block) {
        for (qsizetype c = 0; c < row.size(); ++c) {
            if (c > 0) out += u'\t';
            out += Quoted(row[c]);
        }
        out += u'\n';
    }
    return out;
}

CellBlock FromTsv(const QString& text) {
    CellBlock block;
    QStringList row;
    QString cell;
    bool quoted = false;   // inside a quoted cell
    bool started = false;  // the current row has begun
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        if (quoted) {
            // Inside quotes a doubled quote stands for one quote. A single quote ends the quoting,
            // and any characters after it, up to the next tab or break, join the cell unquoted.
            if (ch == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
                cell += u'"';
                ++i;
            } else if (ch == u'"') {
                quoted = false;
            } else {
                cell += ch;
            }
            continue;
        }
        started = true;
        if (ch == u'"' && cell.isEmpty()) {
            quoted = true;
        } else if (ch == u'\t') {
            row.append(cell);
            cell.clear();
        } else if (ch == u'\n' || ch == u'\r') {
            // A CR LF pair counts as one line break, not two.
            if (ch == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
            row.append(cell);
            cell.clear();
            block.push_back(row);
            row.clear();
            started = false;
        } else {
            cell += ch;
        }
    }
    // Text ending in a line break leaves started false here, so no empty last row is added; empty
    // text gives an empty block.
    if (started || quoted) {
        row.append(cell);
        block.push_back(row);
    }
    return block;
}

}  // namespace roster
