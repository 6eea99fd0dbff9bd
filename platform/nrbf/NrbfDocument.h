#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vx::nrbf {

// Primitive types of the binary object-graph format (MS-NRBF), by their numbers on the wire.
enum class Primitive : uint8_t {
    Boolean = 1,
    Byte = 2,
    Char = 3,
    Decimal = 5,
    Double = 6,
    Int16 = 7,
    Int32 = 8,
    Int64 = 9,
    SByte = 10,
    Single = 11,
    TimeSpan = 12,
    DateTime = 13,
    UInt16 = 14,
    UInt32 = 15,
    UInt64 = 16,
    Null = 17,
    String = 18,
};

const char* primitiveName(Primitive type);

struct Node;

// A class layout as the stream describes it, shared by every object written with it (a stream
// may reuse one layout for many objects, so copying names per object could multiply them).
struct ClassInfo {
    // Its full name, its library ("" for the platform's own classes), members in order.
    std::string name;
    std::string library;
    std::vector<std::string> memberNames;
};

// One member or element: null, a primitive, or an object of the same document (a class
// instance, an array or a string, shared when the stream refers to it more than once).
struct Value {
    enum class Kind : uint8_t { Null, Primitive, Object };
    Kind kind = Kind::Null;
    Primitive type = Primitive::Null;
    union {
        // Boolean (0/1), Char (code point), SByte, Int16/32/64, TimeSpan and DateTime (raw ticks).
        int64_t i;
        // Byte, UInt16/32/64.
        uint64_t u;
        // Single (widened exactly) and Double.
        double f;
        // Points into the document that holds this value; a Decimal keeps its text in a string
        // node of its own.
        const Node* object;
    };

    Value() : i(0) {}
    bool isNull() const { return kind == Kind::Null; }
    bool isPrimitive(Primitive t) const { return kind == Kind::Primitive && type == t; }
};

// A class instance, an array or a string of the stream.
struct Node {
    enum class Kind : uint8_t { Class, Array, String };
    Kind kind = Kind::Class;
    // The stream's object id; inline value-type instances may carry negative ones, and a
    // Decimal's text node has 0.
    int32_t id = 0;

    // Class: its layout and the members' values in the layout's order.
    std::shared_ptr<const ClassInfo> classInfo;
    std::vector<Value> members;
    // Of the layout; empty for arrays and strings.
    const std::string& className() const;
    const std::string& library() const;
    const std::vector<std::string>& memberNames() const;
    // The member of that name; null when there is none.
    const Value* member(std::string_view name) const;

    // Array: the length of each dimension (one for single and jagged arrays) and their lower
    // bounds; items in row-major order. elementClass names the element class when declared.
    std::vector<int32_t> lengths;
    std::vector<int32_t> lowerBounds;
    std::string elementClass;
    std::vector<Value> items;

    // String (also the text of a Decimal).
    std::string text;
};

// A parsed stream: every object it defines (references resolved into pointers among them) and
// its root object. Moving it keeps every pointer valid.
struct Document {
    std::vector<std::unique_ptr<Node>> nodes;
    const Node* root = nullptr;
};

} // namespace vx::nrbf
