/*
 * Checks the army record's byte layout and its field accessors against a record filled with a
 * rising byte pattern. PatternRecord gives every test the same start, and ExpectOnlyFieldChanged
 * rebuilds that pattern to prove a write stayed inside its field's offset and width. The tests fix
 * each field's place, how text is padded, cut and read up to its first zero byte, how numbers keep
 * only their low bytes in little-endian order, and that clearing zeroes every byte.
 */
#include "record.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>

namespace army {
namespace {

// A record whose every byte is distinct from its neighbours, to see what a write disturbs.
TArmyRecord PatternRecord() {
    TArmyRecord rec;
    std::span<std::uint8_t, kArmyRecordSize> bytes = RecordBytes(rec);
    // The values start at 1 and rise by one, so across the table's 252 bytes none wraps to zero,
    // and no stray terminator appears outside a written field.
    std::iota(bytes.begin(), bytes.end(), std::uint8_t{1});
    return rec;
}

// Every byte outside [offset, offset + width) still holds the pattern.
void ExpectOnlyFieldChanged(const TArmyRecord& rec, const ArmyField& field) {
    const TArmyRecord pattern = PatternRecord();
    for (std::size_t i = 0; i < kArmyRecordSize; ++i) {
        // The range is half-open: a field at offset 154 of width 1 skips only byte 154.
        if (i >= field.offset && i < field.offset + field.width) continue;
        ASSERT_EQ(RecordBytes(rec)[i], RecordBytes(pattern)[i]) << "byte " << i;
    }
}

TEST(ArmyRecord, FieldTableMatchesTheFileLayout) {
    struct Row {
        const ArmyField& field;
        std::size_t offset, width;
    };
    // The rows lie end to end with no gap, each offset being the last one plus its width, e.g.
    // Description at 16 + 128 = 144 where FileStem begins, up to Sounds ending at 250 + 2 = 252.
    const Row rows[] = {
        {ArmyFields::Name, 0, 16},           {ArmyFields::Description, 16, 128},
        {ArmyFields::FileStem, 144, 9},      {ArmyFields::Medal, 153, 1},
        {ArmyFields::Strength, 154, 1},      {ArmyFields::Move, 155, 1},
        {ArmyFields::Hits, 156, 1},          {ArmyFields::Turns, 157, 1},
        {ArmyFields::Upkeep, 158, 1},        {ArmyFields::View, 159, 1},
        {ArmyFields::Race, 160, 9},          {ArmyFields::SecondRace, 169, 9},
        {ArmyFields::MoveBonus1, 178, 9},    {ArmyFields::MoveBonus2, 187, 9},
        {ArmyFields::MoveBonus3, 196, 9},    {ArmyFields::MoveBonus4, 205, 9},
        {ArmyFields::CombatTerrain, 214, 9}, {ArmyFields::CombatValue, 223, 2},
        {ArmyFields::Opaque1, 225, 1},       {ArmyFields::Cost, 226, 2},
        {ArmyFields::Setup, 228, 2},         {ArmyFields::SpecialCode, 230, 2},
        {ArmyFields::SpecialValue, 232, 2},  {ArmyFields::Opaque2, 234, 10},
        {ArmyFields::Sign, 244, 2},          {ArmyFields::MoveSound, 246, 1},
        {ArmyFields::Facing, 247, 1},        {ArmyFields::SoundMarker, 248, 2},
        {ArmyFields::Sounds, 250, 2},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.field.name));
        EXPECT_EQ(r.field.offset, r.offset);
        EXPECT_EQ(r.field.width, r.width);
    }
}

// Each field written through the accessors lands at its offset and touches nothing else.
TEST(ArmyRecord, EveryFieldRoundTripsAtItsOffsetWithoutDisturbingNeighbours) {
    for (const ArmyField& field : ArmyFields::All) {
        SCOPED_TRACE(std::string(field.name));
        TArmyRecord rec = PatternRecord();
        // Two letters leave the rest of every text field short, so the byte at offset + 2 must
        // read as the zero padding.
        if (field.kind == FieldKind::Text) {
            const std::string text = "ab";
            StrToField(rec, field, text);
            EXPECT_EQ(FieldToStr(rec, field), text);
            EXPECT_EQ(RecordBytes(rec)[field.offset], 'a');
            EXPECT_EQ(RecordBytes(rec)[field.offset + 2], 0);
        } else if (field.kind == FieldKind::Number) {
            // A value with a different high and low byte shows the byte order: 0xBEEF must put
            // 0xEF at the field's offset.
            const unsigned value = field.width == 1 ? 0xA5 : 0xBEEF;
            PutNumber(rec, field, value);
            EXPECT_EQ(GetNumber(rec, field), value);
            EXPECT_EQ(RecordBytes(rec)[field.offset], value & 0xFFu);  // low byte first
        } else {
            continue;  // opaque bytes have no accessor
        }
        ExpectOnlyFieldChanged(rec, field);
    }
}

TEST(ArmyRecord, TextThatFillsItsFieldHasNoTerminator) {
    TArmyRecord rec = PatternRecord();
    const std::string name = "ABCDEFGHIJKLMNOP";  // 16
    StrToField(rec, ArmyFields::Name, name);
    EXPECT_EQ(FieldToStr(rec, ArmyFields::Name), name);
    ExpectOnlyFieldChanged(rec, ArmyFields::Name);

    const std::string description(128, 'd');
    StrToField(rec, ArmyFields::Description, description);
    EXPECT_EQ(FieldToStr(rec, ArmyFields::Description), description);
    // Byte 144 is the first byte of FileStem; a description filling all 128 bytes must not spill a
    // terminator into it.
    EXPECT_EQ(RecordBytes(rec)[144], RecordBytes(PatternRecord())[144]);
}

TEST(ArmyRecord, LongerTextIsCutToTheField) {
    TArmyRecord rec = PatternRecord();
    StrToField(rec, ArmyFields::FileStem, "longername");
    // FileStem is 9 bytes wide, so the 10 letters lose their last one.
    EXPECT_EQ(FieldToStr(rec, ArmyFields::FileStem), "longernam");
    ExpectOnlyFieldChanged(rec, ArmyFields::FileStem);
}

TEST(ArmyRecord, EmptyTextIsAllZeroAndReadsEmpty) {
    TArmyRecord rec = PatternRecord();
    StrToField(rec, ArmyFields::Race, "");
    for (std::uint8_t b : FieldBytes(rec, ArmyFields::Race))
        EXPECT_EQ(b, 0);
    EXPECT_EQ(FieldToStr(rec, ArmyFields::Race), "");
}

TEST(ArmyRecord, ShortTextIsPaddedWithZeros) {
    TArmyRecord rec = PatternRecord();
    StrToField(rec, ArmyFields::Race, "elf");
    const std::uint8_t expected[9] = {'e', 'l', 'f', 0, 0, 0, 0, 0, 0};
    for (std::size_t i = 0; i < 9; ++i)
        EXPECT_EQ(FieldBytes(rec, ArmyFields::Race)[i], expected[i]);
}

TEST(ArmyRecord, BytesAfterTheFirstNulAreIgnoredOnReading) {
    TArmyRecord rec{};
    const std::uint8_t stored[9] = {'o', 'r', 'c', 0, 'x', 'y', 1, 2, 3};
    std::copy(std::begin(stored), std::end(stored), FieldBytes(rec, ArmyFields::Race).begin());
    EXPECT_EQ(FieldToStr(rec, ArmyFields::Race), "orc");
}

TEST(ArmyRecord, TextAccessorsWorkOnBytes) {
    TArmyRecord rec{};
    const std::string bytes = "\xE9\x80\xFF\x81";
    StrToField(rec, ArmyFields::Name, bytes);
    EXPECT_EQ(FieldToStr(rec, ArmyFields::Name), bytes);
    // Text is copied byte for byte with no check of its encoding, so 0x80 lands unchanged at byte
    // 1.
    EXPECT_EQ(RecordBytes(rec)[1], 0x80);
}

TEST(ArmyRecord, NumbersStoreTheirLowBitsLittleEndian) {
    struct Case {
        const ArmyField& field;
        std::int64_t stored;
        unsigned read;
    };
    // Only the field's width is kept: 300 in one byte reads 300 - 256 = 44, 70000 in two bytes
    // reads 70000 - 65536 = 4464, and -1 stores all ones, 255 or 65535.
    const Case cases[] = {
        {ArmyFields::Strength, 300, 44}, {ArmyFields::Cost, 70000, 4464},
        {ArmyFields::Medal, 255, 255},   {ArmyFields::Sign, 65535, 65535},
        {ArmyFields::Facing, -1, 255},   {ArmyFields::Setup, -1, 65535},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field.name) + " " + std::to_string(c.stored));
        TArmyRecord rec = PatternRecord();
        PutNumber(rec, c.field, c.stored);
        EXPECT_EQ(GetNumber(rec, c.field), c.read);
        ExpectOnlyFieldChanged(rec, c.field);
    }
}

TEST(ArmyRecord, CombatValueSitsAtTheOddOffset) {
    TArmyRecord rec{};
    // CombatValue starts at the odd offset 223, so 0x1234 puts 0x34 there and 0x12 at 224.
    PutNumber(rec, ArmyFields::CombatValue, 0x1234);
    EXPECT_EQ(RecordBytes(rec)[223], 0x34);
    EXPECT_EQ(RecordBytes(rec)[224], 0x12);
}

TEST(ArmyRecord, ClearSetsEveryByteToZero) {
    TArmyRecord rec = PatternRecord();
    ClearRecord(rec);
    for (std::uint8_t b : RecordBytes(rec))
        ASSERT_EQ(b, 0);
}

}  // namespace
}  // namespace army
