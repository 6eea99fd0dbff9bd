/*
 * Checks the JSON that dumpObject and dumpScene make from live objects: its exact shape, how
 * references are written, and that it can be read back. Some tests close the circle: an object is
 * dumped, SceneReader builds a new object from that dump, and the new object's dump or references
 * are compared with the first.
 */
#include "AssetFixture.h"

#include "platform/assets/Dump.h"
#include "platform/assets/Instantiate.h"
#include "platform/assets/Json.h"
#include "platform/assets/Prefab.h"
#include "platform/assets/SceneReader.h"

using namespace vx;
using namespace assettest;

namespace {

class DumpTest : public AssetTest {};

TEST_F(DumpTest, SmallTreeDumpsInAFixedShape) {
    GameObject& root = make("root");
    root.transform().setLocalPosition({1, 0.1f, 0});
    root.setTag("Player");
    GameObject& top = make("top", &root.transform());
    top.setActive(false);
    auto& flower = root.addComponent<Flower>();
    flower.top = &top.transform();
    flower.size = 0.3f;
    auto& ticker = root.addComponent<Ticker>();
    ticker.setEnabled(false);
    ticker.ticks = 4;

    // The whole text is compared, so key order, indentation and the form of numbers count. 0.1f
    // must come out as 0.1 and not as its longer double value, and the untagged child has no "tag"
    // key.
    const char* expected = R"({
  "name": "root",
  "active": true,
  "layer": 0,
  "tag": "Player",
  "transform": {
    "position": [
      1.0,
      0.1,
      0.0
    ],
    "rotation": [
      0.0,
      0.0,
      0.0
    ],
    "scale": [
      1.0,
      1.0,
      1.0
    ]
  },
  "components": [
    {
      "type": "Flower",
      "enabled": true,
      "top": {
        "ref": "top",
        "component": "Transform"
      },
      "size": 0.3,
      "tint": [
        1.0,
        1.0,
        1.0,
        1.0
      ]
    },
    {
      "type": "Ticker",
      "enabled": false,
      "step": 1,
      "state": {
        "ticks": 4
      }
    }
  ],
  "children": [
    {
      "name": "top",
      "active": false,
      "layer": 0,
      "transform": {
        "position": [
          0.0,
          0.0,
          0.0
        ],
        "rotation": [
          0.0,
          0.0,
          0.0
        ],
        "scale": [
          1.0,
          1.0,
          1.0
        ]
      }
    }
  ]
})";
    EXPECT_EQ(dumpText(dumpObject(root)), expected);
}

TEST_F(DumpTest, CopiesDumpTheSameAndADumpReadsBackAsThePrefab) {
    auto* prefab = res.load<Prefab>("prefabs/spawner");
    ASSERT_NE(prefab, nullptr);
    GameObject* a = instantiate(*prefab);
    GameObject* b = instantiate(*prefab);
    std::string da = dumpText(dumpObject(*a));
    EXPECT_EQ(da, dumpText(dumpObject(*b)));
    // The template dumps the same as its copies, so instantiating neither loses nor adds a value
    // that the dump shows.
    EXPECT_EQ(da, dumpText(dumpObject(*prefab->root())));
    // Template references are written as the asset they came from.
    EXPECT_NE(da.find(R"("asset": "prefabs/flower")"), std::string::npos);
    EXPECT_NE(da.find(R"("asset": "data/level_1")"), std::string::npos);

    SceneReader reader(*engine, scene());
    GameObject& again = reader.readObject(dumpObject(*a));
    EXPECT_EQ(dumpText(dumpObject(again)), da);
}

TEST_F(DumpTest, SceneDumpNamesReferencesFromRootsAndOutsideObjects) {
    ASSERT_NE(res.changeScene("scenes/garden"), nullptr);
    GameObject* field = scene().find("level_parent/field");
    ASSERT_NE(field, nullptr);
    Json whole = dumpScene(scene());
    EXPECT_EQ(whole["name"], "garden");
    // One reference is written in two ways. In the dump of the whole scene the label lies inside,
    // so it is a "ref" with a path from a scene root; in the dump of field alone the label lies
    // outside the tree and becomes "external".
    EXPECT_EQ(whole["objects"][0]["children"][0]["components"][0]["top"]["ref"], "Canvas/label");
    Json part = dumpObject(*field);
    EXPECT_EQ(part["components"][0]["top"]["external"], "Canvas/label");
    engine->runFrames(3);
    // Running frames must not alter the dumped state of this scene.
    EXPECT_EQ(dumpText(dumpScene(scene())), dumpText(whole));
}

TEST_F(DumpTest, StateChangesShowInTheDump) {
    GameObject& go = make("go");
    go.addComponent<Ticker>().step = 2;
    std::string before = dumpText(dumpObject(go));
    engine->runFrames(2);
    Json after = dumpObject(go);
    EXPECT_NE(dumpText(after), before);
    // Two frames at a step of 2 make 4 ticks.
    EXPECT_EQ(after["components"][0]["state"]["ticks"], 4);
}

// Same-named siblings are told apart as "name[k]" (k counting the earlier ones), so a dump
// reads back to the objects it was written from; a name that looks indexed but is not still
// reads as itself, and a name no path can spell is never written as another object's path.
TEST_F(DumpTest, ReferencesToSameNamedSiblingsReadBackToTheSameObjects) {
    GameObject& root = make("root");
    GameObject& a = make("link", &root.transform());
    GameObject& b = make("link", &root.transform());
    GameObject& c = make("link", &root.transform());
    // The brackets are part of this name. There is just one sibling called "tip", so no second one
    // exists that "tip[1]" could mean instead.
    GameObject& literal = make("tip[1]", &root.transform());
    make("tip", &root.transform());
    GameObject& inner = make("link", &c.transform());
    // A slash separates the steps of a path, so "a/b" would mean b below a and can't stand for
    // this object.
    GameObject& slashed = make("a/b", &root.transform());
    auto& spawner = root.addComponent<Spawner>();
    spawner.points = {a.transform(), b.transform(), c.transform(), literal.transform(),
                      inner.transform()};
    spawner.outside = slashed;

    Json dump = dumpObject(root);
    std::vector<std::string> paths;
    for (const Json& p : dump["components"][0]["points"])
        paths.push_back(p["ref"].get<std::string>());
    EXPECT_EQ(paths,
              (std::vector<std::string>{"link", "link[1]", "link[2]", "tip[1]", "link[2]/link"}));
    EXPECT_FALSE(dump["components"][0]["outside"].contains("ref"));

    // The entry for the slashed object has no "ref" to follow, so it is taken out before the rest
    // is read.
    dump["components"][0].erase("outside");
    SceneReader reader(*engine, scene());
    GameObject& again = reader.readObject(dump);
    const auto& kids = again.transform().children();
    ASSERT_EQ(kids.size(), 6u);
    auto& copy = *again.getComponent<Spawner>();
    ASSERT_EQ(copy.points.size(), 5u);
    // The three links were made first and so are children 0 to 2.
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(copy.points[i].get(), kids[i]) << i;
    EXPECT_EQ(copy.points[3].get(), kids[3]);
    // The path "link[2]/link" leads to the third link, child 2, and then to its first child.
    EXPECT_EQ(copy.points[4].get(), kids[2]->children()[0]);
}

} // namespace
