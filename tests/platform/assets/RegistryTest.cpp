/*
 * Checks the component registry, which creates components by type name and reads, writes and
 * copies their fields, and the EventList that such a field can hold. The regtest types declare
 * their fields and messages with VX_COMPONENT. A context goes along with each operation: it
 * resolves references while reading, names them while writing and remaps them while copying. The
 * RegistryTest fixture builds a small tree with a Sample on its root, which the reading tests fill
 * from JSON. The EventListTest cases need no engine and change a list while it is dispatching.
 */
#include "EngineFixture.h"

#include "platform/assets/EventList.h"
#include "platform/assets/Json.h"
#include "platform/assets/Registry.h"
#include "platform/core/RectTransform.h"

#include <string>
#include <vector>

using namespace vx;

namespace regtest {

// The values have gaps, so a mix-up of value and position would show: 7 must be written as
// "Sleep", although that is the third entry.
enum class Mode { Idle = 0, Fly = 3, Sleep = 7 };
VX_ENUM(Mode, {{"Idle", Mode::Idle}, {"Fly", Mode::Fly}, {"Sleep", Mode::Sleep}})
enum class Plain { A, B };

// A value type of a game's own, given a codec below.
struct Range {
    float min = 0, max = 1;
};

class Base : public Component {
public:
    int baseValue = 1;
    int received = 0;
    void onPing() { ++received; }
};

// Gathers many kinds of field in one component, so that a single JSON object can exercise their
// codecs together.
class Sample : public Base {
public:
    bool flag = false;
    int count = 0;
    float speed = 1;
    double precise = 0;
    std::string label;
    Mode mode = Mode::Idle;
    // Plain has no VX_ENUM names, so its values are read and written as integers, 1 for B.
    Plain plain = Plain::A;
    Vector2 v2;
    Vector3 v3;
    Vector4 v4;
    Quaternion rot;
    Color tint = Color::white();
    Rect area;
    std::vector<int> numbers;
    std::vector<Color> palette;
    std::vector<Ref<GameObject>> targets;
    Ref<GameObject> other;
    Ref<Transform> top;
    Ref<RectTransform> panel;
    Ref<Component> any;
    Ref<Sample> peer;
    EventList<int> clicked;
    Range range;
    std::vector<Range> ranges;
    Quaternion turn;

    float size() const { return size_; }
    // Counts its calls, so a test can tell a write through the setter from a direct write to
    // size_.
    void setSize(float s) {
        size_ = s;
        ++setCalls;
    }
    int setCalls = 0;
    int coins = 0;
    void onGetCoins(int n) { coins += n; }

private:
    float size_ = 0;
};

// Registered derived-first below, as static initialisers in different files may run.
class LateBase : public Component {
public:
    int a = 0;
};
class LateDerived : public LateBase {
public:
    int b = 0;
};

} // namespace regtest

// The base is named here before its own registration below, so its fields can't be expected to be
// known yet at this point.
VX_COMPONENT(regtest::LateDerived) {
    t.base<regtest::LateBase>();
    t.field("b", &regtest::LateDerived::b);
}
VX_COMPONENT(regtest::LateBase) {
    t.field("a", &regtest::LateBase::a);
}

// The extension point: a specialisation of Codec, here as "min..max" text.
template <> struct vx::Codec<regtest::Range> {
    // Splits the text at the first "..", so "2..5" gives 2 and 5. The code relies on fail not
    // returning: the lines after each check need a string and a separator that was found.
    static void read(const Json& in, regtest::Range& out, ReadContext& ctx) {
        if (!in.is_string()) ctx.fail("expected a range \"min..max\"");
        std::string s = in.get<std::string>();
        size_t dots = s.find("..");
        if (dots == std::string::npos) ctx.fail("range '" + s + "' has no \"..\"");
        out.min = std::stof(s.substr(0, dots));
        out.max = std::stof(s.substr(dots + 2));
    }
    // Both ends are cut to whole numbers, so the default range is written as "0..1", and 0.5 to 2
    // would come out as "0..2".
    static void write(const regtest::Range& r, Json& out, WriteContext&) {
        out = std::to_string(static_cast<int>(r.min)) + ".." +
              std::to_string(static_cast<int>(r.max));
    }
};

using regtest::Base;
using regtest::Mode;
using regtest::Plain;
using regtest::Range;
using regtest::Sample;

VX_COMPONENT(regtest::Base) {
    t.field("baseValue", &Base::baseValue);
    t.message("onPing", &Base::onPing);
}

VX_COMPONENT(regtest::Sample) {
    // Brings in the fields and messages of Base, its fields ahead of those declared below.
    t.base<Base>();
    t.field("flag", &Sample::flag);
    t.field("count", &Sample::count);
    t.field("speed", &Sample::speed);
    t.field("precise", &Sample::precise);
    t.field("label", &Sample::label);
    t.field("mode", &Sample::mode);
    t.field("plain", &Sample::plain);
    t.field("v2", &Sample::v2);
    t.field("v3", &Sample::v3);
    t.field("v4", &Sample::v4);
    t.field("rot", &Sample::rot);
    t.field("tint", &Sample::tint);
    t.field("area", &Sample::area);
    t.field("numbers", &Sample::numbers);
    t.field("palette", &Sample::palette);
    t.field("targets", &Sample::targets);
    t.field("other", &Sample::other);
    t.field("top", &Sample::top);
    t.field("panel", &Sample::panel);
    t.field("any", &Sample::any);
    t.field("peer", &Sample::peer);
    t.field("clicked", &Sample::clicked);
    t.field("range", &Sample::range);
    t.field("ranges", &Sample::ranges);
    t.field("turn", &Sample::turn);
    t.property("size", &Sample::size, &Sample::setSize);
    t.message("onGetCoins", &Sample::onGetCoins);
}

namespace {

// Resolves {"ref": path} below one root, as the scene loader does for a prefab.
class RootContext : public ReadContext {
public:
    explicit RootContext(GameObject& root) : root_(root) {}
    // Paths start below the root, so the root's own name is not part of them: "top" is its child
    // and "." the root itself. Since fail does not return, the pointer is not null at the end.
    GameObject* resolveObject(const Json& v) override {
        std::string path = v.at("ref").get<std::string>();
        if (path == ".") return &root_;
        Transform* t = root_.transform().find(path);
        if (!t) fail("reference path '" + path + "' names no object in this file");
        return &t->gameObject();
    }
    // Returns the first component on the object that fits the field's type and, when "component"
    // names a registered type, is an instance of that type too. A field of type Component would
    // take whatever comes first, so for it the name is required.
    Component* resolveComponent(const Json& v, bool (*accept)(const Component&),
                                std::type_index wanted) override {
        GameObject* go = resolveObject(v);
        const TypeInfo* named =
            v.contains("component") ? Registry::find(v["component"].get<std::string>()) : nullptr;
        if (wanted == typeid(Component) && !named) fail("needs \"component\"");
        for (const auto& c : go->components())
            if (accept(*c) && (!named || named->isInstance(*c))) return c.get();
        fail("no such component");
    }
    Asset* resolveAsset(const Json&, std::type_index) override { fail("no assets here"); }
    Engine* engine() const override { return nullptr; }

private:
    GameObject& root_;
};

class RegistryTest : public test::EngineTest {
protected:
    // root
    //   top
    //   ui (rect)
    GameObject& root = make("root");
    // Members are built in the order of their declaration, so root has to come before the children
    // and the Sample that use it.
    GameObject& top = make("top", &root.transform());
    GameObject& ui = make("ui", &root.transform(), true);
    Sample& sample = root.addComponent<Sample>();

    // Turns a LoadError into its message and a successful read into an empty string, so that tests
    // can compare the outcome as text.
    std::string readError(const Json& fields) {
        RootContext ctx(root);
        try {
            Registry::readFields(sample, fields, ctx);
        } catch (const LoadError& e) {
            return e.what();
        }
        return "";
    }
    // For reads that must succeed. A failed ASSERT_EQ returns from this helper only, and the
    // calling test goes on.
    void read(const Json& fields) {
        std::string err = readError(fields);
        ASSERT_EQ(err, "");
    }
};

TEST_F(RegistryTest, DeclaresNameFieldsInBaseOrderAndMessages) {
    const TypeInfo* info = Registry::find("Sample");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(Registry::of(sample), info);
    EXPECT_TRUE(info->creatable());
    ASSERT_FALSE(info->fields().empty());
    EXPECT_EQ(info->fields()[0]->name(), "baseValue");
    EXPECT_NE(info->field("size"), nullptr);
    EXPECT_NE(info->message("onPing"), nullptr);
    ASSERT_NE(info->message("onGetCoins"), nullptr);
    EXPECT_EQ(info->message("onGetCoins")->arg, MessageArgKind::Int);

    // Messages go through the core's dispatcher, inherited handlers included.
    root.sendMessage("onGetCoins", 4);
    root.sendMessage("onPing");
    EXPECT_EQ(sample.coins, 4);
    EXPECT_EQ(sample.received, 1);

    const TypeInfo* tr = Registry::find("RectTransform");
    ASSERT_NE(tr, nullptr);
    // A transform type can be looked up by name but not added to an object through the registry.
    EXPECT_FALSE(tr->creatable());
    EXPECT_TRUE(tr->isTransform());
    EXPECT_EQ(Registry::of(ui.transform()), tr);
}

TEST_F(RegistryTest, BaseRegisteredAfterItsDerivedTypeStillLendsItsFields) {
    const TypeInfo* info = Registry::find("LateDerived");
    ASSERT_NE(info, nullptr);
    std::vector<std::string> names;
    for (const FieldInfo* f : info->fields())
        names.push_back(f->name());
    // The inherited "a" comes first, although the type that declares "b" was registered earlier.
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b"}));
}

TEST_F(RegistryTest, CreatesByTypeName) {
    GameObject& go = make("made");
    Component* c = Registry::create(go, "Sample");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(go.getComponent<Sample>(), c);
    EXPECT_EQ(Registry::create(go, "NoSuchType"), nullptr);
    EXPECT_EQ(Registry::create(go, "Transform"), nullptr);
    // The two components are the object's own transform and the one Sample; the refused names
    // added nothing.
    EXPECT_EQ(go.components().size(), 2u);
}

TEST_F(RegistryTest, ReadsEveryFieldKind) {
    // Several values are given in more than one accepted form: vectors as a list or by key, where
    // the missing y comes out as 0, colours as text with or without "#" or as a list, rotations as
    // Euler angles or a quaternion, and null for an empty reference.
    read(Json::parse(R"({
        "baseValue": 9, "flag": true, "count": -3, "speed": 2.5, "precise": 0.125,
        "label": "bee", "mode": "Fly", "plain": 1,
        "v2": [1, 2], "v3": {"x": 1, "z": 3}, "v4": [1, 2, 3, 4],
        "rot": [0, 90, 0], "tint": "#FF000080", "area": {"x": 1, "y": 2, "width": 3, "height": 4},
        "numbers": [1, 2, 3], "palette": ["00FF00", [0, 0, 1]],
        "targets": [{"ref": "top"}, null, {"ref": "."}],
        "other": {"ref": "ui"}, "top": {"ref": "top"}, "panel": {"ref": "ui"},
        "any": {"ref": "top", "component": "Transform"}, "peer": {"ref": "."},
        "size": 7, "range": "2..5", "ranges": ["0..1", "3..9"],
        "turn": {"x": 0, "y": 0.7071068, "z": 0, "w": 0.7071068}
    })"));
    EXPECT_EQ(sample.baseValue, 9);
    EXPECT_TRUE(sample.flag);
    EXPECT_EQ(sample.count, -3);
    EXPECT_FLOAT_EQ(sample.speed, 2.5f);
    EXPECT_DOUBLE_EQ(sample.precise, 0.125);
    EXPECT_EQ(sample.label, "bee");
    EXPECT_EQ(sample.mode, Mode::Fly);
    EXPECT_EQ(sample.plain, Plain::B);
    EXPECT_EQ(sample.v2, Vector2(1, 2));
    EXPECT_EQ(sample.v3, Vector3(1, 0, 3));
    EXPECT_FLOAT_EQ(sample.v4.w, 4);
    EXPECT_NEAR(sample.rot.eulerAngles().y, 90, 1e-3);
    // The last two digits of "#FF000080" are the alpha, and hexadecimal 80 is 128, hence 128 /
    // 255.
    EXPECT_EQ(sample.tint, Color(1, 0, 0, 128 / 255.0f));
    EXPECT_EQ(sample.area, Rect(1, 2, 3, 4));
    EXPECT_EQ(sample.numbers, (std::vector<int>{1, 2, 3}));
    ASSERT_EQ(sample.palette.size(), 2u);
    EXPECT_EQ(sample.palette[0], Color::green());
    EXPECT_EQ(sample.palette[1], Color::blue());
    ASSERT_EQ(sample.targets.size(), 3u);
    EXPECT_EQ(sample.targets[0].get(), &top);
    EXPECT_TRUE(sample.targets[1].empty());
    EXPECT_EQ(sample.targets[2].get(), &root);
    EXPECT_EQ(sample.other.get(), &ui);
    EXPECT_EQ(sample.top.get(), &top.transform());
    EXPECT_EQ(sample.panel.get(), &ui.transform());
    EXPECT_EQ(sample.any.get(), &top.transform());
    EXPECT_EQ(sample.peer.get(), &sample);
    EXPECT_FLOAT_EQ(sample.size(), 7);
    EXPECT_FLOAT_EQ(sample.range.min, 2);
    EXPECT_FLOAT_EQ(sample.range.max, 5);
    ASSERT_EQ(sample.ranges.size(), 2u);
    EXPECT_FLOAT_EQ(sample.ranges[1].max, 9);
    // For a turn of 90 degrees about y, the quaternion holds the sine and cosine of half the
    // angle; both are 0.7071068 at 45 degrees.
    EXPECT_NEAR(sample.turn.eulerAngles().y, 90, 1e-3);
}

// One case per fault class a scene author makes; each names the field and what is wrong.
TEST_F(RegistryTest, WrongValuesNameTheFieldAndTheFault) {
    struct Case {
        const char* json;
        const char* message;
    } cases[] = {
        {R"({"speed": "fast"})", "field 'speed': expected a number, got a string"},
        {R"({"count": 1.5})", "field 'count': expected an integer, got a number with a fraction"},
        {R"({"count": 3000000000})", "field 'count': integer 3000000000 is out of range"},
        {R"({"flag": 1})", "field 'flag': expected true or false, got an integer"},
        {R"({"mode": "Run"})", "field 'mode': unknown value name 'Run' (one of Idle, Fly, Sleep)"},
        {R"({"v3": [1, 2]})", "field 'v3': expected a 3-vector [x, y, z], got an array"},
        {R"({"numbers": [1, "x"]})", "field 'numbers'[1]: expected an integer, got a string"},
        {R"({"tint": "#12345"})", "field 'tint': colour text '#12345' is not #RRGGBB or #RRGGBBAA"},
        {R"({"top": {"ref": "nope"}})", "field 'top': reference path 'nope' names no object"},
        {R"({"panel": {"ref": "top"}})", "field 'panel': no such component"},
        {R"({"any": {"ref": "top"}})", "field 'any': needs \"component\""},
        {R"({"speeed": 2})", "unknown field 'speeed' of component type 'Sample'"},
        {R"({"rot": [1, 2, 3, 4]})",
         "field 'rot': expected Euler angles [x, y, z] or a quaternion"},
    };
    for (const auto& c : cases) {
        std::string err = readError(Json::parse(c.json));
        // The expected text may be just part of the message: "names no object" is found within
        // "names no object in this file".
        EXPECT_NE(err.find(c.message), std::string::npos) << c.json << " gave: " << err;
    }
}

TEST_F(RegistryTest, PropertyGoesThroughTheSetter) {
    read(Json::parse(R"({"size": 3})"));
    EXPECT_EQ(sample.setCalls, 1);
    read(Json::parse(R"({"count": 3})"));
    // A field that is absent from the JSON is left alone, so reading "count" must not call the
    // setter of "size" again.
    EXPECT_EQ(sample.setCalls, 1);
}

TEST_F(RegistryTest, WritesShortestFloatsNamesAndPaths) {
    // Some inputs differ in form from what is written later: the mode is given as 7 and comes out
    // as "Sleep", and the colour without alpha comes out with 1.0 added.
    read(Json::parse(R"({"speed": 0.1, "mode": 7, "plain": 1, "rot": [10, 20, 30],
                         "top": {"ref": "top"}, "any": {"ref": "ui", "component": "Transform"},
                         "tint": [0.5, 0.25, 1]})"));
    Json out = Json::object();
    // Paths are written from the root given here without its name, so the child is "top" and not
    // "root/top".
    WriteContext ctx({&root});
    Registry::writeFields(sample, out, ctx);
    EXPECT_EQ(out["speed"].dump(), "0.1");
    EXPECT_EQ(out["mode"], "Sleep");
    EXPECT_EQ(out["plain"], 1);
    EXPECT_EQ(out["rot"].dump(), "[10.0,20.0,30.0]");
    EXPECT_EQ(out["top"].dump(), R"({"ref":"top","component":"Transform"})");
    // The input asked for a Transform, but the object carries a RectTransform, and the component's
    // actual type is what gets written.
    EXPECT_EQ(out["any"].dump(), R"({"ref":"ui","component":"RectTransform"})");
    EXPECT_EQ(out["other"].dump(), "null");
    EXPECT_EQ(out["tint"].dump(), "[0.5,0.25,1.0,1.0]");
    EXPECT_EQ(out["range"], "0..1");
    // What was written reads back to the same values.
    GameObject& copyRoot = make("copy");
    // The second tree needs children of the same names, with a rect transform on ui, or the
    // written paths would not resolve in it.
    make("top", &copyRoot.transform());
    make("ui", &copyRoot.transform(), true);
    Sample& other = copyRoot.addComponent<Sample>();
    RootContext rctx(copyRoot);
    Registry::readFields(other, out, rctx);
    Json again = Json::object();
    WriteContext wctx({&copyRoot});
    Registry::writeFields(other, again, wctx);
    EXPECT_EQ(out.dump(), again.dump());
}

TEST_F(RegistryTest, CopyRemapsReferencesInsideTheTableOnly) {
    GameObject& outside = make("outside");
    sample.top = &top.transform();
    sample.other = &outside;
    sample.targets = {Ref<GameObject>(&top), Ref<GameObject>(&outside)};
    sample.label = "x";
    GameObject& dst = make("dst");
    GameObject& dstTop = make("top", &dst.transform());
    Sample& copy = dst.addComponent<Sample>();
    CloneContext ctx;
    ctx.add(&root, &dst);
    ctx.add(&top, &dstTop);
    // The transform has its own entry besides its object, because sample.top points at the
    // Transform and sample.targets at the GameObject.
    ctx.add(&top.transform(), &dstTop.transform());
    ctx.add(&sample, &copy);
    ctx.seal();
    Registry::copyFields(sample, copy, ctx);
    EXPECT_EQ(copy.top.get(), &dstTop.transform());
    // The outside object has no entry in the table, so the copy goes on pointing at the original.
    EXPECT_EQ(copy.other.get(), &outside);
    EXPECT_EQ(copy.targets[0].get(), &dstTop);
    EXPECT_EQ(copy.targets[1].get(), &outside);
    EXPECT_EQ(copy.label, "x");
}

// ---- event lists -----------------------------------------------------------------------------

TEST(EventListTest, RemovingItselfDuringDispatchSkipsNoOtherListener) {
    EventList<int> ev;
    std::vector<std::string> calls;
    // Declared ahead of the lambda, which captures it by reference and reads it only during
    // invoke, when add has already stored the id.
    EventList<int>::Id first = 0;
    first = ev.add([&](int v) {
        calls.push_back("a" + std::to_string(v));
        ev.remove(first);
    });
    ev.add([&](int v) { calls.push_back("b" + std::to_string(v)); });
    ev.add([&](int v) {
        calls.push_back("c" + std::to_string(v));
        ev.add([&](int w) { calls.push_back("d" + std::to_string(w)); });
    });
    ev.invoke(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"a1", "b1", "c1"}));
    calls.clear();
    ev.invoke(2);
    // A listener added during dispatch waits for the next round, so "d" is missing from the first
    // call and present in the second. That second round adds another one, which waits in turn, so
    // "d2" appears once.
    EXPECT_EQ(calls, (std::vector<std::string>{"b2", "c2", "d2"}));
}

TEST(EventListTest, ListenerRemovedByAnEarlierOneIsNotCalled) {
    EventList<> ev;
    int b = 0;
    EventList<>::Id idB = 0;
    ev.add([&] { ev.remove(idB); });
    idB = ev.add([&] { ++b; });
    ev.invoke();
    EXPECT_EQ(b, 0);
    EXPECT_EQ(ev.codeListenerCount(), 1u);
    // The id was already removed during dispatch, so a second removal finds nothing and says so.
    EXPECT_FALSE(ev.remove(idB));
}

TEST(EventListTest, OwnerDestroyedDuringDispatchIsSafe) {
    auto ev = std::make_unique<EventList<>>();
    int after = 0;
    // This listener destroys the list that is calling it. The round must still finish, so the
    // second listener is called and after becomes 1.
    ev->add([&] { ev.reset(); });
    ev->add([&] { ++after; });
    ev->invoke();
    EXPECT_EQ(ev, nullptr);
    EXPECT_EQ(after, 1);
}

TEST_F(RegistryTest, DataListenersSendMessagesFirstAndAreCheckedAgainstTheHandler) {
    read(Json::parse(R"({"clicked": [{"target": {"ref": "."}, "message": "onGetCoins", "arg": 3},
                                     {"target": {"ref": "."}, "message": "onPing"}]})"));
    std::vector<int> order;
    // The code listener notes the coins at the moment it is called; 3 and not 0 shows that the
    // listeners from the JSON ran before it.
    sample.clicked.add([&](int) { order.push_back(sample.coins); });
    sample.clicked.invoke(0);
    EXPECT_EQ(sample.coins, 3);
    EXPECT_EQ(sample.received, 1);
    EXPECT_EQ(order, (std::vector<int>{3}));
    // This takes out the listeners added in code, while those read from JSON stay, so the next
    // invoke raises the coins from 3 to 6.
    sample.clicked.removeAll();
    sample.clicked.invoke(0);
    EXPECT_EQ(sample.coins, 6);

    struct Case {
        const char* json;
        const char* message;
    } cases[] = {
        {R"({"clicked": [{"target": {"ref": "."}, "message": "onGetCoin", "arg": 3}]})",
         "field 'clicked'[0]: no component on 'root' answers the message 'onGetCoin'"},
        {R"({"clicked": [{"target": {"ref": "."}, "message": "onGetCoins", "arg": "x"}]})",
         "field 'clicked'[0], arg: the message 'onGetCoins' takes an integer"},
        {R"({"clicked": [{"target": {"ref": "."}, "message": "onPing", "arg": 1}]})",
         "the message 'onPing' takes no argument"},
        {R"({"clicked": [{"target": {"ref": "gone"}, "message": "onPing"}]})",
         "field 'clicked'[0], target: reference path 'gone' names no object"},
    };
    // These faults must come up while the field is read, before an invoke: the target, the message
    // name and the argument are each checked against the components on the target.
    for (const auto& c : cases) {
        std::string err = readError(Json::parse(c.json));
        EXPECT_NE(err.find(c.message), std::string::npos) << c.json << " gave: " << err;
    }
}

} // namespace
