/*
 * Reads and writes the fields of a 252-byte army record through offset-and-width descriptors.
 * Spans expose the raw bytes, text is copied in zero-padded and read up to the first NUL, and
 * numbers are stored little-endian byte by byte. A compile-time check keeps the field table in
 * step with the struct.
 */
#include "record.h"

#include <algorithm>
#include <cstring>

namespace army {

namespace {

// The fields tile the record: each starts where the previous one ended, the last ends at 252.
constexpr bool FieldsTileRecord() {
    std::size_t next = 0;
    for (const ArmyField& f : ArmyFields::All) {
        if (f.offset != next) return false;
        // Only 1- and 2-byte numbers are allowed, so GetNumber's unsigned result always holds the
        // value.
        if (f.kind == FieldKind::Number && f.width != 1 && f.width != 2) return false;
        next += f.width;
    }
    return next == kArmyRecordSize;
}
static_assert(FieldsTileRecord(), "field table out of step with TArmyRecord");

}  // namespace

std::span<std::uint8_t, kArmyRecordSize> RecordBytes(TArmyRecord& rec) {
    // This works because every member is a byte array, so the struct is exactly these 252 bytes.
    return std::span<std::uint8_t, kArmyRecordSize>(reinterpret_cast<std::uint8_t*>(&rec),
                                                    kArmyRecordSize);
}

std::span<const std::uint8_t, kArmyRecordSize> RecordBytes(const TArmyRecord& rec) {
    return std::span<const std::uint8_t, kArmyRecordSize>(
        reinterpret_cast<const std::uint8_t*>(&rec), kArmyRecordSize);
}

std::span<std::uint8_t> FieldBytes(TArmyRecord& rec, const ArmyField& field) {
    return RecordBytes(rec).subspan(field.offset, field.width);
}

std::span<const std::uint8_t> FieldBytes(const TArmyRecord& rec, const ArmyField& field) {
    return RecordBytes(rec).subspan(field.offset, field.width);
}

void StrToField(TArmyRecord& rec, const ArmyField& field, std::string_view text) {
    std::span<std::uint8_t> bytes = FieldBytes(rec, field);
    // Longer text is cut: 20 bytes written into Name (16 bytes) keep the first 16, with no NUL.
    const std::size_t n = std::min(text.size(), bytes.size());
    std::memcpy(bytes.data(), text.data(), n);
    std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(n), bytes.end(), 0);
}

std::string FieldToStr(const TArmyRecord& rec, const ArmyField& field) {
    return std::string(FieldText(rec, field));
}

std::string_view FieldText(const TArmyRecord& rec, const ArmyField& field) {
    std::span<const std::uint8_t> bytes = FieldBytes(rec, field);
    const auto end = std::find(bytes.begin(), bytes.end(), 0);
    return {reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::size_t>(end - bytes.begin())};
}

void PutNumber(TArmyRecord& rec, const ArmyField& field, std::int64_t value) {
    const auto bits = static_cast<std::uint64_t>(value);
    std::span<std::uint8_t> bytes = FieldBytes(rec, field);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Byte i takes bits 8i to 8i+7: 300 (0x12C) in a 2-byte field gives 0x2C then 0x01; higher
        // bits are dropped, and -1 gives 0xFF 0xFF.
        bytes[i] = static_cast<std::uint8_t>(bits >> (8 * i));
    }
}

unsigned GetNumber(const TArmyRecord& rec, const ArmyField& field) {
    std::span<const std::uint8_t> bytes = FieldBytes(rec, field);
    unsigned value = 0;
    // The loop walks from the last byte down, so bytes 0x2C, 0x01 give 0x012C, which is 300.
    for (std::size_t i = bytes.size(); i-- > 0;)
        value = (value << 8) | bytes[i];
    return value;
}

void ClearRecord(TArmyRecord& rec) {
    std::memset(&rec, 0, sizeof rec);
}

}  // namespace army
