/*
 * Builds serialized object graphs by hand and checks that the level reader turns them into the
 * right records or the right error. LevelDataWriter lays a LevelData out as bytes, with a fault
 * from Faults if a test asks for one. The fixture stores those bytes as data/level_N.bytes in a
 * temporary folder, and readLevelData loads them by level number. Sound streams must compare equal
 * to the level they came from, while faulty ones must give a LevelDataError that names the
 * resource and the place. The last two tests use the records and the graph functions directly,
 * without files.
 */
#include "EngineFixture.h"
#include "tests/platform/nrbf/NrbfStreamBuilder.h"
#include "tests/platform/prefs/PrefsTestSupport.h"

#include "data/LevelDataMngr.h"
#include "platform/assets/Resources.h"
#include "platform/nrbf/NrbfReader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

using namespace vx;
using Mngr = LevelDataMngr;

namespace {

// Faults a test can put into an otherwise sound stream.
struct Faults {
    // Declares and writes colorIndex as a float, so the stream stays well formed and just the
    // field's type is wrong.
    bool colorIndexAsSingle = false;
    // Gives the colour list a _size one above its item array's length: three sets have capacity 4,
    // so _size says 5.
    bool sizeBeyondItems = false;
    // Puts a null in place of the first reference in the colour list; the record itself is still
    // written, with nothing referring to it.
    bool nullColorData = false;
    // Drops sensorDatas from the root's layout together with its value, since a layout and its
    // values must agree in number and order.
    bool noSensorField = false;
    // Replaces the first colour of the first set by a reference to object 1, the level itself,
    // which closes a cycle.
    bool colorRefersToRoot = false;
    // The first colour set referred to this many times by the level's list (0: once per set).
    int repeatFirstColorData = 0;
};

// Writes a level as the platform's object serializer lays such records out: user records of
// one library, generic lists with their item arrays and spare capacity, reference records
// written after the object that refers to them, value records inline with negative ids, and a
// record layout written once per class and reused after that.
class LevelDataWriter {
public:
    // Each call uses a fresh writer, because ids and already written layouts are valid within one
    // stream only.
    static std::string write(const Mngr::LevelData& level, const Faults& faults = {}) {
        LevelDataWriter w(faults);
        w.level(level);
        return w.b_.bytes();
    }

private:
    static constexpr const char* kLibrary =
        "Assembly-CSharp, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";
    // One field of a class layout. The type code decides which extra is written after it:
    // primitive for 0 and 7, cls for 3 and 4, and neither for other codes.
    struct Member {
        Member(std::string n, uint8_t t, uint8_t p = 0, std::string c = {})
            : name(std::move(n)), type(t), primitive(p), cls(std::move(c)) {}
        std::string name;
        uint8_t type;
        uint8_t primitive;
        std::string cls;
    };

    explicit LevelDataWriter(const Faults& f) : f_(f) {}

    static std::string record(const char* name) { return std::string("LevelDataMngr+") + name; }
    // The full generic name is also the key in layouts_, so lists of different elements get
    // separate layouts.
    static std::string listOf(const char* element) {
        return "System.Collections.Generic.List`1[[" + record(element) + ", " + kLibrary + "]]";
    }
    // Doubles from 4 until size fits, and stays 0 for an empty list: 3 gives 4, 5 gives 8, 2100
    // gives 4096.
    static int32_t capacity(int32_t size) {
        int32_t c = size ? 4 : 0;
        while (c < size)
            c *= 2;
        return c;
    }

    // Starts an object; the caller must then write its values in the order of members. The first
    // object of a class carries the full layout, and later ones name the id of that first object
    // instead. The members argument is ignored on reuse, so a class must be passed the same
    // members throughout a stream.
    void beginClass(int32_t id, const std::string& cls, const std::vector<Member>& members,
                    bool system = false) {
        if (auto it = layouts_.find(cls); it != layouts_.end()) {
            b_.u8(1).i32(id).i32(it->second);
            return;
        }
        // Remembers the object's own id, which is what later records of the class refer to.
        layouts_[cls] = id;
        b_.u8(system ? 4 : 5).i32(id).str(cls).i32(int32_t(members.size()));
        // The layout is stored in columns: first the names, then the type codes, then the extras
        // of those types that have one. Merging these loops would break the format.
        for (const Member& m : members)
            b_.str(m.name);
        for (const Member& m : members)
            b_.u8(m.type);
        for (const Member& m : members) {
            if (m.type == 0 || m.type == 7) b_.u8(m.primitive);
            if (m.type == 3) b_.str(m.cls);
            if (m.type == 4) b_.str(m.cls).i32(2);
        }
        // Classes of the user library end with its id, 2, the one level() gives the library
        // record. System classes have no such field.
        if (!system) b_.i32(2);
    }

    // Writes a list object whose items live in a separate array, itemsId, that must be written
    // later in the stream. Size is taken as given and not checked against that array, which is
    // what sizeBeyondItems relies on.
    void list(int32_t id, const char* element, int32_t itemsId, int32_t size) {
        beginClass(id, listOf(element),
                   {{"_items", 4, 0, record(element) + "[]"}, {"_size", 0, 8}, {"_version", 0, 8}},
                   true);
        // The values follow the declared order _items, _size, _version; the size also serves as
        // the version.
        b_.reference(itemsId).i32(size).i32(size);
    }

    // The item array's header; the caller writes size elements, then this pads the capacity.
    void beginItems(int32_t id, const char* element, int32_t cap) {
        // The array announces its whole capacity, not the number of used items, so the elements
        // and the padding together must come to exactly cap.
        b_.u8(7).i32(id).u8(0).i32(1).i32(cap).u8(4).str(record(element)).i32(2);
    }
    // Fills the unused slots with a single record for a run of nulls. The short form has a
    // one-byte count, so runs above 255 need the form with a four-byte count: 5 items in 8 slots
    // use the short one for 3 nulls, 2100 in 4096 the long one for 1996.
    void padItems(int32_t size, int32_t cap) {
        if (cap - size > 255)
            b_.u8(14).i32(cap - size);
        else if (cap > size)
            b_.u8(13).u8(uint8_t(cap - size));
    }

    // Writes the root, then both lists, both item arrays, the colour sets with their own lists,
    // and last the sensors. References point forward, so the ids have to be settled before the
    // objects they name are written.
    void level(const Mngr::LevelData& level) {
        b_.header(1).library(2, kLibrary);
        // The root is 1 and the library 2, so the fixed objects take 3 to 6 and the numbered
        // records start at 7.
        const int32_t colorList = 3, sensorList = 4, colorItems = 5, sensorItems = 6;
        std::vector<Member> members{{"colorDatas", 3, 0, listOf("ColorData")}};
        if (!f_.noSensorField) members.push_back({"sensorDatas", 3, 0, listOf("ColorSensorData")});
        beginClass(1, record("LevelData"), members);
        b_.reference(colorList);
        if (!f_.noSensorField) b_.reference(sensorList);

        int32_t nColor = int32_t(level.colorDatas.size());
        // The number of entries in the colour list, which differs from the number of sets written
        // when the first set is repeated.
        int32_t listed = f_.repeatFirstColorData ? f_.repeatFirstColorData : nColor;
        int32_t nSensor = int32_t(level.sensorDatas.size());
        list(colorList, "ColorData", colorItems,
             f_.sizeBeyondItems ? capacity(listed) + 1 : listed);
        // Written even when noSensorField leaves it without a reference from the root.
        list(sensorList, "ColorSensorData", sensorItems, nSensor);

        // Ids for the records are handed out ahead of their lists. With three sets and two
        // sensors, the sets get 7 to 9, the sensors 10 and 11, and the first set's list and item
        // array 12 and 13.
        int32_t next = 7;
        std::vector<int32_t> colorIds, sensorIds;
        for (int32_t i = 0; i < nColor; ++i)
            colorIds.push_back(next++);
        for (int32_t i = 0; i < nSensor; ++i)
            sensorIds.push_back(next++);

        beginItems(colorItems, "ColorData", capacity(listed));
        for (int32_t i = 0; i < listed; ++i) {
            if (i == 0 && f_.nullColorData)
                b_.null();
            else
                b_.reference(colorIds[f_.repeatFirstColorData ? 0 : size_t(i)]);
        }
        padItems(listed, capacity(listed));
        beginItems(sensorItems, "ColorSensorData", capacity(nSensor));
        for (int32_t id : sensorIds)
            b_.reference(id);
        padItems(nSensor, capacity(nSensor));

        // Every set is written once under its reserved id, however often the list above refers to
        // it.
        for (int32_t i = 0; i < nColor; ++i) {
            const auto& colors = level.colorDatas[size_t(i)].colors;
            int32_t listId = next++, itemsId = next++, n = int32_t(colors.size());
            beginClass(colorIds[size_t(i)], record("ColorData"),
                       {{"colors", 3, 0, listOf("ColorSerializer")}});
            b_.reference(listId);
            list(listId, "ColorSerializer", itemsId, n);
            beginItems(itemsId, "ColorSerializer", capacity(n));
            for (int32_t k = 0; k < n; ++k) {
                // The reference takes the slot of one colour, so the item count still matches. The
                // ColorSerializer layout is then written by the next colour, as beginClass hasn't
                // seen the class yet.
                if (i == 0 && k == 0 && f_.colorRefersToRoot) {
                    b_.reference(1);
                    continue;
                }
                const Mngr::ColorSerializer& c = colors[size_t(k)];
                // Colours stand inside the array as values, so nothing refers to their ids; these
                // only have to be unique and negative.
                beginClass(--valueId_, record("ColorSerializer"),
                           {{"r", 0, 11}, {"g", 0, 11}, {"b", 0, 11}, {"a", 0, 11}});
                b_.f32(c.r).f32(c.g).f32(c.b).f32(c.a);
            }
            padItems(n, capacity(n));
        }
        for (int32_t i = 0; i < nSensor; ++i) {
            const Mngr::ColorSensorData& s = level.sensorDatas[size_t(i)];
            // The layout must declare the same primitive as the value written below: 11 goes with
            // f32 and 8 with i32.
            beginClass(sensorIds[size_t(i)], record("ColorSensorData"),
                       {{"colorIndex", 0, uint8_t(f_.colorIndexAsSingle ? 11 : 8)},
                        {"localPosition", 4, 0, record("Vector3Serializer")}});
            if (f_.colorIndexAsSingle)
                b_.f32(float(s.colorIndex));
            else
                b_.i32(s.colorIndex);
            // The position is written inline as the second value of the sensor, straight after
            // colorIndex.
            beginClass(--valueId_, record("Vector3Serializer"),
                       {{"x", 0, 11}, {"y", 0, 11}, {"z", 0, 11}});
            b_.f32(s.localPosition.x).f32(s.localPosition.y).f32(s.localPosition.z);
        }
        b_.end();
    }

    Faults f_;
    test::NrbfStreamBuilder b_;
    // Maps a class name to the id of the first object written with its layout.
    std::map<std::string, int32_t> layouts_;
    // The last id given to a value record. It is decremented before use, so ids run -1, -2 and so
    // on, shared by colours and positions.
    int32_t valueId_ = 0;
};

// Sets of 3, 0 and 5 colours take the writer through capacities 4, 0 and 8, so padded and empty
// arrays both occur. The fifth colour also makes the capacity double once.
Mngr::LevelData sampleLevel() {
    Mngr::LevelData level;
    Mngr::ColorData region;
    region.colors = {Mngr::ColorSerializer(Color{1, 0, 0, 1}),
                     Mngr::ColorSerializer(Color{0, 0.5f, 1, 0.25f}),
                     Mngr::ColorSerializer(Color{0.1f, 0.2f, 0.3f, 0.4f})};
    level.colorDatas = {region, Mngr::ColorData{}, region};
    // The third set starts as a copy of the first and gains two green colours.
    level.colorDatas[2].colors.resize(5, Mngr::ColorSerializer(Color{0, 1, 0, 1}));
    level.sensorDatas = {Mngr::ColorSensorData(2, {1.5f, -2, 0}),
                         Mngr::ColorSensorData(0, {0, 0, 9.75f})};
    return level;
}

// Level resources in a folder of their own, read through the engine's resources.
class LevelDataTest : public test::EngineTest {
protected:
    LevelDataTest() { Resources::of(*engine).setRoot(dir.path()); }
    // Replaces the resource of that level. The stream is a temporary, so the file is closed, and
    // its bytes written out, before put returns.
    void put(int level, const std::string& bytes) {
        std::filesystem::create_directories(dir / "data");
        std::ofstream(dir / ("data/level_" + std::to_string(level) + ".bytes"), std::ios::binary)
            << bytes;
    }
    // Returns the text of a LevelDataError. Any other exception escapes and fails the test, and a
    // successful read gives "no error", which matches none of the expected fragments.
    std::string errorOf(int level) {
        try {
            Mngr::readLevelData(level);
        } catch (const LevelDataError& e) {
            return e.what();
        }
        return "no error";
    }
    test::TempDir dir;
};

TEST_F(LevelDataTest, ALevelWrittenAsAnObjectGraphReadsBackWhole) {
    const Mngr::LevelData level = sampleLevel();
    put(7, LevelDataWriter::write(level));
    Mngr::LevelData read = Mngr::readLevelData(7);
    EXPECT_EQ(read, level);
    EXPECT_EQ(read.colorDatas[0].colors[1].color(), (Color{0, 0.5f, 1, 0.25f}));
    EXPECT_EQ(read.sensorDatas[0].localPosition.V3(), (Vector3{1.5f, -2, 0}));
    // Records shared in the stream become copies of their own.
    put(8, LevelDataWriter::write(level, {.repeatFirstColorData = 3}));
    Mngr::LevelData shared = Mngr::readLevelData(8);
    // Stops the test here on a wrong size, since the next line indexes the third set.
    ASSERT_EQ(shared.colorDatas.size(), 3u);
    EXPECT_EQ(shared.colorDatas[2], level.colorDatas[0]);

    // An empty level: empty lists with no item capacity.
    put(9, LevelDataWriter::write(Mngr::LevelData{}));
    EXPECT_EQ(Mngr::readLevelData(9), Mngr::LevelData{});
}

TEST_F(LevelDataTest, MissingOrEmptyResourcesGiveAnEmptyLevel) {
    put(4, "");
    // Level 5 and level -1 have no file, while level 4 has one of zero bytes.
    for (int level : {5, 4, -1}) {
        Mngr::LevelData data = Mngr::readLevelData(level);
        EXPECT_TRUE(data.colorDatas.empty()) << level;
        EXPECT_TRUE(data.sensorDatas.empty()) << level;
    }
    // Without an engine there are no resources to ask, and the read must still give an empty
    // level.
    engine.reset();
    EXPECT_TRUE(Mngr::readLevelData(7).colorDatas.empty());
}

TEST_F(LevelDataTest, BytesThatAreNoLevelAreErrorsNamingTheResourceAndThePlace) {
    std::ifstream in(std::string(VX_SOURCE_DIR) +
                         "/tests/platform/nrbf/testdata/entity_user_class.bin",
                     std::ios::binary);
    std::stringstream entity;
    // If this file could not be read, the case would get no bytes, read as an empty level and fail
    // with "no error".
    entity << in.rdbuf();
    const Mngr::LevelData level = sampleLevel();
    struct Case {
        const char* name;
        std::string bytes;
        // A fragment of the message that must occur in it, not the whole text.
        const char* says;
    };
    const Case cases[] = {
        {"text", "colorDatas: []", "byte 0: not a serialized object graph"},
        {"cut stream", LevelDataWriter::write(level).substr(0, 300), "object graph, byte "},
        {"another class", entity.str(),
         "LevelData: is an object of class \"TestData.Entity\", not a LevelData"},
        {"int field as float", LevelDataWriter::write(level, {.colorIndexAsSingle = true}),
         "LevelData.sensorDatas[0].colorIndex: is Single, not an Int32"},
        {"list size beyond its items", LevelDataWriter::write(level, {.sizeBeyondItems = true}),
         "LevelData.colorDatas._size: 5 is outside the 4 items"},
        {"null record in a list", LevelDataWriter::write(level, {.nullColorData = true}),
         "LevelData.colorDatas[0]: is null"},
        {"missing field", LevelDataWriter::write(level, {.noSensorField = true}),
         "LevelData: has no field \"sensorDatas\""},
        {"value record that is its container",
         LevelDataWriter::write(level, {.colorRefersToRoot = true}),
         "LevelData.colorDatas[0].colors[0]: refers back to an object that contains it (a cycle)"},
    };
    for (const Case& c : cases) {
        put(3, c.bytes);
        // All cases share the name level_3, so what the previous case loaded has to go before the
        // new bytes are read.
        Resources::of(*engine).unloadAll();
        std::string error = errorOf(3);
        EXPECT_NE(error.find("data/level_3: "), std::string::npos) << c.name << ": " << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.name << ": " << error;
    }
}

// A few kilobytes of references to one large record must not unfold into millions of copies.
TEST_F(LevelDataTest, SharedRecordsCannotUnfoldWithoutBound) {
    Mngr::LevelData level;
    level.colorDatas.resize(1);
    // 2100 references to a set of 2100 colours would unfold into 4,410,000 colours, although the
    // stream holds each of them once.
    level.colorDatas[0].colors.resize(2100, Mngr::ColorSerializer(Color{1, 1, 1, 1}));
    put(6, LevelDataWriter::write(level, {.repeatFirstColorData = 2100}));
    EXPECT_NE(errorOf(6).find("unfolds into more than"), std::string::npos) << errorOf(6);
}

// Runs without the engine fixture: converting the records and the call to writeLevelData need no
// set-up here.
TEST(LevelDataRecordTest, SerializersGiveTheirValuesBack) {
    EXPECT_EQ(Mngr::ColorSerializer(Color{0.1f, 0.2f, 0.3f, 0.4f}).color(),
              (Color{0.1f, 0.2f, 0.3f, 0.4f}));
    EXPECT_EQ(Mngr::Vector3Serializer(Vector3{1, -2, 3}).V3(), (Vector3{1, -2, 3}));
    Quaternion q{0.5f, -0.5f, 0.5f, 0.5f};
    Mngr::QuaternionSerializer qs(q);
    EXPECT_EQ(qs.Q().x, q.x);
    EXPECT_EQ(qs.Q().w, q.w);
    Mngr::ColorSensorData s(4, {1, 2, 3});
    EXPECT_EQ(s.colorIndex, 4);
    EXPECT_EQ(s.localPosition.V3(), (Vector3{1, 2, 3}));
    // Nothing is written for new data.
    Mngr::writeLevelData(1, Mngr::LevelData{});
}

// The debugging record holds plain colours: any value record with r, g, b and a.
TEST(LevelDataRecordTest, DebugColoursFromAGraph) {
    const std::string list = "System.Collections.Generic.List`1[[Color, L]]";
    test::NrbfStreamBuilder b;
    // The root has id 1, its list 3 and the item array 4. The calls below must keep to the record
    // order and field order that LevelDataWriter produces through its helpers.
    b.header(1).library(2, "L");
    b.u8(5).i32(1).str("LevelDataMngr+ColorDataDebug").i32(1).str("colors").u8(3).str(list).i32(2);
    b.reference(3);
    b.u8(4).i32(3).str(list).i32(3).str("_items").str("_size").str("_version").u8(4).u8(0).u8(0);
    b.str("Color[]").i32(2).u8(8).u8(8).reference(4).i32(2).i32(2);
    // The array has exactly two slots for the two colours, so no padding follows.
    b.u8(7).i32(4).u8(0).i32(1).i32(2).u8(4).str("Color").i32(2);
    b.u8(5).i32(-1).str("Color").i32(4).str("r").str("g").str("b").str("a");
    b.u8(0).u8(0).u8(0).u8(0).u8(11).u8(11).u8(11).u8(11).i32(2);
    b.f32(1).f32(0.5f).f32(0).f32(1);
    // The second colour reuses the layout of record -1 and so brings just its own id and four
    // floats.
    b.u8(1).i32(-2).i32(-1).f32(0).f32(0).f32(1).f32(0.25f);
    b.end();
    Mngr::ColorDataDebug debug = Mngr::colorDataDebugFromGraph(nrbf::Reader::read(b.bytes()));
    EXPECT_EQ(debug.colors, (std::vector<Color>{{1, 0.5f, 0, 1}, {0, 0, 1, 0.25f}}));
    // It is not a level.
    EXPECT_THROW(Mngr::levelDataFromGraph(nrbf::Reader::read(b.bytes())), LevelDataError);
}

} // namespace
