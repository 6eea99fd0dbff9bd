/*
 * Checks the PublisherSdk service from both ends: when its ready callback fires, and what its
 * notifications leave on disk. The timing tests step the engine frame by frame and count
 * callbacks; the log test sends three notifications and reads the file back from a temporary
 * directory.
 */
#include "EngineFixture.h"

#include "platform/sdk/PublisherSdk.h"

#include <filesystem>
#include <fstream>

using namespace vx;

namespace {

class PublisherSdkTest : public test::EngineTest {};

TEST_F(PublisherSdkTest, ReadyArrivesOnALaterFrameAfterTheDelay) {
    auto& sdk = engine->addService(std::make_unique<PublisherSdk>());
    int ready = 0;
    sdk.setReadyListener([&] { ++ready; });
    sdk.initialize();
    // A repeated call must not bring a second callback; the final count of 1 checks this.
    sdk.initialize();
    EXPECT_EQ(ready, 0);
    engine->runFrames(29); // 29/60 s < 0.5 s
    EXPECT_EQ(ready, 0);
    // 31 frames make about 0.517 s, just past the delay.
    engine->runFrames(2);
    EXPECT_EQ(ready, 1);
    engine->runFrames(60);
    EXPECT_EQ(ready, 1);
}

TEST_F(PublisherSdkTest, ZeroDelayStillWaitsForTheNextFrame) {
    auto& sdk = engine->addService(std::make_unique<PublisherSdk>(PublisherSdk::Options{{}, 0.0}));
    engine->frame();
    int ready = 0;
    sdk.setReadyListener([&] { ++ready; });
    sdk.initialize();
    EXPECT_EQ(ready, 0);
    engine->frame();
    EXPECT_EQ(ready, 1);
}

TEST_F(PublisherSdkTest, NotificationsGoToTheEventLogAsJsonLines) {
    // The seed and the fixture's address make it less likely that separate runs share a directory.
    auto dir = std::filesystem::temp_directory_path() /
               ("vx-sdk-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                std::to_string(reinterpret_cast<uintptr_t>(this)));
    std::filesystem::create_directories(dir);
    {
        // The engine owns the service, so it outlives this block: the lines must reach the file
        // without waiting for its destruction.
        auto& sdk =
            engine->addService(std::make_unique<PublisherSdk>(PublisherSdk::Options{dir, 0.5}));
        sdk.levelStarted(PublisherSdk::LevelType::Regular, 0);
        sdk.levelCompleted(PublisherSdk::LevelType::Regular, 0);
        sdk.levelFailed(PublisherSdk::LevelType::Regular, 3, "retry", "x");
    }
    std::ifstream in(dir / "events.jsonl");
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);)
        lines.push_back(l);
    // Stops here on a wrong count, before the indexing below could run past the end.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[0].find("\"event\":\"level_started\",\"level_type\":\"regular\",\"level\":0"),
              std::string::npos);
    EXPECT_NE(lines[2].find("\"level\":3,\"action\":\"retry\",\"custom\":\"x\""),
              std::string::npos);
    std::filesystem::remove_all(dir);
}

} // namespace
