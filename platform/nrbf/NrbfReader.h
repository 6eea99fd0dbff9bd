#pragma once

#include "platform/nrbf/NrbfDocument.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>

namespace vx::nrbf {

// A stream that is not a readable object graph; the message names the byte offset.
class FormatError : public std::runtime_error {
public:
    FormatError(size_t offset, const std::string& what);
    size_t offset() const { return offset_; }

private:
    size_t offset_;
};

// Bounds on what one stream may make the reader do.
struct Limits {
    // Objects, members and array elements over the whole stream (a run of nulls is cheap on the
    // wire but not in memory, so lengths alone cannot bound it).
    size_t maxValues = size_t(1) << 22;
    // Records nested inside records (inline value types, arrays of them).
    int maxDepth = 64;
};

// Parses one serialized object graph in the binary object-graph format (MS-NRBF) into a neutral
// tree. The stream is outside input: no type it names is ever created, every length and count
// is checked against the bytes that remain, nesting is bounded, and remoting messages, unknown
// records and references to objects never defined are errors. Bytes after the end record are
// ignored, as the format's own readers stop there.
class Reader {
public:
    static Document read(std::span<const uint8_t> bytes, const Limits& limits = {});
    static Document read(std::string_view bytes, const Limits& limits = {});
};

} // namespace vx::nrbf
