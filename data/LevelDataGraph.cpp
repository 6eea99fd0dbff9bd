/*
 * Copies a parsed object graph into plain level records, checking each object and field on the
 * way. The two entry points at the end each build a fresh Mapper and hand it the graph's root.
 * From there a record method checks the object, marks it as being visited and reads its fields
 * through floatField, intField or eachElement, which calls back into the next record method. Three
 * pieces of state follow the descent: the path for messages, the stack of open records for cycles,
 * and the count of records. A failed check leaves as a LevelDataError thrown by fail.
 */
#include "data/LevelDataMngr.h"

#include "platform/nrbf/NrbfDocument.h"

#include <algorithm>
#include <string>

namespace {

using vx::nrbf::Node;
using vx::nrbf::Primitive;
using vx::nrbf::Value;

// Copies records out of a parsed graph, which is outside input: only the known record classes
// are read, each by its field names, and nothing the graph names is ever created.
class Mapper {
public:
    // Shared objects are copied once per use, so the copies are counted: a few bytes of
    // references to one large object must not turn into an unbounded number of records.
    static constexpr size_t kMaxRecords = size_t(1) << 22;

    explicit Mapper(const char* root) { path_.push_back({root, 0, false}); }

    LevelDataMngr::LevelData levelData(const Value& v) {
        const Node& n = record(v, "LevelData");
        // record() has to come before Visit, here and in the other record methods: it searches the
        // stack for the node, so a node pushed first would be taken for its own ancestor.
        Visit visit(*this, n);
        LevelDataMngr::LevelData out;
        eachElement(n, "colorDatas",
                    [&](const Value& e) { out.colorDatas.push_back(colorData(e)); });
        eachElement(n, "sensorDatas",
                    [&](const Value& e) { out.sensorDatas.push_back(colorSensorData(e)); });
        return out;
    }

    LevelDataMngr::ColorDataDebug colorDataDebug(const Value& v) {
        const Node& n = record(v, "ColorDataDebug");
        Visit visit(*this, n);
        LevelDataMngr::ColorDataDebug out;
        eachElement(n, "colors", [&](const Value& e) {
            // The class name of a colour is not checked here; the object only needs numeric r, g,
            // b and a fields.
            const Node& c = valueObject(e, "a colour");
            Visit inner(*this, c);
            out.colors.push_back(
                {floatField(c, "r"), floatField(c, "g"), floatField(c, "b"), floatField(c, "a")});
        });
        return out;
    }

private:
    // One step of the way from the root, for error messages only.
    struct Segment {
        const char* field;
        size_t index;
        bool isIndex;
    };
    class Step {
    public:
        // The segment comes off when the scope ends, also while an exception unwinds. By then fail
        // has built its text, so the message keeps the full path.
        Step(Mapper& m, Segment s) : m_(m) { m_.path_.push_back(s); }
        ~Step() { m_.path_.pop_back(); }
        Step(const Step&) = delete;
        Step& operator=(const Step&) = delete;

    private:
        Mapper& m_;
    };
    // The records being copied, root first: meeting one again is a cycle.
    class Visit {
    public:
        Visit(Mapper& m, const Node& n) : m_(m) { m_.stack_.push_back(&n); }
        ~Visit() { m_.stack_.pop_back(); }
        Visit(const Visit&) = delete;
        Visit& operator=(const Visit&) = delete;

    private:
        Mapper& m_;
    };

    // Joins the path and the reason. A null red value in the first colour of the third region
    // reads: LevelData.colorDatas[2].colors[0].r: is null, not a Single.
    [[noreturn]] void fail(const std::string& what) const {
        std::string where;
        for (const Segment& s : path_) {
            if (s.isIndex) {
                where.append("[").append(std::to_string(s.index)).append("]");
            } else {
                if (!where.empty()) where.append(".");
                where.append(s.field);
            }
        }
        throw LevelDataError(where + ": " + what);
    }

    static std::string describe(const Value& v) {
        // Null is answered first because the code after the primitive case dereferences v.object.
        if (v.isNull()) return "null";
        if (v.kind == Value::Kind::Primitive) return vx::nrbf::primitiveName(v.type);
        const Node& n = *v.object;
        switch (n.kind) {
        case Node::Kind::Class:
            return "an object of class \"" + n.className() + "\"";
        case Node::Kind::Array:
            return "an array";
        case Node::Kind::String:
            return "a string";
        }
        return "an unknown value";
    }

    // The class's own name, after any namespace or enclosing class.
    static bool isRecord(const Node& n, std::string_view record) {
        std::string_view name = n.className();
        if (n.kind != Node::Kind::Class || !name.ends_with(record)) return false;
        // Equal lengths return here, which keeps the index below from wrapping under zero. For the
        // record ColorData, "Game.LevelDataMngr+ColorData" passes on its '+', while "MyColorData"
        // fails on its 'y'.
        if (name.size() == record.size()) return true;
        char sep = name[name.size() - record.size() - 1];
        return sep == '.' || sep == '+';
    }

    void spend() {
        // Counts before comparing, so 4194304 records pass and the next one fails. A list of 1000
        // references to one ColorData with 1000 colours costs 1001000 records, although the graph
        // stores that object once.
        if (++records_ > kMaxRecords)
            fail("the graph unfolds into more than " + std::to_string(kMaxRecords) + " records");
    }

    void rejectCycle(const Value& v) const {
        // Only the open ancestors are searched, so two list elements may share one object. Callers
        // ask this before they check the class, so a list that holds its own root is reported as a
        // cycle and not as a wrong class.
        if (v.kind == Value::Kind::Object &&
            std::find(stack_.begin(), stack_.end(), v.object) != stack_.end())
            fail("refers back to an object that contains it (a cycle)");
    }

    const Node& record(const Value& v, std::string_view name) {
        rejectCycle(v);
        if (v.kind != Value::Kind::Object || !isRecord(*v.object, name))
            fail("is " + describe(v) + ", not a " + std::string(name));
        spend();
        return *v.object;
    }

    const Node& valueObject(const Value& v, std::string_view what) {
        rejectCycle(v);
        if (v.kind != Value::Kind::Object || v.object->kind != Node::Kind::Class)
            fail("is " + describe(v) + ", not " + std::string(what));
        spend();
        return *v.object;
    }

    const Value& field(const Node& n, const char* name) {
        const Value* v = n.member(name);
        // Callers have not stepped into the field yet, so the message is placed at the object that
        // lacks it.
        if (!v) fail("has no field \"" + std::string(name) + "\"");
        return *v;
    }

    float floatField(const Node& n, const char* name) {
        const Value& v = field(n, name);
        // A Double is accepted too and narrowed to float; an integer is refused.
        if (v.isPrimitive(Primitive::Single) || v.isPrimitive(Primitive::Double))
            return static_cast<float>(v.f);
        Step step(*this, {name, 0, false});
        fail("is " + describe(v) + ", not a Single");
    }

    int intField(const Node& n, const char* name) {
        const Value& v = field(n, name);
        if (v.isPrimitive(Primitive::Int32)) return static_cast<int>(v.i);
        Step step(*this, {name, 0, false});
        fail("is " + describe(v) + ", not an Int32");
    }

    // Each element of the list (or one-dimensional array) in the named field; a null list has
    // none, a null element is an error.
    template <class Fn> void eachElement(const Node& owner, const char* name, Fn&& fn) {
        const Value& v = field(owner, name);
        Step step(*this, {name, 0, false});
        if (v.isNull()) return;
        if (v.kind != Value::Kind::Object) fail("is " + describe(v) + ", not a list");
        const Node& n = *v.object;
        const Node* array = &n;
        size_t size = 0;
        // Matched by prefix, because the full class name goes on with the element type.
        if (n.kind == Node::Kind::Class &&
            std::string_view(n.className()).starts_with("System.Collections.Generic.List`1")) {
            // The list keeps its elements in _items, which may be longer than the list itself;
            // only the first _size entries count. With _size 3 and four items, the fourth is spare
            // room and is not looked at, so it may be null.
            const Value& items = field(n, "_items");
            const Value& count = field(n, "_size");
            // Until this block ends, errors are placed at _size, which is why those about the
            // array name _items in their text.
            Step inner(*this, {"_size", 0, false});
            if (!count.isPrimitive(Primitive::Int32))
                fail("is " + describe(count) + ", not an Int32");
            if (items.isNull() && count.i == 0) return;
            if (items.kind != Value::Kind::Object || items.object->kind != Node::Kind::Array)
                fail("its _items are " + describe(items) + ", not an array");
            array = items.object;
            if (count.i < 0 || size_t(count.i) > array->items.size())
                fail(std::to_string(count.i) + " is outside the " +
                     std::to_string(array->items.size()) + " items");
            size = size_t(count.i);
        } else if (n.kind == Node::Kind::Array) {
            size = n.items.size();
        } else {
            fail("is " + describe(v) + ", not a list");
        }
        // Covers a list's backing array as well as a bare array: the loop below has a single
        // index, so it can walk only one dimension.
        if (array->lengths.size() != 1) fail("is an array of more than one dimension");
        for (size_t i = 0; i < size; ++i) {
            Step at(*this, {nullptr, i, true});
            if (array->items[i].isNull()) fail("is null");
            fn(array->items[i]);
        }
    }

    LevelDataMngr::ColorData colorData(const Value& v) {
        const Node& n = record(v, "ColorData");
        Visit visit(*this, n);
        LevelDataMngr::ColorData out;
        eachElement(n, "colors", [&](const Value& e) { out.colors.push_back(colorSerializer(e)); });
        return out;
    }

    LevelDataMngr::ColorSerializer colorSerializer(const Value& v) {
        const Node& n = record(v, "ColorSerializer");
        Visit visit(*this, n);
        return LevelDataMngr::ColorSerializer(vx::Color{floatField(n, "r"), floatField(n, "g"),
                                                        floatField(n, "b"), floatField(n, "a")});
    }

    LevelDataMngr::ColorSensorData colorSensorData(const Value& v) {
        const Node& n = record(v, "ColorSensorData");
        Visit visit(*this, n);
        LevelDataMngr::ColorSensorData out;
        // Taken as it stands: a negative or very large index is not refused here.
        out.colorIndex = intField(n, "colorIndex");
        const Value& pos = field(n, "localPosition");
        // Stays on the path to the end of the method, so a bad x is reported at localPosition.x.
        Step step(*this, {"localPosition", 0, false});
        const Node& vec = record(pos, "Vector3Serializer");
        Visit inner(*this, vec);
        out.localPosition.x = floatField(vec, "x");
        out.localPosition.y = floatField(vec, "y");
        out.localPosition.z = floatField(vec, "z");
        return out;
    }

    std::vector<Segment> path_;
    std::vector<const Node*> stack_;
    size_t records_ = 0;
};

Value rootOf(const vx::nrbf::Document& graph) {
    // Wraps the root node as a value, so that it goes through the same class, cycle and count
    // checks as a nested record.
    Value root;
    root.kind = Value::Kind::Object;
    root.object = graph.root;
    return root;
}

} // namespace

LevelDataMngr::LevelData LevelDataMngr::levelDataFromGraph(const vx::nrbf::Document& graph) {
    // The Mapper lives for this one call, so path, stack and count start afresh. The result holds
    // copies and does not point into the graph.
    return Mapper("LevelData").levelData(rootOf(graph));
}

LevelDataMngr::ColorDataDebug
LevelDataMngr::colorDataDebugFromGraph(const vx::nrbf::Document& graph) {
    return Mapper("ColorDataDebug").colorDataDebug(rootOf(graph));
}
