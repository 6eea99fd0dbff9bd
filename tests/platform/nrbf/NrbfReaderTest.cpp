/*
 * Feeds byte streams to the NRBF reader and checks the object graph it returns or the error it
 * throws. Sample files supply the well-formed graphs, which the tests walk from the document's
 * root through members and array items, comparing node addresses where a stream refers to one
 * object twice. Most malformed streams are put together record by record with a builder, so the
 * byte at which reading must fail can be counted by hand. The last tests cover the caller's
 * limits, cut and altered samples, and the sharing of class layouts.
 */
#include "tests/platform/nrbf/NrbfStreamBuilder.h"

#include "platform/nrbf/NrbfReader.h"

#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <functional>
#include <sstream>

using namespace vx;
using namespace vx::nrbf;
using vx::test::NrbfStreamBuilder;

namespace {

std::string sample(const char* name) {
    std::ifstream in(std::string(VX_SOURCE_DIR) + "/tests/platform/nrbf/testdata/" + name,
                     std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    // ADD_FAILURE records the failure but does not stop the test; the empty string returned then
    // makes the reader throw a FormatError.
    if (s.str().empty()) ADD_FAILURE() << "missing test stream " << name;
    return s.str();
}

// Throws on a missing member, a null or a primitive, so a wrong graph fails the test with an
// exception instead of dereferencing a null pointer. The node belongs to the Document, which must
// stay alive while the reference is used.
const Node& object(const Value* v) {
    if (!v || v->kind != Value::Kind::Object || !v->object) throw std::runtime_error("no object");
    return *v->object;
}

TEST(NrbfReaderTest, UserClassWithItsLibrary) {
    // The stream ends with one stray byte after its end record, which is not read.
    Document doc = Reader::read(sample("entity_user_class.bin"));
    const Node& root = *doc.root;
    EXPECT_EQ(root.kind, Node::Kind::Class);
    EXPECT_EQ(root.className(), "TestData.Entity");
    EXPECT_EQ(root.library(), "Program, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null");
    EXPECT_EQ(root.memberNames(), (std::vector<std::string>{"entityName", "level", "xp"}));
    // An empty string is still an object with a text, not a null value.
    EXPECT_EQ(object(root.member("entityName")).text, "");
    EXPECT_TRUE(root.member("level")->isPrimitive(Primitive::Int32));
    EXPECT_EQ(root.member("level")->i, 1);
    EXPECT_TRUE(root.member("xp")->isPrimitive(Primitive::UInt64));
    // Unsigned values are read from u, signed ones such as level from i.
    EXPECT_EQ(root.member("xp")->u, 2u);
    EXPECT_EQ(root.member("missing"), nullptr);
}

TEST(NrbfReaderTest, ListsGridsOfValueRecordsAndForwardReferences) {
    Document doc = Reader::read(sample("gamedata_list_struct_grid.bin"));
    const Node& root = *doc.root;
    EXPECT_EQ(root.className(), "TestData.GameData");

    const Node& map = object(root.member("map"));
    EXPECT_EQ(map.className(), "TestData.Map");
    EXPECT_EQ(map.member("width")->i, 10);
    EXPECT_EQ(map.member("height")->i, 10);
    const Node& tiles = object(map.member("tiles"));
    ASSERT_EQ(tiles.kind, Node::Kind::Array);
    // A grid keeps its dimensions in lengths and its elements in one flat list, so 10 by 10 gives
    // 100 items.
    EXPECT_EQ(tiles.lengths, (std::vector<int32_t>{10, 10}));
    ASSERT_EQ(tiles.items.size(), 100u);
    const Node* sharedEntity = nullptr;
    for (const Value& t : tiles.items) {
        const Node& tile = object(&t);
        EXPECT_EQ(tile.className(), "TestData.Tile");
        ASSERT_TRUE(tile.member("tile_id")->isPrimitive(Primitive::Int32));
        // Keeps the last entity found on any tile; its address is compared with the list's
        // entities at the end.
        if (!tile.member("entity")->isNull()) sharedEntity = &object(tile.member("entity"));
    }
    ASSERT_NE(sharedEntity, nullptr);

    const Node& list = object(root.member("entities"));
    EXPECT_TRUE(list.className().starts_with("System.Collections.Generic.List`1[[TestData.Entity"));
    EXPECT_EQ(list.member("_size")->i, 2);
    const Node& items = object(list.member("_items"));
    // The list's backing array is longer than its content: _size says 2, and the two spare slots
    // are nulls.
    ASSERT_EQ(items.items.size(), 4u);
    EXPECT_TRUE(items.items[2].isNull());
    EXPECT_TRUE(items.items[3].isNull());
    const Node& first = object(&items.items[0]);
    const Node& second = object(&items.items[1]);
    EXPECT_EQ(first.className(), "TestData.Entity");
    // The second entity reuses the first one's layout and its name string, and a tile holds
    // the very same object.
    EXPECT_EQ(second.classInfo, first.classInfo);
    EXPECT_EQ(&object(second.member("entityName")), &object(first.member("entityName")));
    EXPECT_EQ(sharedEntity, &second);
}

TEST(NrbfReaderTest, StringArraysWithNullRunsAndRepeats) {
    Document doc = Reader::read(sample("string_array.bin"));
    const Node& root = *doc.root;
    ASSERT_EQ(root.kind, Node::Kind::Array);
    ASSERT_EQ(root.items.size(), 9u);
    // Nulls get a text of their own so that they can't be mistaken for the empty strings at
    // positions 3 and 8.
    std::vector<std::string> texts;
    for (const Value& v : root.items)
        texts.push_back(v.isNull() ? "<null>" : object(&v).text);
    EXPECT_EQ(texts, (std::vector<std::string>{"Hello World", "This is a test string", "<null>", "",
                                               "<null>", "<null>", "<null>", "Hello World", ""}));
    // A repeated string is a reference to the first record, so both items hold the same node, not
    // just equal text.
    EXPECT_EQ(root.items[7].object, root.items[0].object);

    Document list = Reader::read(sample("list_of_string.bin"));
    const Node& items = object(list.root->member("_items"));
    EXPECT_EQ(list.root->member("_size")->i, 2);
    EXPECT_EQ(object(&items.items[0]).text, "Bob");
    EXPECT_EQ(object(&items.items[1]).text, "Rob");
}

// The header takes 17 bytes, one for the record type and four 32-bit numbers, so the first record
// after it starts at byte 17. The offsets expected below count from there.
NrbfStreamBuilder stream() {
    NrbfStreamBuilder b;
    b.header();
    return b;
}

// One class "C" of library 2 with one member m of the given binary type; the class record
// starts at byte 24.
NrbfStreamBuilder oneMemberClass(uint8_t binaryType) {
    NrbfStreamBuilder b = stream();
    // From byte 24 come the record type, the id (25), the name (29), the member count (31), the
    // member's name (35) and its type (37). The stream stops there; a caller that goes on adds the
    // library id at 38, which puts the member's value at 42.
    b.library(2, "L").u8(5).i32(1).str("C").i32(1).str("m").u8(binaryType);
    return b;
}

TEST(NrbfReaderTest, MalformedStreamsAreErrorsThatNameTheByte) {
    struct Case {
        const char* name;
        std::function<std::string()> bytes;
        // The byte the error must name, and below it a part of the message that tells this error
        // from others.
        size_t offset;
        const char* says;
    };
    // Each array has one element, which is the next array. A record takes 9 bytes, so the 66th
    // starts at 17 + 65 * 9 = 602, where the reader must refuse to go deeper.
    NrbfStreamBuilder nested = stream();
    for (int i = 0; i < 100; ++i)
        nested.u8(16).i32(i + 1).i32(1);
    // The expected byte is that of the bad field where one field is wrong, as with a negative
    // length at 22 (17 + 1 + 4), and the start of the record where the record as a whole can't be
    // accepted, as with an undefined library at 17. A wrong version or root is charged to the
    // header at 0.
    const Case cases[] = {
        {"empty", [] { return std::string(); }, 0, "ends inside"},
        {"not a stream", [] { return std::string("hello world, not a graph"); }, 0,
         "no stream header"},
        {"version", [] { return NrbfStreamBuilder().u8(0).i32(1).i32(-1).i32(2).i32(0).bytes(); },
         0, "version 2.0"},
        {"unknown record", [] { return stream().u8(99).bytes(); }, 17, "unknown record type 99"},
        {"remoting message", [] { return sample("method_call.bin"); }, 17, "remoting message"},
        {"string past the end", [] { return stream().u8(6).i32(1).u8(100).raw("abc").bytes(); }, 22,
         "exceeds the 3 bytes left"},
        {"string length over 31 bits",
         [] { return stream().u8(6).i32(1).u8(0xFF).u8(0xFF).u8(0xFF).u8(0xFF).u8(0x7F).bytes(); },
         22, "31 bits"},
        {"member count past the end",
         [] { return stream().library(2, "L").u8(5).i32(1).str("C").i32(1000000).bytes(); }, 31,
         "member count 1000000"},
        {"negative array length", [] { return stream().u8(16).i32(1).i32(-5).bytes(); }, 22,
         "negative array length"},
        {"primitive array past the end",
         [] { return stream().u8(15).i32(1).i32(1000).u8(8).i32(7).bytes(); }, 17,
         "1000 elements exceed"},
        {"nulls beyond the value limit",
         [] { return stream().u8(16).i32(1).i32(INT_MAX).u8(14).i32(INT_MAX).end().bytes(); }, 17,
         "limit of"},
        {"dimensions beyond the value limit",
         [] {
             // 65536 * 65536 is 2^32, which wraps to 0 in 32 bits, so a product taken that
             // narrowly would pass the limit as an empty array.
             return stream().u8(7).i32(1).u8(2).i32(2).i32(65536).i32(65536).u8(1).end().bytes();
         },
         23, "limit of"},
        {"null run overruns the array",
         [] { return stream().u8(16).i32(1).i32(2).u8(13).u8(3).end().bytes(); }, 26, "overruns"},
        {"empty null run", [] { return stream().u8(16).i32(1).i32(2).u8(13).u8(0).end().bytes(); },
         26, "run of 0 nulls"},
        {"null run as a member", [] { return oneMemberClass(2).i32(2).u8(13).u8(1).bytes(); }, 42,
         "outside an array"},
        {"reference to nothing",
         [] { return stream().u8(16).i32(1).i32(1).reference(5).end().bytes(); }, 26,
         "never defines"},
        {"id defined twice", [] { return stream().string(1, "a").string(1, "b").end().bytes(); },
         24, "defined twice"},
        {"nesting too deep", [nested] { return nested.bytes(); }, 17 + 65 * 9, "nest deeper"},
        {"layout of nothing", [] { return stream().u8(1).i32(1).i32(7).bytes(); }, 17,
         "layout of object 7"},
        {"library never defined",
         [] { return stream().u8(5).i32(1).str("C").i32(0).i32(3).bytes(); }, 17, "library 3"},
        {"unknown member type", [] { return oneMemberClass(9).bytes(); }, 37,
         "unknown member type 9"},
        {"string as a primitive", [] { return stream().u8(15).i32(1).i32(1).u8(18).bytes(); }, 26,
         "primitive type 18"},
        {"array rank 0", [] { return stream().u8(7).i32(1).u8(0).i32(0).bytes(); }, 23, "rank 0"},
        {"root never defined",
         [] { return NrbfStreamBuilder().header(5).string(1, "a").end().bytes(); }, 0,
         "root object 5"},
        {"reference at the top level", [] { return stream().reference(1).end().bytes(); }, 17,
         "top level"},
        {"no end record", [] { return stream().string(1, "a").bytes(); }, 24, "ends inside"},
        {"second header", [] { return stream().u8(16).i32(1).i32(1).header().bytes(); }, 26,
         "second stream header"},
    };
    for (const Case& c : cases) {
        try {
            Reader::read(c.bytes());
            // Reached only if the read returned. An exception of another type isn't caught below
            // and ends the test as a failure.
            ADD_FAILURE() << c.name << ": read without an error";
        } catch (const FormatError& e) {
            EXPECT_EQ(e.offset(), c.offset) << c.name << ": " << e.what();
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos)
                << c.name << ": " << e.what();
            EXPECT_NE(std::string(e.what()).find("byte " + std::to_string(c.offset)),
                      std::string::npos)
                << c.name;
        }
    }
}

TEST(NrbfReaderTest, LimitsAreTheCallers) {
    const std::string bytes = sample("gamedata_list_struct_grid.bin");
    Limits tight;
    tight.maxValues = 50;
    EXPECT_THROW(Reader::read(bytes, tight), FormatError);
    // Resets maxValues, so that the second refusal can come only from the depth.
    tight = {};
    tight.maxDepth = 1;
    EXPECT_THROW(Reader::read(bytes, tight), FormatError);
    // The same bytes read under the default limits, which shows that the limits alone caused the
    // refusals.
    EXPECT_NO_THROW(Reader::read(bytes));
}

// Whatever the bytes, a read gives a document or a FormatError: never a crash, a hang or an
// access outside the input (the sanitizer build checks the last).
TEST(NrbfReaderTest, CutAndCorruptedStreamsFailCleanly) {
    for (const char* name : {"gamedata_list_struct_grid.bin", "entity_user_class.bin",
                             "string_array.bin", "list_of_string.bin"}) {
        // The longest cut tried lacks the last two bytes, which in the entity stream are the end
        // record and the stray byte.
        const std::string whole = sample(name);
        // Every cut before the end record (the entity stream's last byte is a stray one).
        for (size_t n = 0; n + 1 < whole.size(); ++n)
            EXPECT_THROW(Reader::read(std::string_view(whole).substr(0, n)), FormatError)
                << name << " cut at " << n;
        int parsed = 0, refused = 0;
        for (size_t i = 0; i < whole.size(); ++i)
            for (uint8_t v : {0x00, 0x01, 0x7F, 0x80, 0xFF}) {
                std::string bad = whole;
                // Skips a byte that already has this value, as the unchanged stream would count as
                // parsed. The cast matters where char is signed: 0x80 and 0xFF would otherwise
                // never compare equal.
                if (uint8_t(bad[i]) == v) continue;
                bad[i] = char(v);
                // Either outcome is fine for a single change; any exception other than FormatError
                // escapes and fails the test.
                try {
                    Reader::read(bad);
                    ++parsed;
                } catch (const FormatError&) {
                    ++refused;
                }
            }
        EXPECT_GT(refused, 0) << name;
        EXPECT_GT(parsed, 0) << name; // a changed value inside a string or a number still reads
    }
}

// A layout written once and reused by thousands of objects stays one layout in memory: copied
// per object, this stream of 250 KB would hold 1.3 GB of class names.
TEST(NrbfReaderTest, ReusedLayoutsAreSharedNotCopied) {
    NrbfStreamBuilder b = stream();
    b.library(2, "L").u8(16).i32(1).i32(20000);
    // The first element, object 2, carries the layout: a name of 65536 bytes, no members, library
    // 2. Library 2 and object 2 exist side by side, so the reader must not mix up the two kinds of
    // id.
    b.u8(5).i32(2).str(std::string(65536, 'N')).i32(0).i32(2);
    // The other 19999 elements get ids 3 to 20001 and name object 2 as the source of their layout.
    // With no members, each is just 9 bytes.
    for (int i = 1; i < 20000; ++i)
        b.u8(1).i32(i + 2).i32(2);
    b.end();
    Document doc = Reader::read(b.bytes());
    ASSERT_EQ(doc.root->items.size(), 20000u);
    const Node& first = object(&doc.root->items.front());
    const Node& last = object(&doc.root->items.back());
    EXPECT_EQ(first.className().size(), 65536u);
    EXPECT_EQ(first.library(), "L");
    // Compares addresses: equal names would also hold for copies.
    EXPECT_EQ(first.classInfo, last.classInfo);
}

} // namespace
