/*
 * Loads one level's asset, parses its bytes and has levelDataFromGraph copy the records; a failure
 * in either step leaves as a LevelDataError that starts with the resource path.
 */
#include "data/LevelDataMngr.h"

#include "platform/assets/Resources.h"
#include "platform/core/Engine.h"
#include "platform/nrbf/NrbfReader.h"

#include <string>

LevelDataMngr::LevelData LevelDataMngr::readLevelData(int level) {
    vx::Engine* engine = vx::Engine::current();
    if (!engine) return {};
    const std::string path = "data/level_" + std::to_string(level);
    auto* asset = vx::Resources::of(*engine).load<vx::TextAsset>(path);
    if (!asset || asset->bytes().empty()) return {};
    try {
        return levelDataFromGraph(vx::nrbf::Reader::read(asset->bytes()));
    } catch (const vx::nrbf::FormatError& e) {
        throw LevelDataError(path + ": " + e.what());
    } catch (const LevelDataError& e) {
        // For level 3 this can read: data/level_3: LevelData.colorDatas[0]: is null.
        throw LevelDataError(path + ": " + e.what());
    }
}

void LevelDataMngr::writeLevelData(int, const LevelData&) {}
