/*
 * Turns values, enums and object references into JSON and back. A read takes a Json value and a
 * ReadContext; nested values open a ReadContext::Scope, so that fail() can throw a LoadError
 * saying where the bad value sits. Number reads go through number(), integer() or readFloats(),
 * which check the type, and for integers the range, before a cast; float writes go through
 * shortest(). WriteContext turns object pointers into paths below the roots being written.
 * CloneContext swaps pointers to copied objects, and needs seal() between the filling of its map
 * and the first remap().
 */
#include "platform/assets/Codec.h"

#include "platform/assets/Json.h"
#include "platform/assets/ObjectPath.h"
#include "platform/assets/Registry.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/Transform.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace vx {

// ---- JSON helpers ----------------------------------------------------------------------------

namespace jsonio {
bool isNull(const Json& j) {
    return j.is_null();
}
bool isArray(const Json& j) {
    return j.is_array();
}
bool isObject(const Json& j) {
    return j.is_object();
}
bool isString(const Json& j) {
    return j.is_string();
}
// True for signed and unsigned integers but not for 3.0, which is held as a float; integer()
// further down does take that.
bool isInteger(const Json& j) {
    return j.is_number_integer();
}
// Counts the elements of an array or object. Null gives 0 and a string or number gives 1, so this
// is not a text length.
size_t size(const Json& j) {
    return j.size();
}
// The index is not checked against the bound: it must be below size().
const Json& at(const Json& j, size_t index) {
    return j[index];
}
// The pointer leads into j, so it holds only while j lives and keeps that member. A non-object and
// an absent key both give nullptr, while a key holding a JSON null gives a pointer to that null.
const Json* member(const Json& j, std::string_view key) {
    if (!j.is_object()) return nullptr;
    auto it = j.find(key);
    return it == j.end() ? nullptr : &*it;
}
// Test isString() first: on another type the library throws its own error, without the place that
// ReadContext::fail() adds.
std::string getString(const Json& j) {
    return j.get<std::string>();
}
int64_t getInt(const Json& j) {
    return j.get<int64_t>();
}
std::string describe(const Json& j) {
    switch (j.type()) {
    case Json::value_t::null:
        return "null";
    case Json::value_t::boolean:
        return "a boolean";
    case Json::value_t::string:
        return "a string";
    case Json::value_t::array:
        return "an array";
    case Json::value_t::object:
        return "an object";
    case Json::value_t::number_float:
        return "a number with a fraction";
    default:
        // Signed and unsigned integers are separate library types; is_number() catches both here
        // because floats were handled above.
        return j.is_number() ? "an integer" : "an unknown value";
    }
}
void setNull(Json& j) {
    j = nullptr;
}
void setArray(Json& j) {
    j = Json::array();
}
// Adds a null slot and hands it back to be filled. Use the reference before the next append, which
// may move the elements.
Json& append(Json& array) {
    array.push_back(nullptr);
    return array.back();
}
void setString(Json& j, std::string_view s) {
    j = std::string(s);
}
void setInt(Json& j, int64_t v) {
    j = v;
}
} // namespace jsonio

// ---- contexts --------------------------------------------------------------------------------

ReadContext::Scope::Scope(ReadContext& ctx, std::string segment) : ctx_(ctx) {
    // Scopes must close in reverse order of opening, because the destructor pops whichever segment
    // is last.
    ctx_.place_.push_back(std::move(segment));
}
ReadContext::Scope::~Scope() {
    ctx_.place_.pop_back();
}

std::string ReadContext::place() const {
    std::string out;
    for (const auto& s : place_) {
        // An index attaches to what precedes it and other segments get a comma: "components",
        // "[2]", "position" give "components[2], position". Segments must not be empty, as front()
        // reads their first character.
        if (!out.empty() && s.front() != '[') out += ", ";
        out += s;
    }
    return out;
}

// Never returns, and callers rely on that after a failed check. The text is built before the
// throw, so it still holds the segments that unwinding then pops.
void ReadContext::fail(std::string_view what) const {
    std::string where = place();
    throw LoadError(where.empty() ? std::string(what) : where + ": " + std::string(what));
}

WriteContext::WriteContext(std::vector<const GameObject*> roots) : roots_(std::move(roots)) {}

// Climbs from the object to its nearest ancestor in roots_, then builds the path back down. With
// one root the path leaves the root out: for root A, child B and grandchild C, steps B and C give
// "B/C". With several roots it starts with the root's own step, as in "A/B/C". Gives nullopt when
// no ancestor is a root or when a step cannot be formed.
std::optional<std::string> WriteContext::pathOf(const GameObject& go) const {
    std::vector<const GameObject*> chain;
    for (const Transform* t = &go.transform(); t; t = t->parent()) {
        const GameObject& g = t->gameObject();
        if (std::find(roots_.begin(), roots_.end(), &g) == roots_.end()) {
            // Collected from the object upwards, so the chain is walked in reverse below.
            chain.push_back(&g);
            continue;
        }
        std::string path;
        if (roots_.size() > 1) {
            auto step = object_path::stepFor(g, roots_);
            if (!step) return std::nullopt;
            path = *step;
        }
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            // Going down, the parent is the object handled just before, or the root itself for the
            // first step. It is needed because a step is worked out among the parent's children.
            const GameObject& parent = it == chain.rbegin() ? g : **(it - 1);
            auto step = object_path::stepFor(**it, object_path::childrenOf(parent));
            if (!step) return std::nullopt;
            if (!path.empty()) path += '/';
            path += *step;
        }
        // Empty only when the object is itself the single root, which is written as ".".
        return path.empty() ? std::string(".") : path;
    }
    return std::nullopt;
}

namespace {
// The path of an object from the root of its own scene.
std::string scenePath(const GameObject& go) {
    std::string path = go.name();
    // Plain names are put in front one ancestor at a time, up to the topmost object.
    for (const Transform* t = go.transform().parent(); t; t = t->parent())
        path = t->gameObject().name() + "/" + path;
    return path;
}

// The order of the tests matters: a prefab root that is itself being written must become a "ref"
// and not an "asset", so pathOf() is asked first.
void writeTarget(const GameObject& go, Json& out, const WriteContext& ctx) {
    if (auto p = ctx.pathOf(go))
        out["ref"] = *p;
    else if (!go.scene().isLive() && !go.transform().parent() && !go.scene().name().empty())
        out["asset"] = go.scene().name(); // the root of a prefab: its template scene's name
    else
        out["external"] = scenePath(go);
}
} // namespace

void WriteContext::writeObjectRef(const GameObject* go, Json& out) const {
    if (!go) {
        out = nullptr;
        return;
    }
    out = Json::object();
    writeTarget(*go, out, *this);
}

void WriteContext::writeComponentRef(const Component* c, Json& out) const {
    if (!c) {
        out = nullptr;
        return;
    }
    out = Json::object();
    writeTarget(c->gameObject(), out, *this);
    // The type name goes beside the key that locates the object, since an object can hold several
    // components. An unregistered type falls back to the runtime's type name.
    const TypeInfo* info = Registry::of(*c);
    out["component"] = info ? info->name() : std::string(typeid(*c).name());
}

// An asset without a path has nothing to be found by, so only its kind is recorded.
void WriteContext::writeAssetRef(const Asset* a, Json& out) const {
    if (!a)
        out = nullptr;
    else if (!a->path().empty())
        out = Json{{"asset", a->path()}};
    else
        out = Json{{"runtimeAsset", a->kind()}};
}

// Sorts by original pointer for the binary search in remap(). Run it after the last entry is
// added; an unsorted map makes lookups miss.
void CloneContext::seal() {
    std::sort(map_.begin(), map_.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
}

Object* CloneContext::remap(Object* o) const {
    if (!o) return nullptr;
    auto it = std::lower_bound(map_.begin(), map_.end(), o,
                               [](const auto& e, const Object* k) { return e.first < k; });
    // A pointer that is not in the map comes back unchanged, so a copy keeps its references to
    // objects outside the cloned set.
    return it != map_.end() && it->first == o ? it->second : o;
}

// ---- scalars ---------------------------------------------------------------------------------

namespace {
[[noreturn]] void wrongType(const Json& in, const char* expected, ReadContext& ctx) {
    ctx.fail(std::string("expected ") + expected + ", got " + jsonio::describe(in));
}

double number(const Json& in, ReadContext& ctx) {
    if (!in.is_number()) wrongType(in, "a number", ctx);
    return in.get<double>();
}

int64_t integer(const Json& in, int64_t lo, int64_t hi, ReadContext& ctx) {
    int64_t v = 0;
    if (in.is_number_unsigned()) {
        uint64_t u = in.get<uint64_t>();
        // Checked before the cast, since a larger unsigned value would turn negative and could
        // then pass the range test below.
        if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
            ctx.fail("integer " + in.dump() + " is out of range");
        v = static_cast<int64_t>(u);
    } else if (in.is_number_integer()) {
        v = in.get<int64_t>();
    } else if (in.is_number_float()) {
        double d = in.get<double>();
        // The bound lies just under the int64_t maximum of about 9.22e18, because casting a double
        // outside the target range is undefined.
        if (d != std::floor(d) || std::fabs(d) > 9.0e18) wrongType(in, "an integer", ctx);
        v = static_cast<int64_t>(d);
    } else {
        wrongType(in, "an integer", ctx);
    }
    if (v < lo || v > hi) ctx.fail("integer " + std::to_string(v) + " is out of range");
    return v;
}

// The shortest decimal that reads back as the same float, so 0.1f dumps as 0.1.
Json shortest(float f) {
    // JSON has no spelling for infinity or NaN, so these become null.
    if (!std::isfinite(f)) return nullptr;
    char buf[32];
    // Widening 0.1f directly would give the double 0.10000000149011612. Going through the text
    // "0.1" gives the double nearest to 0.1 instead. to_chars writes no terminator and strtod
    // needs one, hence the zero stored next.
    auto r = std::to_chars(buf, buf + sizeof buf, f);
    *r.ptr = '\0';
    return std::strtod(buf, nullptr);
}

// Fills out from an array of exactly n numbers or from an object with any subset of the first n
// keys. Entries for absent keys are left as they were, so the caller's initial values serve as
// defaults. keys must hold at least n names, and expected is the wording used in errors.
void readFloats(const Json& in, float* out, int n, const char* const* keys, const char* expected,
                ReadContext& ctx) {
    if (in.is_array()) {
        if (static_cast<int>(in.size()) != n) wrongType(in, expected, ctx);
        for (int i = 0; i < n; ++i) {
            ReadContext::Scope s(ctx, detail::indexSegment(static_cast<size_t>(i)));
            out[i] = static_cast<float>(number(in[static_cast<size_t>(i)], ctx));
        }
    } else if (in.is_object()) {
        for (auto it = in.begin(); it != in.end(); ++it) {
            int k = 0;
            // Looks up the key's position; reaching n means no match. With n of 2, "z" is refused
            // even though XYZW contains it.
            while (k < n && it.key() != keys[k])
                ++k;
            if (k == n) ctx.fail("unknown key '" + it.key() + "' in " + expected);
            ReadContext::Scope s(ctx, "'" + it.key() + "'");
            out[k] = static_cast<float>(number(it.value(), ctx));
        }
    } else {
        wrongType(in, expected, ctx);
    }
}

void writeFloats(const float* v, int n, Json& out) {
    out = Json::array();
    for (int i = 0; i < n; ++i)
        out.push_back(shortest(v[i]));
}

// The order must match the component order in the float arrays that the codecs pass to
// readFloats().
constexpr const char* XYZW[] = {"x", "y", "z", "w"};
constexpr const char* RectKeys[] = {"x", "y", "width", "height"};

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
} // namespace

void Codec<bool>::read(const Json& in, bool& out, ReadContext& ctx) {
    if (!in.is_boolean()) wrongType(in, "true or false", ctx);
    out = in.get<bool>();
}
void Codec<bool>::write(const bool& v, Json& out, WriteContext&) {
    out = v;
}

void Codec<int>::read(const Json& in, int& out, ReadContext& ctx) {
    // The limits passed here guarantee that the narrowing cast keeps the value.
    out = static_cast<int>(
        integer(in, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), ctx));
}
void Codec<int>::write(const int& v, Json& out, WriteContext&) {
    out = v;
}

void Codec<int64_t>::read(const Json& in, int64_t& out, ReadContext& ctx) {
    out =
        integer(in, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max(), ctx);
}
void Codec<int64_t>::write(const int64_t& v, Json& out, WriteContext&) {
    out = v;
}

void Codec<uint32_t>::read(const Json& in, uint32_t& out, ReadContext& ctx) {
    // The lower limit of 0 turns -1 into an error instead of letting the cast wrap it to
    // 4294967295.
    out = static_cast<uint32_t>(integer(in, 0, std::numeric_limits<uint32_t>::max(), ctx));
}
void Codec<uint32_t>::write(const uint32_t& v, Json& out, WriteContext&) {
    out = v;
}

void Codec<float>::read(const Json& in, float& out, ReadContext& ctx) {
    out = static_cast<float>(number(in, ctx));
}
void Codec<float>::write(const float& v, Json& out, WriteContext&) {
    out = shortest(v);
}

void Codec<double>::read(const Json& in, double& out, ReadContext& ctx) {
    out = number(in, ctx);
}
void Codec<double>::write(const double& v, Json& out, WriteContext&) {
    out = std::isfinite(v) ? Json(v) : Json(nullptr);
}

void Codec<std::string>::read(const Json& in, std::string& out, ReadContext& ctx) {
    if (!in.is_string()) wrongType(in, "a string", ctx);
    out = in.get<std::string>();
}
void Codec<std::string>::write(const std::string& v, Json& out, WriteContext&) {
    out = v;
}

void Codec<Vector2>::read(const Json& in, Vector2& out, ReadContext& ctx) {
    // Starts from the current value so that a partial object changes only the keys it names: {"y":
    // 5} on (1, 2) gives (1, 5). The other float vectors and Rect do the same. Reading into a
    // local also leaves out untouched if a component fails.
    float v[2] = {out.x, out.y};
    readFloats(in, v, 2, XYZW, "a 2-vector [x, y]", ctx);
    out = {v[0], v[1]};
}
void Codec<Vector2>::write(const Vector2& v, Json& out, WriteContext&) {
    const float f[2] = {v.x, v.y};
    writeFloats(f, 2, out);
}

void Codec<Vector3>::read(const Json& in, Vector3& out, ReadContext& ctx) {
    float v[3] = {out.x, out.y, out.z};
    readFloats(in, v, 3, XYZW, "a 3-vector [x, y, z]", ctx);
    out = {v[0], v[1], v[2]};
}
void Codec<Vector3>::write(const Vector3& v, Json& out, WriteContext&) {
    const float f[3] = {v.x, v.y, v.z};
    writeFloats(f, 3, out);
}

void Codec<Vector4>::read(const Json& in, Vector4& out, ReadContext& ctx) {
    float v[4] = {out.x, out.y, out.z, out.w};
    readFloats(in, v, 4, XYZW, "a 4-vector [x, y, z, w]", ctx);
    out = {v[0], v[1], v[2], v[3]};
}
void Codec<Vector4>::write(const Vector4& v, Json& out, WriteContext&) {
    const float f[4] = {v.x, v.y, v.z, v.w};
    writeFloats(f, 4, out);
}

void Codec<Vector2Int>::read(const Json& in, Vector2Int& out, ReadContext& ctx) {
    constexpr int64_t lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
    if (in.is_array() && in.size() == 2) {
        ReadContext::Scope s0(ctx, "[0]");
        out.x = static_cast<int>(integer(in[0], lo, hi, ctx));
        ReadContext::Scope s1(ctx, "[1]");
        out.y = static_cast<int>(integer(in[1], lo, hi, ctx));
    } else {
        wrongType(in, "an integer pair [x, y]", ctx);
    }
}
void Codec<Vector2Int>::write(const Vector2Int& v, Json& out, WriteContext&) {
    out = Json::array({v.x, v.y});
}

void Codec<Quaternion>::read(const Json& in, Quaternion& out, ReadContext& ctx) {
    // The form decides the meaning: three array numbers are Euler angles, an object is a raw
    // quaternion. An array of four is refused.
    if (in.is_array() && in.size() == 3) {
        float e[3] = {0, 0, 0};
        readFloats(in, e, 3, XYZW, "Euler angles [x, y, z]", ctx);
        out = Quaternion::euler(e[0], e[1], e[2]);
    } else if (in.is_object()) {
        // Absent keys count as zero here and do not keep the old rotation, because mixing parts of
        // two quaternions would give an unrelated one.
        float q[4] = {0, 0, 0, 0};
        readFloats(in, q, 4, XYZW, "a quaternion {x, y, z, w}", ctx);
        float n = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
        // Guards the division below; a near-zero length has no direction to normalise.
        if (n < 1e-6f) ctx.fail("a rotation quaternion cannot be zero");
        // Scaled to unit length, so y 3 and w 4 with a length of 5 become 0.6 and 0.8.
        out = Quaternion{q[0] / n, q[1] / n, q[2] / n, q[3] / n};
    } else {
        wrongType(in, "Euler angles [x, y, z] or a quaternion {x, y, z, w}", ctx);
    }
}
void Codec<Quaternion>::write(const Quaternion& q, Json& out, WriteContext&) {
    Vector3 e = q.eulerAngles();
    out = Json::array();
    for (float a : {e.x, e.y, e.z}) {
        // A ten-thousandth of a degree keeps dumps stable across tiny float noise.
        double d = std::round(static_cast<double>(a) * 1e4) / 1e4;
        // Rounding can reach a full turn: 359.99996 becomes 360.0, which is written as 0 like the
        // same angle from the other side.
        if (d >= 360.0) d -= 360.0;
        if (d == 0.0) d = 0.0; // no "-0"
        out.push_back(d);
    }
}

void Codec<Color>::read(const Json& in, Color& out, ReadContext& ctx) {
    if (in.is_string()) {
        std::string s = in.get<std::string>();
        std::string_view hex = s;
        if (!hex.empty() && hex.front() == '#') hex.remove_prefix(1);
        bool ok = hex.size() == 6 || hex.size() == 8;
        // Alpha starts at 1, so the six-digit form is opaque.
        float ch[4] = {0, 0, 0, 1};
        // The length test runs first, which keeps hex[i + 1] within the text. Each pair gives one
        // channel: "#FF8000" gives 255, 128 and 0, or 1, about 0.502 and 0 after the division.
        for (size_t i = 0; ok && i < hex.size(); i += 2) {
            int hi = hexDigit(hex[i]), lo = hexDigit(hex[i + 1]);
            if (hi < 0 || lo < 0)
                ok = false;
            else
                ch[i / 2] = static_cast<float>(hi * 16 + lo) / 255.0f;
        }
        if (!ok) ctx.fail("colour text '" + s + "' is not #RRGGBB or #RRGGBBAA");
        out = Color{ch[0], ch[1], ch[2], ch[3]};
    } else if (in.is_array() && (in.size() == 3 || in.size() == 4)) {
        // A three-number array keeps this alpha of 1.
        float ch[4] = {0, 0, 0, 1};
        readFloats(in, ch, static_cast<int>(in.size()), XYZW, "a colour [r, g, b, a]", ctx);
        out = Color{ch[0], ch[1], ch[2], ch[3]};
    } else {
        wrongType(in, "a colour [r, g, b, a] or \"#RRGGBB\"", ctx);
    }
}
void Codec<Color>::write(const Color& c, Json& out, WriteContext&) {
    const float f[4] = {c.r, c.g, c.b, c.a};
    writeFloats(f, 4, out);
}

void Codec<Rect>::read(const Json& in, Rect& out, ReadContext& ctx) {
    float v[4] = {out.x, out.y, out.width, out.height};
    readFloats(in, v, 4, RectKeys, "a rectangle [x, y, width, height]", ctx);
    out = {v[0], v[1], v[2], v[3]};
}
void Codec<Rect>::write(const Rect& r, Json& out, WriteContext&) {
    const float f[4] = {r.x, r.y, r.width, r.height};
    writeFloats(f, 4, out);
}

// ---- enums and lists -------------------------------------------------------------------------

const std::string* EnumTable::nameOf(int64_t value) const {
    for (const auto& [n, v] : entries)
        if (v == value) return &n;
    return nullptr;
}

// The binding is a reference, so the pointer leads into the table and lasts as long as its entries
// do.
const int64_t* EnumTable::valueOf(std::string_view name) const {
    for (const auto& [n, v] : entries)
        if (n == name) return &v;
    return nullptr;
}

// Takes a name from the table or a plain number. Without a table every name is refused, and the
// message then says that the type takes numbers.
void detail::readEnum(const Json& in, int64_t& out, const EnumTable* table, ReadContext& ctx) {
    if (in.is_string()) {
        std::string name = in.get<std::string>();
        const int64_t* v = table ? table->valueOf(name) : nullptr;
        if (!v) {
            std::string known;
            if (table)
                for (const auto& e : table->entries)
                    known += (known.empty() ? "" : ", ") + e.first;
            ctx.fail("unknown value name '" + name + "'" +
                     (known.empty() ? std::string(" (this type takes numbers)")
                                    : " (one of " + known + ")"));
        }
        out = *v;
    } else if (in.is_number()) {
        // The number is not looked up in the table, so a value that writeEnum() wrote as a number
        // for want of a name reads back.
        out = integer(in, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max(),
                      ctx);
    } else {
        wrongType(in, "a value name or a number", ctx);
    }
}

void detail::writeEnum(int64_t value, Json& out, const EnumTable* table) {
    const std::string* name = table ? table->nameOf(value) : nullptr;
    if (name)
        out = *name;
    else
        out = value;
}

void detail::expectArray(const Json& in, ReadContext& ctx) {
    if (!in.is_array()) wrongType(in, "an array", ctx);
}

// The leading bracket is what makes place() attach the index without a comma.
std::string detail::indexSegment(size_t i) {
    std::string s = "[";
    s += std::to_string(i);
    s += ']';
    return s;
}

} // namespace vx
