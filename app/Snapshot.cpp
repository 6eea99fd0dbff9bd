/*
 * Gathers the state of a running game into one JSON object, from the preferences store, the game's
 * main component, the publisher events and, on request, the scene. Parts that are absent give an
 * empty object, zero, false or an empty string, so a snapshot can be taken before the game is up.
 * The JSON type is the ordered one, so the order of the assignments is the order of the keys in
 * the output.
 */
#include "app/Snapshot.h"

#include "game/FlowerGround.h"
#include "game/Nest.h"
#include "game/VexlornMain.h"
#include "platform/assets/Dump.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/sdk/PublisherSdk.h"
#include "platform/ui/Text.h"

namespace vx::app {

namespace {
using json = nlohmann::ordered_json;

json prefsJson(Engine& engine) {
    json out = json::object();
    PrefsStore* store = engine.service<PrefsStore>();
    if (!store) return out;
    for (const std::string& key : store->keys()) {
        const PrefsStore::Value* v = store->find(key);
        if (!v) continue;
        // The visitor assigns whichever alternative the value holds, so the JSON type follows the
        // stored type.
        std::visit([&](const auto& x) { out[key] = x; }, *v);
    }
    return out;
}

// Null when either the object or its Text is missing, so callers need a single check.
Text* textAt(Transform& root, const char* path) {
    Transform* t = root.find(path);
    return t ? t->gameObject().getComponent<Text>() : nullptr;
}

json gameJson(VexlornMain* main) {
    json g = json::object();
    // Without a game the result is {} with no keys at all; past this point each key is written, if
    // only with a default.
    if (!main) return g;
    g["mode"] = main->mode();
    g["level"] = main->level();
    Transform* bees = main->beesParent();
    g["bees"] = bees ? bees->childCount() : 0;
    g["flowers"] = main->ground() ? main->ground()->getFlowerCount() : 0;
    int open = 0, total = 0;
    if (Nest* nest = main->nest()) {
        if (Transform* holes = nest->transform().find("holes")) {
            total = holes->childCount();
            // Reads the hole's own flag and not its parents', so a hole under a hidden parent can
            // still count as open. Six children with two active give holes_open 2 and holes 6.
            for (Transform* h : holes->children())
                open += h->gameObject().activeSelf() ? 1 : 0;
        }
    }
    g["holes_open"] = open;
    g["holes"] = total;
    Text* label = main->levelLabel.get();
    g["level_label"] = label ? label->text() : "";
    json prices = json::object(), red = json::object();
    const std::pair<const char*, const char*> labels[] = {
        {"bee", "buttons/btn_bee/coins/title"},
        {"nest", "buttons/btn_nest/coins/title"},
        {"flower", "buttons/btn_flower/coins/title"},
    };
    for (auto [key, path] : labels) {
        Text* t = textAt(main->transform(), path);
        prices[key] = t ? t->text() : "";
        // False stands for another colour as well as for a missing label.
        red[key] = t ? (t->color() == Color::red()) : false;
    }
    g["prices"] = prices;
    g["price_red"] = red;
    json panels = json::object();
    for (const char* p : {"loading", "normal", "success", "failed", "debug_pannel"}) {
        Transform* t = main->transform().find(p);
        panels[p] = t ? t->gameObject().activeSelf() : false;
    }
    g["panels"] = panels;
    g["boost"] = main->isSpeed();
    return g;
}
} // namespace

json takeSnapshot(Engine& engine, const std::string& name, bool withScene) {
    json s;
    s["name"] = name;
    s["time"] = engine.time().time();
    s["frame"] = engine.time().frameCount();
    s["prefs"] = prefsJson(engine);
    s["game"] = gameJson(VexlornMain::getInstance());
    // Each event is a line of JSON text, parsed here so that it nests as a value instead of an
    // escaped string. A line that is not valid JSON makes parse throw out of takeSnapshot.
    json sdk = json::array();
    if (auto* p = engine.service<PublisherSdk>())
        for (const std::string& line : p->events())
            sdk.push_back(json::parse(line));
    s["sdk"] = sdk;
    if (withScene) s["scene"] = dumpScene(engine.scene());
    return s;
}

} // namespace vx::app
