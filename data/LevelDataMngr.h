#pragma once

#include "data/LevelDataError.h"
#include "platform/core/Color.h"
#include "platform/core/Quaternion.h"
#include "platform/core/Vector.h"

#include <string_view>
#include <vector>

namespace vx::nrbf {
struct Document;
}

// Level descriptions (coloured regions and colour sensors) read from a data resource per level,
// for games whose levels are data rather than scene templates. The resource "data/level_<n>"
// holds one serialized object graph (the binary object-graph format) of the records below,
// under their class names (a namespace or an enclosing class before them is allowed) and field
// names.
class LevelDataMngr {
public:
    LevelDataMngr() = delete;

    struct ColorSerializer {
        float r = 0, g = 0, b = 0, a = 0;
        ColorSerializer() = default;
        explicit ColorSerializer(vx::Color c) : r(c.r), g(c.g), b(c.b), a(c.a) {}
        vx::Color color() const { return {r, g, b, a}; }
        bool operator==(const ColorSerializer&) const = default;
    };
    struct Vector3Serializer {
        float x = 0, y = 0, z = 0;
        Vector3Serializer() = default;
        explicit Vector3Serializer(vx::Vector3 v) : x(v.x), y(v.y), z(v.z) {}
        vx::Vector3 V3() const { return {x, y, z}; }
        bool operator==(const Vector3Serializer&) const = default;
    };
    struct QuaternionSerializer {
        float x = 0, y = 0, z = 0, w = 0;
        QuaternionSerializer() = default;
        explicit QuaternionSerializer(vx::Quaternion q) : x(q.x), y(q.y), z(q.z), w(q.w) {}
        vx::Quaternion Q() const { return {x, y, z, w}; }
        bool operator==(const QuaternionSerializer&) const = default;
    };
    // One coloured region or colour set.
    struct ColorData {
        std::vector<ColorSerializer> colors;
        bool operator==(const ColorData&) const = default;
    };
    // A sensor at a local position that refers to a colour by index.
    struct ColorSensorData {
        int colorIndex = 0;
        Vector3Serializer localPosition;
        ColorSensorData() = default;
        ColorSensorData(int clrdidx, vx::Vector3 pos) : colorIndex(clrdidx), localPosition(pos) {}
        bool operator==(const ColorSensorData&) const = default;
    };
    struct LevelData {
        std::vector<ColorData> colorDatas;
        std::vector<ColorSensorData> sensorDatas;
        bool operator==(const LevelData&) const = default;
    };
    // ColorData with plain colours, for debugging.
    struct ColorDataDebug {
        std::vector<vx::Color> colors;
    };

    // The level's record; empty without a resource or for an empty one. Throws LevelDataError for
    // bytes that do not hold a LevelData graph. Without a current engine there are no resources.
    static LevelData readLevelData(int level);
    // New data is not written by this system.
    static void writeLevelData(int level, const LevelData& data);

    // The records of a parsed graph whose root is a LevelData (or a ColorDataDebug). A list that
    // is null reads as empty; a null element of a list, a missing field, a field of another
    // type, a class that is not the expected record and a cycle through the records are
    // LevelDataError. Fields the records do not know are ignored.
    static LevelData levelDataFromGraph(const vx::nrbf::Document& graph);
    static ColorDataDebug colorDataDebugFromGraph(const vx::nrbf::Document& graph);
};
