// The army record: one unit type, exactly 252 bytes, as stored in an ".arm" file.
//
// The struct mirrors the file byte for byte (every member is a byte array, so there is no
// padding); multi-byte numbers are little-endian. Fields are read and written through the
// descriptors in `ArmyFields` and the accessors below, never by casting the numeric members.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace army {

struct TArmyRecord {
    char Name[16];
    char Description[128];
    char FileStem[9];
    std::uint8_t Medal;
    std::uint8_t Strength;
    std::uint8_t Move;
    std::uint8_t Hits;
    std::uint8_t Turns;
    std::uint8_t Upkeep;
    std::uint8_t View;
    char Race[9];
    char SecondRace[9];
    char MoveBonus1[9];
    char MoveBonus2[9];
    char MoveBonus3[9];
    char MoveBonus4[9];
    char CombatTerrain[9];
    std::uint8_t CombatValue[2];
    std::uint8_t Opaque1[1];
    std::uint8_t Cost[2];
    std::uint8_t Setup[2];
    std::uint8_t SpecialCode[2];
    std::uint8_t SpecialValue[2];
    std::uint8_t Opaque2[10];
    std::uint8_t Sign[2];
    std::uint8_t MoveSound;
    std::uint8_t Facing;
    std::uint8_t SoundMarker[2];
    std::uint8_t Sounds[2];
};

inline constexpr std::size_t kArmyRecordSize = 252;
static_assert(sizeof(TArmyRecord) == kArmyRecordSize, "the record must be 252 bytes, unpadded");
static_assert(offsetof(TArmyRecord, CombatValue) == 223, "CombatValue starts at an odd offset");

// How a field's bytes are interpreted.
enum class FieldKind {
    Text,    // 8-bit characters, NUL-terminated unless the text fills the field
    Number,  // unsigned little-endian integer of the field's width (1 or 2 bytes)
    Opaque,  // never interpreted
};

// Where a field sits in the record and how it is encoded.
struct ArmyField {
    std::string_view name;
    std::size_t offset;
    std::size_t width;
    FieldKind kind;
};

// One descriptor per field, named as the record's members.
namespace ArmyFields {
#define QUORVEL_ARMY_FIELD(member, kind)                                                     \
    inline constexpr ArmyField member {                                                      \
#member, offsetof(TArmyRecord, member), sizeof(TArmyRecord::member), FieldKind::kind \
    }
QUORVEL_ARMY_FIELD(Name, Text);
QUORVEL_ARMY_FIELD(Description, Text);
QUORVEL_ARMY_FIELD(FileStem, Text);
QUORVEL_ARMY_FIELD(Medal, Number);
QUORVEL_ARMY_FIELD(Strength, Number);
QUORVEL_ARMY_FIELD(Move, Number);
QUORVEL_ARMY_FIELD(Hits, Number);
QUORVEL_ARMY_FIELD(Turns, Number);
QUORVEL_ARMY_FIELD(Upkeep, Number);
QUORVEL_ARMY_FIELD(View, Number);
QUORVEL_ARMY_FIELD(Race, Text);
QUORVEL_ARMY_FIELD(SecondRace, Text);
QUORVEL_ARMY_FIELD(MoveBonus1, Text);
QUORVEL_ARMY_FIELD(MoveBonus2, Text);
QUORVEL_ARMY_FIELD(MoveBonus3, Text);
QUORVEL_ARMY_FIELD(MoveBonus4, Text);
QUORVEL_ARMY_FIELD(CombatTerrain, Text);
QUORVEL_ARMY_FIELD(CombatValue, Number);
QUORVEL_ARMY_FIELD(Opaque1, Opaque);
QUORVEL_ARMY_FIELD(Cost, Number);
QUORVEL_ARMY_FIELD(Setup, Number);
QUORVEL_ARMY_FIELD(SpecialCode, Number);
QUORVEL_ARMY_FIELD(SpecialValue, Number);
QUORVEL_ARMY_FIELD(Opaque2, Opaque);
QUORVEL_ARMY_FIELD(Sign, Number);
QUORVEL_ARMY_FIELD(MoveSound, Number);
QUORVEL_ARMY_FIELD(Facing, Number);
QUORVEL_ARMY_FIELD(SoundMarker, Number);
QUORVEL_ARMY_FIELD(Sounds, Number);
#undef QUORVEL_ARMY_FIELD

// Every field in file order; together they cover all 252 bytes exactly once.
inline constexpr ArmyField All[] = {
    Name,       Description, FileStem,   Medal,       Strength,      Move,
    Hits,       Turns,       Upkeep,     View,        Race,          SecondRace,
    MoveBonus1, MoveBonus2,  MoveBonus3, MoveBonus4,  CombatTerrain, CombatValue,
    Opaque1,    Cost,        Setup,      SpecialCode, SpecialValue,  Opaque2,
    Sign,       MoveSound,   Facing,     SoundMarker, Sounds,
};
}  // namespace ArmyFields

// The record's bytes, and the bytes of one field within it.
std::span<std::uint8_t, kArmyRecordSize> RecordBytes(TArmyRecord& rec);
std::span<const std::uint8_t, kArmyRecordSize> RecordBytes(const TArmyRecord& rec);
std::span<std::uint8_t> FieldBytes(TArmyRecord& rec, const ArmyField& field);
std::span<const std::uint8_t> FieldBytes(const TArmyRecord& rec, const ArmyField& field);

// Text fields. The text is a sequence of stored bytes (no character conversion here).
// Writes the text's first `width` bytes; a shorter text is followed by a NUL and zero bytes.
void StrToField(TArmyRecord& rec, const ArmyField& field, std::string_view text);
// The bytes up to the first NUL, or the whole field when it holds none.
std::string FieldToStr(const TArmyRecord& rec, const ArmyField& field);
// The same bytes, seen in the record without a copy.
std::string_view FieldText(const TArmyRecord& rec, const ArmyField& field);

// Number fields. Stores the low 8 or 16 bits, little-endian; reads the unsigned value.
void PutNumber(TArmyRecord& rec, const ArmyField& field, std::int64_t value);
unsigned GetNumber(const TArmyRecord& rec, const ArmyField& field);

// Sets all 252 bytes to zero.
void ClearRecord(TArmyRecord& rec);

}  // namespace army
