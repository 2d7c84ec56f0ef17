// Two complete unit records for the benchmarks: every field the editor shows differs between
// them, so showing one after the other changes every field of the window.
#pragma once

#include "derive.h"
#include "record.h"

namespace bench {

// Builds one of the two records field by field; every field gets its troll or knight value from
// the same test, so the two differ in each field set here.
inline army::TArmyRecord SampleRecord(int which) {
    namespace f = army::ArmyFields;
    // Value-initialised, so any byte no call below writes stays zero in both records.
    army::TArmyRecord rec{};
    // Only 0 picks the troll: SampleRecord(1) or SampleRecord(-1) both give the knight.
    const bool troll = which == 0;
    army::StrToField(rec, f::Name, troll ? "Cave Troll" : "Knight");
    army::StrToField(rec, f::Description,
                     troll ? "Green and big.\r\nRegenerates in caverns and fears fire."
                           : "A mounted warrior in heavy armour,\r\nloyal to the crown.");
    army::StrToField(rec, f::FileStem, troll ? "troll" : "knight");
    army::PutNumber(rec, f::Medal, troll ? 40 : 55);
    army::PutNumber(rec, f::Strength, troll ? 7 : 5);
    army::PutNumber(rec, f::Move, troll ? 12 : 24);
    army::PutNumber(rec, f::Hits, troll ? 3 : 2);
    army::PutNumber(rec, f::Turns, troll ? 2 : 3);
    army::PutNumber(rec, f::Upkeep, troll ? 6 : 4);
    army::PutNumber(rec, f::View, troll ? 2 : 3);
    army::StrToField(rec, f::Race, troll ? "orc" : "human");
    army::StrToField(rec, f::SecondRace, troll ? "gnoll" : "elf");
    army::StrToField(rec, f::MoveBonus1, troll ? "hills" : "forest");
    army::StrToField(rec, f::MoveBonus2, troll ? "dungeon" : "woods");
    army::StrToField(rec, f::MoveBonus3, troll ? "marsh" : "ice");
    army::StrToField(rec, f::MoveBonus4, troll ? "none" : "fly");
    army::StrToField(rec, f::CombatTerrain, troll ? "cavern" : "plains");
    army::PutNumber(rec, f::CombatValue, troll ? 3 : 2);
    army::PutNumber(rec, f::Cost, troll ? 450 : 600);
    army::PutNumber(rec, f::Setup, troll ? 120 : 200);
    army::PutNumber(rec, f::SpecialCode, troll ? 0x20 : 0x01);  // Trample, Leadership
    army::PutNumber(rec, f::SpecialValue, troll ? 4 : 2);
    army::PutNumber(rec, f::Sign, troll ? 1234 : 4321);
    army::PutNumber(rec, f::MoveSound, troll ? 3 : 4);  // Stomp, Gallop
    army::PutNumber(rec, f::Facing, troll ? 2 : 5);
    army::PutNumber(rec, f::Sounds, troll ? 4 : 6);
    // The marker is computed from the same count given to Sounds just above (4 or 6), so the two
    // stay matched; changing one count alone would make them disagree.
    army::PutNumber(rec, f::SoundMarker, army::SoundMarkerFor(troll ? 4 : 6));
    return rec;
}

}  // namespace bench
