/*
 * Gives asset tests two kinds of root to read from: the data folder in the source tree, through an
 * engine fixture, or a temporary folder that the test fills itself.
 */
#pragma once

#include "EngineFixture.h"
#include "TestComponents.h"

#include "platform/assets/Resources.h"
#include "platform/core/Log.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace assettest {

// An engine whose Resources read tests/data/assets.
class AssetTest : public vx::test::EngineTest {
protected:
    AssetTest() : res(vx::Resources::of(*engine)) {
        res.setRoot(std::filesystem::path(VX_SOURCE_DIR) / "tests/data/assets");
        journal().clear();
    }
    vx::Resources& res;
};

// A scratch asset root, removed afterwards.
class ScratchRoot {
public:
    ScratchRoot() {
        // The process id separates processes, and the running number separates several roots made
        // within one process.
        dir_ = std::filesystem::temp_directory_path() /
               ("vx_assets_" + std::to_string(::getpid()) + "_" + std::to_string(counter()++));
        std::filesystem::create_directories(dir_ / "root");
    }
    ~ScratchRoot() {
        // With an error_code a failed removal is reported in ec instead of thrown; an exception
        // leaving a destructor would end the program.
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    std::filesystem::path root() const { return dir_ / "root"; }
    std::filesystem::path outside() const { return dir_; }
    void write(const std::string& rel, const std::string& text) const {
        auto p = root() / rel;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
    }

private:
    static int& counter() {
        static int n = 0;
        return n;
    }
    std::filesystem::path dir_;
};

} // namespace assettest
