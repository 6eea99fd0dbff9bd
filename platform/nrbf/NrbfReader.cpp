/*
 * Turns a byte stream into a Document in one forward pass by recursive descent, throwing
 * FormatError at the first violation. Reader::read() builds a Parser for one call, and its run()
 * checks the header, then takes top-level records until the end record. record() branches on the
 * type byte, while classRecord() and items() call it again for nested values. Libraries and class
 * layouts must be defined before use; object references may point forward, so they are queued and
 * patched once the records are read. The methods share one cursor, one value budget and the id
 * tables.
 */
#include "platform/nrbf/NrbfReader.h"

#include <cstring>
#include <optional>
#include <unordered_map>

namespace vx::nrbf {

FormatError::FormatError(size_t offset, const std::string& what)
    : std::runtime_error("object graph, byte " + std::to_string(offset) + ": " + what),
      offset_(offset) {}

namespace {

// Record types by their number on the wire. record() casts the byte before checking it, so an
// unlisted number such as 18 reaches the switch's default and fails.
enum class Record : uint8_t {
    Header = 0,
    ClassWithId = 1,
    SystemClassWithMembers = 2,
    ClassWithMembers = 3,
    SystemClassWithMembersAndTypes = 4,
    ClassWithMembersAndTypes = 5,
    ObjectString = 6,
    BinaryArray = 7,
    MemberPrimitiveTyped = 8,
    MemberReference = 9,
    ObjectNull = 10,
    MessageEnd = 11,
    BinaryLibrary = 12,
    ObjectNullMultiple256 = 13,
    ObjectNullMultiple = 14,
    ArraySinglePrimitive = 15,
    ArraySingleObject = 16,
    ArraySingleString = 17,
    MethodCall = 21,
    MethodReturn = 22,
};

// How a member or element is stored: Primitive values stand raw, the other kinds arrive as
// records. Bytes above PrimitiveArray are rejected by comparison, so it must stay the highest
// value.
enum class BinaryType : uint8_t {
    Primitive = 0,
    String = 1,
    Object = 2,
    SystemClass = 3,
    Class = 4,
    ObjectArray = 5,
    StringArray = 6,
    PrimitiveArray = 7,
};

// primitive is set for Primitive and PrimitiveArray, className for SystemClass and Class; other
// kinds leave both at their defaults.
struct MemberType {
    BinaryType type = BinaryType::Object;
    Primitive primitive = Primitive::Null;
    std::string className;
};

// A layout kept for later ClassWithId records. info is shared with the nodes of the document,
// while types serve only the parsing.
struct ClassMeta {
    std::shared_ptr<const ClassInfo> info;
    // Empty for the record kinds that carry no member types: every member is then a record.
    std::vector<MemberType> types;
};

// Fewest bytes one raw value of the type takes (Char and Decimal grow from there).
size_t minSize(Primitive t) {
    // items() divides the bytes left by this figure, so it must not be zero, and one above the
    // real size would turn valid arrays away.
    switch (t) {
    case Primitive::Boolean:
    case Primitive::Byte:
    case Primitive::SByte:
    case Primitive::Char:
    case Primitive::Decimal:
        return 1;
    case Primitive::Int16:
    case Primitive::UInt16:
        return 2;
    case Primitive::Int32:
    case Primitive::UInt32:
    case Primitive::Single:
        return 4;
    default:
        return 8;
    }
}

// Null (17) and String (18) are refused because primitive() has no raw form for them; 4 has no
// enumerator.
bool validValuePrimitive(uint8_t t) {
    return (t >= 1 && t <= 16 && t != 4);
}

// What one record read where a value is expected came to.
struct Slot {
    Value value;
    std::optional<int32_t> reference;
    size_t referenceOffset = 0;
    // Zero unless the record was a run of nulls; a single ObjectNull leaves it at zero too.
    int nullRun = 0;
};

// Serves a single run(), which moves doc_ out. The bytes are not owned and must outlive the
// parser.
class Parser {
public:
    Parser(std::span<const uint8_t> bytes, const Limits& limits) : bytes_(bytes), limits_(limits) {}

    Document run() {
        size_t start = pos_;
        if (u8() != uint8_t(Record::Header))
            fail(start, "not a serialized object graph (no stream header)");
        int32_t rootId = i32();
        i32(); // header id: only remoting messages use it
        int32_t major = i32();
        int32_t minor = i32();
        if (major != 1 || minor != 0)
            fail(start, "stream version " + std::to_string(major) + "." + std::to_string(minor) +
                            " is not 1.0");
        for (;;) {
            size_t at = pos_;
            need(1, "a record");
            // Peeked at rather than read, because record() treats an end record as an error: there
            // a value is still due.
            if (bytes_[pos_] == uint8_t(Record::MessageEnd)) {
                ++pos_;
                break;
            }
            Slot s = record(0, false);
            // A reference also has kind Object, so it needs its own test; nulls and typed
            // primitives fail on the kind.
            if (s.value.kind != Value::Kind::Object || s.reference)
                fail(at, "a record that is not an object stands at the top level");
        }
        // All ids are known only now, so forward references and cycles resolve alike: object 1 may
        // refer to object 2 defined after it.
        for (const Pending& p : pending_) {
            auto it = objects_.find(p.id);
            if (it == objects_.end())
                fail(p.offset, "reference to object " + std::to_string(p.id) +
                                   ", which the stream never defines");
            p.target->object = it->second;
        }
        auto root = objects_.find(rootId);
        if (root == objects_.end())
            fail(start, "the root object " + std::to_string(rootId) + " is never defined");
        doc_.root = root->second;
        // A member is not moved implicitly, and the unique_ptr nodes rule out a copy. The nodes
        // keep their heap addresses, so the patched pointers hold.
        return std::move(doc_);
    }

private:
    // A reference still to be patched. target points into a node's members or items, so those
    // vectors must not be resized once filling has begun.
    struct Pending {
        Value* target;
        int32_t id;
        size_t offset;
    };

    [[noreturn]] void fail(size_t at, const std::string& what) const {
        throw FormatError(at, what);
    }
    size_t remaining() const { return bytes_.size() - pos_; }
    // Compares with the bytes left instead of adding n to pos_, so a huge n cannot wrap around.
    // pos_ never passes the end, which keeps remaining() from underflowing.
    void need(size_t n, const char* what) const {
        if (n > remaining()) fail(pos_, std::string("the stream ends inside ") + what);
    }

    // Reads n bytes, at most eight, lowest first, whatever the host's byte order: 2C 01 gives 44 +
    // 1 * 256 = 300. A short read fails with pos_ unmoved.
    uint64_t little(size_t n, const char* what) {
        need(n, what);
        uint64_t v = 0;
        for (size_t i = 0; i < n; ++i)
            v |= uint64_t(bytes_[pos_ + i]) << (8 * i);
        pos_ += n;
        return v;
    }
    uint8_t u8() { return uint8_t(little(1, "a byte")); }
    int32_t i32() { return int32_t(uint32_t(little(4, "an Int32"))); }

    // A count of things that take at least minBytes each, checked against what remains.
    int32_t count(const char* what, size_t minBytes) {
        size_t at = pos_;
        int32_t n = i32();
        if (n < 0) fail(at, std::string("negative ") + what + " " + std::to_string(n));
        // A minBytes of 0 skips this test. Array lengths use that, since a short run of nulls can
        // cover many elements.
        if (minBytes > 0 && size_t(n) > remaining() / minBytes)
            fail(at, std::string(what) + " " + std::to_string(n) + " exceeds the " +
                         std::to_string(remaining()) + " bytes left");
        return n;
    }

    // Charges n values to the budget and must run before their memory is allocated. values_ never
    // passes the limit, so the subtraction cannot wrap: with a limit of 100 and 90 used, 10 more
    // fit and 11 fail.
    void reserveValues(size_t n, size_t at) {
        if (n > limits_.maxValues - values_)
            fail(at, std::to_string(n) + " more values pass the limit of " +
                         std::to_string(limits_.maxValues));
        values_ += n;
    }

    // Length as 7 bits per byte, low first, in at most five bytes, then that many UTF-8 bytes.
    std::string lps() {
        size_t at = pos_;
        uint32_t length = 0;
        for (int i = 0;; ++i) {
            uint8_t b = u8();
            // Four bytes give 28 bits, so the fifth may add only three. This also refuses a
            // continuation bit there, which ends the loop.
            if (i == 4 && b > 0x07) fail(at, "string length does not fit 31 bits");
            // For AC 02 the first byte gives 44 and the second 2 << 7 = 256, so the length is 300.
            length |= uint32_t(b & 0x7F) << (7 * i);
            if (!(b & 0x80)) break;
        }
        // Checked before the string is built, so a false length cannot cause a large allocation.
        if (length > remaining())
            fail(at, "string of " + std::to_string(length) + " bytes exceeds the " +
                         std::to_string(remaining()) + " bytes left");
        std::string s(reinterpret_cast<const char*>(bytes_.data() + pos_), length);
        pos_ += length;
        return s;
    }

    // Decimal text nodes all have id 0, so they pass registered as false; otherwise the second
    // would count as a duplicate. Nodes live on the heap, so the returned reference survives
    // growth of doc_.nodes during nested parsing.
    Node& newNode(Node::Kind kind, int32_t id, size_t at, bool registered = true) {
        // Objects count as values too: a layout reused without members costs a few bytes each.
        reserveValues(1, at);
        if (registered && !objects_.emplace(id, nullptr).second)
            fail(at, "object id " + std::to_string(id) + " is defined twice");
        doc_.nodes.push_back(std::make_unique<Node>());
        Node& node = *doc_.nodes.back();
        node.kind = kind;
        node.id = id;
        if (registered) objects_[id] = &node;
        return node;
    }

    // where completes the message, as in "primitive type 17 cannot stand in a member type".
    Primitive primitiveType(const char* where) {
        size_t at = pos_;
        uint8_t t = u8();
        if (!validValuePrimitive(t))
            fail(at, "primitive type " + std::to_string(t) + " cannot stand " + where);
        return Primitive(t);
    }

    // Reads a bare value with no record type byte before it. The type decides which union field is
    // set, and readers must use the same one.
    Value primitive(Primitive t) {
        Value v;
        v.kind = Value::Kind::Primitive;
        v.type = t;
        size_t at = pos_;
        switch (t) {
        case Primitive::Boolean:
            v.i = u8() != 0;
            break;
        case Primitive::Byte:
            v.u = u8();
            break;
        case Primitive::SByte:
            // The cast extends the sign, so byte FF is stored as -1, not 255. Int16 and Int32 do
            // the same at their widths.
            v.i = int8_t(u8());
            break;
        case Primitive::Int16:
            v.i = int16_t(little(2, "an Int16"));
            break;
        case Primitive::UInt16:
            v.u = little(2, "a UInt16");
            break;
        case Primitive::Int32:
            v.i = int32_t(little(4, "an Int32"));
            break;
        case Primitive::UInt32:
            v.u = little(4, "a UInt32");
            break;
        case Primitive::Int64:
        case Primitive::TimeSpan:
        case Primitive::DateTime:
            v.i = int64_t(little(8, "an Int64"));
            break;
        case Primitive::UInt64:
            v.u = little(8, "a UInt64");
            break;
        case Primitive::Single: {
            uint32_t bits = uint32_t(little(4, "a Single"));
            float f;
            // little() built the bits as a number, so copying them reinterprets the value without
            // a numeric conversion.
            std::memcpy(&f, &bits, 4);
            v.f = f;
            break;
        }
        case Primitive::Double: {
            uint64_t bits = little(8, "a Double");
            std::memcpy(&v.f, &bits, 8);
            break;
        }
        case Primitive::Char:
            v.i = utf8Char();
            break;
        case Primitive::Decimal: {
            // The value keeps kind Primitive but points to this text node, which costs one value
            // on top of the slot it fills.
            Node& text = newNode(Node::Kind::String, 0, at, false);
            text.text = lps();
            v.object = &text;
            break;
        }
        default:
            fail(at, std::string("no raw value of type ") + primitiveName(t));
        }
        return v;
    }

    int64_t utf8Char() {
        size_t at = pos_;
        uint8_t lead = u8();
        // The lead's high bits tell how many continuation bytes follow; a lead that fits no
        // pattern gives -1.
        int extra = lead < 0x80             ? 0
                    : (lead & 0xE0) == 0xC0 ? 1
                    : (lead & 0xF0) == 0xE0 ? 2
                    : (lead & 0xF8) == 0xF0 ? 3
                                            : -1;
        if (extra < 0) fail(at, "a Char that is not UTF-8");
        // The mask keeps 5, 4 or 3 bits of the lead for 1, 2 or 3 extra bytes. E2 82 AC gives 2,
        // then 2 * 64 + 2 = 130, then 130 * 64 + 44 = 8364, the euro sign.
        int64_t cp = extra == 0 ? lead : lead & (0x3F >> extra);
        for (int i = 0; i < extra; ++i) {
            uint8_t b = u8();
            if ((b & 0xC0) != 0x80) fail(at, "a Char that is not UTF-8");
            cp = (cp << 6) | (b & 0x3F);
        }
        return cp;
    }

    // Reads the details that follow a type byte. String, Object, ObjectArray and StringArray have
    // none; reading a wrong amount would shift everything after it.
    MemberType additionalInfo(BinaryType type) {
        MemberType m;
        m.type = type;
        switch (type) {
        case BinaryType::Primitive:
        case BinaryType::PrimitiveArray:
            m.primitive = primitiveType("in a member type");
            break;
        case BinaryType::SystemClass:
            m.className = lps();
            break;
        case BinaryType::Class:
            m.className = lps();
            i32(); // the library of the member's class: the value's own record names it again
            break;
        default:
            break;
        }
        return m;
    }

    // The stream holds all n type bytes first and their details afterwards, hence two passes. A
    // Primitive and a Class member come as 0, 4, then the primitive's number, then the class name
    // and library id.
    std::vector<MemberType> memberTypes(size_t n) {
        need(n, "member types");
        std::vector<BinaryType> kinds(n);
        for (size_t i = 0; i < n; ++i) {
            size_t at = pos_;
            uint8_t k = u8();
            if (k > uint8_t(BinaryType::PrimitiveArray))
                fail(at, "unknown member type " + std::to_string(k));
            kinds[i] = BinaryType(k);
        }
        std::vector<MemberType> types;
        types.reserve(n);
        for (BinaryType k : kinds)
            types.push_back(additionalInfo(k));
        return types;
    }

    // Looked up at once, so a library record must come before the class that names it.
    std::string library(size_t at) {
        int32_t id = i32();
        auto it = libraries_.find(id);
        if (it == libraries_.end())
            fail(at, "class names library " + std::to_string(id) + ", which is not defined");
        return it->second;
    }

    // One value into target, which stays where it is until the end (references point at it).
    void fill(Value& target, const Slot& s) {
        target = s.value;
        // The target's object pointer stays null until run() patches it, so nothing may follow it
        // during parsing.
        if (s.reference) pending_.push_back({&target, *s.reference, s.referenceOffset});
    }

    // ClassWithId takes a layout that came earlier; the other forms bring theirs: name, member
    // names, then types and library where the form has them. The member values come last.
    Node& classRecord(Record kind, size_t at, int depth) {
        std::shared_ptr<const ClassMeta> meta;
        int32_t id = i32();
        if (kind == Record::ClassWithId) {
            // Only objects that brought a layout are in metas_, so metaId must name one of those,
            // not another ClassWithId object.
            int32_t metaId = i32();
            auto it = metas_.find(metaId);
            if (it == metas_.end())
                fail(at, "class record reuses the layout of object " + std::to_string(metaId) +
                             ", which has none");
            meta = it->second;
        } else {
            auto info = std::make_shared<ClassInfo>();
            auto m = std::make_shared<ClassMeta>();
            info->name = lps();
            // Each name takes at least its length byte, hence the minimum of 1.
            int32_t n = count("member count", 1);
            info->memberNames.reserve(size_t(n));
            for (int32_t i = 0; i < n; ++i)
                info->memberNames.push_back(lps());
            if (kind == Record::ClassWithMembersAndTypes ||
                kind == Record::SystemClassWithMembersAndTypes)
                m->types = memberTypes(size_t(n));
            if (kind == Record::ClassWithMembersAndTypes || kind == Record::ClassWithMembers)
                info->library = library(at);
            m->info = std::move(info);
            meta = m;
            // Stored before the members are read, since a nested member may be an object that
            // reuses this layout.
            metas_[id] = meta;
        }
        Node& node = newNode(Node::Kind::Class, id, at);
        node.classInfo = meta->info;
        const size_t memberCount = meta->info->memberNames.size();
        // Together with the node itself, an object of three members costs four values.
        reserveValues(memberCount, at);
        node.members.resize(memberCount);
        for (size_t i = 0; i < node.members.size(); ++i) {
            size_t vat = pos_;
            // Members declared Primitive have no record type byte, so record() would misread them.
            if (!meta->types.empty() && meta->types[i].type == BinaryType::Primitive) {
                node.members[i] = primitive(meta->types[i].primitive);
                continue;
            }
            Slot s = record(depth + 1, false);
            if (s.nullRun) fail(vat, "a run of nulls stands for a class member");
            fill(node.members[i], s);
        }
        return node;
    }

    // Fills an array of n elements. raw names the type of bare values; when it is empty, elements
    // come as records.
    void items(Node& node, size_t n, std::optional<Primitive> raw, int depth, size_t at) {
        reserveValues(n, at);
        // Only raw elements have a known least size. A few bytes of records may stand for
        // thousands of nulls, so there the value limit is the bound.
        if (raw && n > remaining() / minSize(*raw))
            fail(at, std::to_string(n) + " elements exceed the " + std::to_string(remaining()) +
                         " bytes left");
        node.items.resize(n);
        for (size_t i = 0; i < n;) {
            if (raw) {
                node.items[i++] = primitive(*raw);
                continue;
            }
            size_t vat = pos_;
            Slot s = record(depth + 1, true);
            if (s.nullRun) {
                // With ten elements and i at 3, a run of 7 ends the array exactly and 8 fails.
                if (size_t(s.nullRun) > n - i)
                    fail(vat, "a run of " + std::to_string(s.nullRun) + " nulls overruns the " +
                                  std::to_string(n - i) + " elements left");
                i += size_t(s.nullRun); // items are null already
                continue;
            }
            fill(node.items[i++], s);
        }
    }

    // Reads the fields in wire order and creates the node once they have all passed, before its
    // elements.
    Node& binaryArray(size_t at, int depth) {
        int32_t id = i32();
        size_t kat = pos_;
        uint8_t kind = u8();
        if (kind > 5) fail(kat, "unknown array kind " + std::to_string(kind));
        size_t rat = pos_;
        int32_t rank = i32();
        if (rank < 1 || rank > 32) fail(rat, "array rank " + std::to_string(rank));
        if ((kind == 1 || kind == 4) && rank != 1)
            fail(rat, "a jagged array of rank " + std::to_string(rank));
        std::vector<int32_t> lengths(static_cast<size_t>(rank));
        size_t total = 1;
        for (int32_t& l : lengths) {
            l = count("array length", 0);
            // Division keeps the product from overflowing: lengths 3 and 4 give 12 elements. A
            // zero length cannot be a divisor and makes the total zero.
            if (l != 0 && total > limits_.maxValues / size_t(l))
                fail(rat, "array dimensions pass the limit of " +
                              std::to_string(limits_.maxValues) + " values");
            total *= size_t(l);
        }
        std::vector<int32_t> bounds(static_cast<size_t>(rank), 0);
        // Only these kinds carry lower bounds in the stream; the others keep zeros. Bounds do not
        // change the element count.
        if (kind >= 3)
            for (int32_t& b : bounds)
                b = i32();
        size_t tat = pos_;
        uint8_t t = u8();
        if (t > uint8_t(BinaryType::PrimitiveArray))
            fail(tat, "unknown element type " + std::to_string(t));
        MemberType element = additionalInfo(BinaryType(t));
        Node& node = newNode(Node::Kind::Array, id, at);
        node.lengths = std::move(lengths);
        node.lowerBounds = std::move(bounds);
        node.elementClass = element.className;
        std::optional<Primitive> raw;
        // Elements of type PrimitiveArray are arrays themselves and arrive as records, so only
        // Primitive counts as raw.
        if (element.type == BinaryType::Primitive) raw = element.primitive;
        items(node, total, raw, depth, at);
        return node;
    }

    Slot object(Node& node) {
        Slot s;
        s.value.kind = Value::Kind::Object;
        s.value.object = &node;
        return s;
    }

    // One record where a value is expected (or at the top level, depth 0).
    Slot record(int depth, bool inArray) {
        // classRecord() and items() pass depth + 1, so this bounds the recursion and the stack it
        // uses. With a limit of 64, depth 64 passes and 65 fails.
        if (depth > limits_.maxDepth)
            fail(pos_, "records nest deeper than " + std::to_string(limits_.maxDepth));
        // Repeats only after library records, which yield no value. Looping instead of recursing
        // means a row of them adds no depth.
        for (;;) {
            size_t at = pos_;
            uint8_t type = u8();
            switch (Record(type)) {
            case Record::BinaryLibrary: {
                // Read in its own statement because the evaluation order of function arguments is
                // unspecified, and the id comes before the name.
                int32_t id = i32();
                if (!libraries_.emplace(id, lps()).second)
                    fail(at, "library id " + std::to_string(id) + " is defined twice");
                continue; // the record it precedes follows
            }
            case Record::ClassWithId:
            case Record::SystemClassWithMembers:
            case Record::ClassWithMembers:
            case Record::SystemClassWithMembersAndTypes:
            case Record::ClassWithMembersAndTypes:
                return object(classRecord(Record(type), at, depth));
            case Record::ObjectString: {
                int32_t id = i32();
                Node& node = newNode(Node::Kind::String, id, at);
                node.text = lps();
                return object(node);
            }
            case Record::BinaryArray:
                return object(binaryArray(at, depth));
            case Record::ArraySinglePrimitive: {
                int32_t id = i32();
                // The element type is still unread, so items() checks the length against the bytes
                // left.
                int32_t n = count("array length", 0);
                Primitive t = primitiveType("in a primitive array");
                Node& node = newNode(Node::Kind::Array, id, at);
                node.lengths = {n};
                node.lowerBounds = {0};
                items(node, size_t(n), t, depth, at);
                return object(node);
            }
            case Record::ArraySingleObject:
            case Record::ArraySingleString: {
                int32_t id = i32();
                int32_t n = count("array length", 0);
                Node& node = newNode(Node::Kind::Array, id, at);
                node.lengths = {n};
                node.lowerBounds = {0};
                items(node, size_t(n), std::nullopt, depth, at);
                return object(node);
            }
            case Record::MemberPrimitiveTyped: {
                Slot s;
                s.value = primitive(primitiveType("in a typed member"));
                return s;
            }
            case Record::MemberReference: {
                Slot s;
                s.value.kind = Value::Kind::Object;
                s.value.object = nullptr;
                s.reference = i32();
                s.referenceOffset = at;
                return s;
            }
            case Record::ObjectNull:
                return {};
            case Record::ObjectNullMultiple256:
            case Record::ObjectNullMultiple: {
                if (!inArray) fail(at, "a run of nulls outside an array");
                Slot s;
                // The first form counts in one byte, up to 255, the other in an Int32 that may be
                // negative. Zero must fail too, as callers take it to mean no run.
                s.nullRun = Record(type) == Record::ObjectNullMultiple256 ? u8() : i32();
                if (s.nullRun < 1) fail(at, "a run of " + std::to_string(s.nullRun) + " nulls");
                return s;
            }
            case Record::MethodCall:
            case Record::MethodReturn:
                fail(at, "a remoting message (method call or return), not an object graph");
            case Record::Header:
                fail(at, "a second stream header");
            case Record::MessageEnd:
                fail(at, "the stream ends where a value is expected");
            default:
                fail(at, "unknown record type " + std::to_string(type));
            }
        }
    }

    std::span<const uint8_t> bytes_;
    Limits limits_;
    size_t pos_ = 0;
    size_t values_ = 0;
    std::unordered_map<int32_t, std::string> libraries_;
    // Keyed by the id of the object that brought the layout. Shared ownership lets classRecord()
    // hold one while nested records add to the map.
    std::unordered_map<int32_t, std::shared_ptr<const ClassMeta>> metas_;
    std::unordered_map<int32_t, Node*> objects_;
    std::vector<Pending> pending_;
    Document doc_;
};

} // namespace

// Text is copied into the document, so the bytes need only last for this call. If parsing throws,
// the parser's destructor frees the partial document.
Document Reader::read(std::span<const uint8_t> bytes, const Limits& limits) {
    return Parser(bytes, limits).run();
}

Document Reader::read(std::string_view bytes, const Limits& limits) {
    // Views the same bytes as uint8_t without a copy; passing a span selects the overload above.
    return read(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), limits);
}

} // namespace vx::nrbf
