/*
 * Gives names to primitive types and lets callers look up a node's class data and members. The
 * class accessors read the shared layout, or an empty one when a node has none, so arrays and
 * strings need no special case.
 */
#include "platform/nrbf/NrbfDocument.h"

namespace vx::nrbf {

const char* primitiveName(Primitive type) {
    switch (type) {
    case Primitive::Boolean:
        return "Boolean";
    case Primitive::Byte:
        return "Byte";
    case Primitive::Char:
        return "Char";
    case Primitive::Decimal:
        return "Decimal";
    case Primitive::Double:
        return "Double";
    case Primitive::Int16:
        return "Int16";
    case Primitive::Int32:
        return "Int32";
    case Primitive::Int64:
        return "Int64";
    case Primitive::SByte:
        return "SByte";
    case Primitive::Single:
        return "Single";
    case Primitive::TimeSpan:
        return "TimeSpan";
    case Primitive::DateTime:
        return "DateTime";
    case Primitive::UInt16:
        return "UInt16";
    case Primitive::UInt32:
        return "UInt32";
    case Primitive::UInt64:
        return "UInt64";
    case Primitive::Null:
        return "Null";
    case Primitive::String:
        return "String";
    }
    // Reached when a number without an enumerator, such as 4, was cast to Primitive.
    return "unknown";
}

namespace {
// The accessors return references, so the empty layout has to outlive each call; a static does.
const ClassInfo& noClass() {
    static const ClassInfo empty;
    return empty;
}
} // namespace

const std::string& Node::className() const {
    return (classInfo ? *classInfo : noClass()).name;
}
const std::string& Node::library() const {
    return (classInfo ? *classInfo : noClass()).library;
}
const std::vector<std::string>& Node::memberNames() const {
    return (classInfo ? *classInfo : noClass()).memberNames;
}

const Value* Node::member(std::string_view name) const {
    const std::vector<std::string>& names = memberNames();
    // Stops at the shorter list, so a name without a value gives null. The first match wins if
    // names repeat.
    for (size_t i = 0; i < names.size() && i < members.size(); ++i)
        if (names[i] == name) return &members[i];
    return nullptr;
}

} // namespace vx::nrbf
