/*
 * Appends little-endian numbers, length-prefixed strings and whole records to one byte string,
 * each call adding at the end. Writing calls return the builder, so a stream reads as one chain in
 * file order. Nothing checks that order, the ids or the nesting, so a test can write a malformed
 * stream as easily as a valid one.
 */
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace vx::test {

// Writes the pieces of an object-graph stream by hand, for streams the tests need exactly.
class NrbfStreamBuilder {
public:
    NrbfStreamBuilder& u8(uint8_t v) {
        bytes_.push_back(char(v));
        return *this;
    }
    NrbfStreamBuilder& i32(int32_t v) {
        // Shifting the unsigned value puts the low byte first whatever the host's byte order: 258
        // becomes 02 01 00 00.
        for (int i = 0; i < 4; ++i)
            u8(uint8_t(uint32_t(v) >> (8 * i)));
        return *this;
    }
    NrbfStreamBuilder& f32(float v) {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        return i32(int32_t(bits));
    }
    // Length in 7-bit groups, then the bytes.
    NrbfStreamBuilder& str(std::string_view s) {
        size_t n = s.size();
        // The loop runs at least once, so an empty string still gets its zero length byte; a
        // length of 300 gives AC 02.
        do {
            uint8_t b = n & 0x7F;
            n >>= 7;
            u8(n ? b | 0x80 : b);
        } while (n);
        bytes_.append(s);
        return *this;
    }
    NrbfStreamBuilder& raw(std::string_view s) {
        bytes_.append(s);
        return *this;
    }
    NrbfStreamBuilder& header(int32_t rootId = 1) {
        return u8(0).i32(rootId).i32(-1).i32(1).i32(0);
    }
    NrbfStreamBuilder& library(int32_t id, std::string_view name) {
        return u8(12).i32(id).str(name);
    }
    NrbfStreamBuilder& string(int32_t id, std::string_view s) { return u8(6).i32(id).str(s); }
    NrbfStreamBuilder& reference(int32_t id) { return u8(9).i32(id); }
    NrbfStreamBuilder& null() { return u8(10); }
    NrbfStreamBuilder& end() { return u8(11); }
    size_t size() const { return bytes_.size(); }
    const std::string& bytes() const { return bytes_; }

private:
    std::string bytes_;
};

} // namespace vx::test
