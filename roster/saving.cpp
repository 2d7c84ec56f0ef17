#include "saving.h"

#include <QFile>

#include <set>

#include "rostermodel.h"
#include "transaction.h"

namespace roster {

namespace {

struct Staged {
    int row;
    army::TArmyRecord record;
};

QString Shown(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}

// Reads and checks every edited file under the transaction's locks, and stages its record.
std::vector<Staged> StageEdits(const RosterModel& model, army::ArmyTransaction& transaction) {
    std::vector<Staged> staged;
    for (int row = 0; row < model.rowCount(); ++row) {
        const UnitFile& unit = model.Unit(row);
        if (!unit.HasEdits()) continue;
        army::TArmyRecord onDisk{};
        std::size_t entry = 0;
        try {
            entry = transaction.Read(unit.path, army::TargetRule::ArmyFileOnly, onDisk);
        } catch (const army::InOutError& e) {
            throw SaveError(QStringLiteral("%1: %2. Nothing was saved.")
                                .arg(Shown(unit.path), QString::fromUtf8(e.what()))
                                .toStdString());
        }
        if (army::Fingerprint(onDisk) != army::Fingerprint(unit.saved)) {
            throw SaveError(QStringLiteral("%1: changed by another program since the roster "
                                           "read it. Nothing was saved; Revert reads it again.")
                                .arg(Shown(unit.path))
                                .toStdString());
        }
        Staged s{row, unit.edited};
        army::DeriveSavedFields(s.record, unit.path);
        transaction.Stage(entry, s.record);
        staged.push_back(s);
    }
    return staged;
}

QString FailureMessage(const army::TransactionError& e) {
    QString message = QStringLiteral("%1: %2.").arg(Shown(e.path()), QString::fromUtf8(e.reason()));
    if (e.nothingWritten()) return message + QStringLiteral(" Nothing was saved.");
    QStringList replaced, notReplaced;
    for (const std::string& p : e.replaced())
        replaced << Shown(p);
    for (const std::string& p : e.notReplaced())
        notReplaced << Shown(p);
    return message +
           QStringLiteral(" Saved: %1. Not saved: %2.")
               .arg(replaced.join(QStringLiteral(", ")), notReplaced.join(QStringLiteral(", ")));
}

// The rows whose files now hold their staged records.
void MarkSaved(RosterModel& model, const std::vector<Staged>& staged,
               const std::set<std::string>& written) {
    for (const Staged& s : staged) {
        UnitFile unit = model.Unit(s.row);
        if (!written.contains(unit.path)) continue;
        unit.saved = s.record;
        unit.edited = s.record;
        unit.stamp = StampOf(unit.path);
        model.ReplaceUnit(s.row, std::move(unit));
    }
}

}  // namespace

int SaveEdits(RosterModel& model) {
    army::ArmyTransaction transaction;
    const std::vector<Staged> staged = StageEdits(model, transaction);
    try {
        transaction.Commit();
    } catch (const army::TransactionError& e) {
        MarkSaved(model, staged, {e.replaced().begin(), e.replaced().end()});
        throw SaveError(FailureMessage(e).toStdString());
    }
    std::set<std::string> all;
    for (const Staged& s : staged)
        all.insert(model.Unit(s.row).path);
    MarkSaved(model, staged, all);
    return static_cast<int>(staged.size());
}

}  // namespace roster
