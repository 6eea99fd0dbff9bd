/*
 * Turns resource paths into cached assets: a path is checked and matched to a file under the root,
 * the file is read, and a loader is picked by the JSON "type" or the file extension, with plain
 * text as the fallback. loadAs answers from lookup_ when it can; otherwise it goes through find
 * and loadUncached, which stores the asset in owned_. lookup_ holds plain pointers into owned_, so
 * the two must be emptied together. Loaders register during static initialisation, in one list
 * shared by all Resources objects. A file that cannot be read or parsed is logged and gives null.
 */
#include "platform/assets/Resources.h"

#include "platform/assets/Instantiate.h"
#include "platform/assets/Json.h"
#include "platform/assets/Prefab.h"
#include "platform/assets/SceneReader.h"
#include "platform/core/Log.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace vx {

namespace {
// An empty variable counts as unset. For an executable at /opt/game/bin/run the two parent_path
// calls give /opt/game, so the folder tried is /opt/game/assets. The error_code overloads let a
// failed link read fall through to the source tree instead of throwing.
fs::path defaultRoot() {
    if (const char* env = std::getenv("VEXLORN_ASSETS"); env && *env) return env;
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        fs::path beside = exe.parent_path().parent_path() / "assets";
        if (fs::is_directory(beside, ec)) return beside;
    }
    return VX_SOURCE_ASSETS;
}

// Compares whole path components, not characters, so /data/assets2 is not within /data/assets.
// Both paths must already be canonical, since a ".." would be compared as an ordinary name.
bool within(const fs::path& root, const fs::path& p) {
    auto r = root.begin(), q = p.begin();
    for (; r != root.end(); ++r, ++q)
        if (q == p.end() || *r != *q) return false;
    return true;
}

std::string lower(std::string s) {
    // The unsigned char parameter matters: tolower is undefined for the negative values that plain
    // char can give for non-ASCII bytes.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

// "file:line:column: JSON syntax error: ..." from the parser's byte offset.
std::string syntaxError(const std::string& file, const std::string& text,
                        const nlohmann::json::parse_error& e) {
    size_t line = 1, column = 1;
    size_t end = std::min<size_t>(e.byte > 0 ? e.byte - 1 : 0, text.size());
    for (size_t i = 0; i < end; ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    std::string what = e.what();
    // The parser's own text repeats the position; keep what follows it.
    if (size_t col = what.find("column "); col != std::string::npos)
        if (size_t colon = what.find(": ", col); colon != std::string::npos)
            what = what.substr(colon + 2);
    return file + ":" + std::to_string(line) + ":" + std::to_string(column) +
           ": JSON syntax error: " + what;
}

// The root reference stays valid after the move because the scene itself does not move, only its
// owner. If reading throws, the half-built template scene goes away with the unique_ptr.
std::unique_ptr<Asset> loadPrefab(const LoadRequest& req) {
    if (!req.json || !req.json->is_object()) req.fail("a prefab file is one object description");
    auto scene = req.engine.createTemplateScene(req.path);
    SceneReader reader(req.engine, *scene);
    GameObject& root = reader.readPrefab(*req.json);
    return std::make_unique<Prefab>(std::move(scene), root);
}

std::unique_ptr<Asset> loadScene(const LoadRequest& req) {
    auto scene = req.engine.createTemplateScene(req.path);
    SceneReader reader(req.engine, *scene);
    reader.readScene(*req.json);
    // The last path segment is the default name: "levels/one" gives "one". Without a slash rfind
    // returns npos, and npos + 1 wraps to 0, which keeps the whole path.
    std::string name = req.path.substr(req.path.rfind('/') + 1);
    if (auto it = req.json->find("name"); it != req.json->end()) {
        if (!it->is_string()) req.fail("a scene's \"name\" is a text");
        name = it->get<std::string>();
    }
    return std::make_unique<SceneAsset>(std::move(scene), name);
}

// Runs at static initialisation. addJsonLoader returns true, so the && goes on to register the
// second loader too.
[[maybe_unused]] const bool builtIns = Resources::addJsonLoader<Prefab>("prefab", loadPrefab) &&
                                       Resources::addJsonLoader<SceneAsset>("scene", loadScene);
} // namespace

Resources::Resources(Engine& engine) : engine_(engine) {
    setRoot(defaultRoot());
}

Resources::~Resources() = default;

Resources& Resources::of(Engine& engine) {
    return engine.getOrAddService<Resources>(engine);
}

std::vector<Resources::LoaderEntry>& Resources::loaders() {
    // A function-local static is built on first call, so initialisers in other source files can
    // register loaders whatever order they run in.
    static std::vector<LoaderEntry> list;
    return list;
}

bool Resources::addLoaderRaw(std::string key, std::type_index produces, AssetLoader loader) {
    // Growing the vector can move its entries and so invalidate pointers returned by pick;
    // register before loading starts, not from within a loader.
    loaders().push_back({std::move(key), produces, std::move(loader)});
    return true;
}

// An entry making exactly the wanted type wins; otherwise the first one registered under the key
// is used. Asking for plain Asset thus still finds the prefab loader for a prefab file. Null means
// that no loader has this key.
const Resources::LoaderEntry* Resources::pick(std::string_view key, std::type_index wanted) {
    const LoaderEntry* first = nullptr;
    for (const auto& e : loaders()) {
        if (e.key != key) continue;
        if (e.produces == wanted) return &e;
        if (!first) first = &e;
    }
    return first;
}

void Resources::setRoot(const fs::path& root) {
    // Cache keys hold resource paths without the root, so entries kept from the old root would
    // answer for files of the new one.
    unloadAll();
    root_ = root;
    std::error_code ec;
    canonicalRoot_ = fs::weakly_canonical(fs::absolute(root, ec), ec);
}

bool Resources::validPath(std::string_view path) {
    if (path.empty() || path.front() == '/') return false;
    if (path.find('\\') != std::string_view::npos || path.find('\0') != std::string_view::npos)
        return false;
    size_t start = 0;
    // The <= lets a trailing slash be seen: for "a/" the second round starts at 2, the size, and
    // finds an empty part, which is refused. For "a/b" start ends at 4 and the loop stops.
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string_view::npos) slash = path.size();
        std::string_view part = path.substr(start, slash - start);
        if (part.empty() || part == "." || part == "..") return false;
        start = slash + 1;
    }
    return true;
}

Resources::Found Resources::find(std::string_view path, fs::path& out) const {
    if (!validPath(path)) return Found::Refused;
    std::error_code ec;
    fs::path full = root_ / fs::path(path);
    std::optional<fs::path> found;
    // A path that already names a file with its extension is taken as it is. A dotted name that is
    // no file, such as "wall.old", still goes on to the search and can match "wall.old.json".
    if (full.has_extension() && fs::is_regular_file(full, ec)) {
        found = full;
    } else {
        // The file with this name and any extension; .json first, then by name.
        std::string stem = full.filename().string();
        std::vector<fs::path> candidates;
        // A parent folder that does not exist sets ec, so the loop does not run and the path ends
        // up as Missing.
        for (fs::directory_iterator it(full.parent_path(), ec), end; !ec && it != end;
             it.increment(ec)) {
            const fs::path& p = it->path();
            if (p.stem() == stem && p.has_extension() && fs::is_regular_file(p, ec))
                candidates.push_back(p);
        }
        // Directory order is unspecified; sorting makes the choice repeatable. Of wall.png,
        // wall.json and wall.bmp, wall.json is taken, and without it wall.bmp.
        std::sort(candidates.begin(), candidates.end(), [](const fs::path& a, const fs::path& b) {
            bool ja = lower(a.extension().string()) == ".json";
            bool jb = lower(b.extension().string()) == ".json";
            return ja != jb ? ja : a < b;
        });
        if (!candidates.empty()) found = candidates.front();
    }
    if (!found) return Found::Missing;
    // Symbolic links may not lead out of the root.
    fs::path real = fs::canonical(*found, ec);
    if (ec || !within(canonicalRoot_, real)) return Found::Refused;
    out = *found;
    return Found::Ok;
}

std::optional<fs::path> Resources::resolve(std::string_view path) const {
    fs::path out;
    if (find(path, out) != Found::Ok) return std::nullopt;
    return out;
}

bool Resources::exists(std::string_view path) const {
    return resolve(path).has_value();
}

bool Resources::refused(std::string_view path) const {
    fs::path out;
    return find(path, out) == Found::Refused;
}

// Matches the path exactly as it was asked for: "materials/wall" and "materials/wall.json" are
// separate entries, here and in the cache.
bool Resources::isLoading(std::string_view path) const {
    return loading_.count(std::string(path)) > 0;
}

Asset* Resources::loadAs(std::string_view path, std::type_index type) {
    std::string key = std::string(path) + '\n' + type.name();
    // A stored null is a hit as well, so a malformed file is not read again until unloadAll.
    if (auto it = lookup_.find(key); it != lookup_.end()) return it->second;
    fs::path full;
    switch (find(path, full)) {
    case Found::Refused:
        Log::warning("resource path '" + std::string(path) +
                     "' is refused: it must be relative and stay inside the asset root");
        return nullptr;
    case Found::Missing:
        return nullptr; // silently, and looked for again next time
    case Found::Ok:
        break;
    }
    Asset* a = loadUncached(std::string(path), full, type);
    // Stored by key only after the load, because a loader may load further assets and rehash
    // lookup_ meanwhile.
    lookup_[key] = a;
    return a;
}

Asset* Resources::loadUncached(const std::string& path, const fs::path& full,
                               std::type_index type) {
    std::string ext = lower(full.extension().string());
    std::string file = fs::path(path).has_extension() ? path : path + full.extension().string();

    std::string bytes;
    {
        std::ifstream in(full, std::ios::binary);
        std::ostringstream ss;
        ss << in.rdbuf();
        // An empty file passes: inserting no characters sets the fail bit on ss, not on in.
        if (!in) {
            Log::error(file + ": cannot be read");
            return nullptr;
        }
        bytes = std::move(ss).str();
    }

    loading_.insert(path);
    // Takes the path out of loading_ on each way out of the function, early returns and exceptions
    // included.
    struct Done {
        Resources& r;
        const std::string& p;
        ~Done() { r.loading_.erase(p); }
    } done{*this, path};

    try {
        Json doc;
        const Json* json = nullptr;
        const LoaderEntry* entry = nullptr;
        if (ext == ".json") {
            try {
                // The last two arguments make the parser throw on bad syntax and skip comments in
                // the file.
                doc = Json::parse(bytes, nullptr, true, true);
            } catch (const nlohmann::json::parse_error& e) {
                Log::error(syntaxError(file, bytes, e));
                return nullptr;
            }
            json = &doc;
            std::string kind;
            if (auto it = doc.is_object() ? doc.find("type") : doc.end(); it != doc.end()) {
                if (!it->is_string()) throw LoadError("\"type\" names the kind of asset as a text");
                kind = it->get<std::string>();
                entry = pick("json:" + kind, type);
                if (!entry) throw LoadError("unknown asset type '" + kind + "'");
            } else {
                // Without a "type" the asked-for type alone decides. If no JSON loader makes it,
                // entry stays null and the file becomes a TextAsset.
                for (const auto& e : loaders())
                    if (e.key.rfind("json:", 0) == 0 && e.produces == type) entry = &e;
            }
        } else {
            entry = pick("ext:" + ext, type);
        }

        // Keyed by loader rather than by asked-for type, so one file asked for as Asset and then
        // as Prefab gives two lookup_ entries that point to one object.
        std::string ownedKey =
            path + '\n' + (entry ? entry->key + '\n' + entry->produces.name() : "text");
        if (auto it = owned_.find(ownedKey); it != owned_.end()) return it->second.get();

        LoadRequest req{*this, engine_, path, file, full, bytes, json};
        // Only the branch without a loader moves bytes away, so a loader still sees them whole
        // through req. The request holds references to locals and must not be kept past the call.
        std::unique_ptr<Asset> asset =
            entry ? entry->load(req) : std::make_unique<TextAsset>(std::move(bytes));
        if (!asset) throw LoadError("the loader made no asset");
        asset->path_ = path;
        if (asset->name_.empty()) asset->name_ = fs::path(path).stem().string();
        Asset* raw = asset.get();
        owned_[ownedKey] = std::move(asset);
        return raw;
    } catch (const std::exception& e) {
        Log::error(file + ": " + e.what());
        return nullptr;
    }
}

void Resources::unloadAll() {
    // Pointers go before the assets they point to, so lookup_ has no dangling entry while assets
    // are destroyed.
    lookup_.clear();
    owned_.clear();
    adopted_.clear();
}

Scene* Resources::changeScene(std::string_view path) {
    auto* asset = load<SceneAsset>(path);
    if (!asset) return nullptr;
    return &engine_.changeScene(asset->sceneName(),
                                [asset](Scene& s) { instantiateRoots(s, asset->roots()); });
}

bool Resources::requestSceneChange(std::string_view path) {
    auto* asset = load<SceneAsset>(path);
    if (!asset) return false;
    // The change happens later, and the cache may be emptied before then. The Ref then reads empty
    // and no objects are added, where a plain pointer would dangle.
    engine_.requestSceneChange(asset->sceneName(), [ref = Ref<SceneAsset>(asset)](Scene& s) {
        if (SceneAsset* a = ref.get()) instantiateRoots(s, a->roots());
    });
    return true;
}

} // namespace vx
