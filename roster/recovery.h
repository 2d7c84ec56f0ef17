// The recovery file: the roster's unsaved edits of a folder, kept in quorvel-roster/recovery/ of
// the user's state folder (StateFolder(): $XDG_STATE_HOME, else ~/.local/state, on Linux;
// %LOCALAPPDATA% on Windows), one small file per folder, so that a roster that dies (killed, a
// power cut) loses no afternoon's work. Each edited cell is kept as the field's bytes, beside the
// fingerprint of the record its file held, so that a cell is restored only onto the very record it
// was made on. The file is replaced atomically.
#pragma once

#include <QDateTime>
#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace roster {

struct RecoveredCell {
    std::string field;  // the record field's name ("Strength")
    std::string bytes;  // the field's bytes with the edit
};

struct RecoveredFile {
    QString fileName;         // in the folder
    std::string fingerprint;  // of the record the file held when the edits were made
    std::vector<RecoveredCell> cells;
};

struct Recovery {
    QDateTime written;
    std::vector<RecoveredFile> files;
    int CellCount() const;
};

// Where the recovery file of a folder (an absolute path) lives.
QString RecoveryPath(const QString& folder);
// Replaces the folder's recovery file; false when it could not be written.
bool WriteRecovery(const QString& folder, const Recovery& recovery);
// The folder's recovery file, or nothing when there is none or it cannot be read.
std::optional<Recovery> ReadRecovery(const QString& folder);
void RemoveRecovery(const QString& folder);

}  // namespace roster
