/*
 * Checks that an impact turns into one pulse of the right strength and length. The first test
 * reads the pulses back from a recording made by the engine's own haptics, the second compares the
 * pulse table with itself. The last two replace that service with one that drives game controllers
 * and attach an SDL virtual controller, whose rumble callback notes what reaches the motors. There
 * the order matters: an impact starts the motors, and only later joystick updates stop them.
 */
#include "EngineFixture.h"

#include "platform/core/Log.h"
#include "platform/haptics/Haptics.h"
#include "platform/haptics/RecordingHapticsBackend.h"

#include <SDL.h>

#include <chrono>
#include <thread>
#include <vector>

using namespace vx;

namespace {

class HapticsTest : public test::EngineTest {};

TEST_F(HapticsTest, ImpactsAreRecordedWithTheirPulseAndTime) {
    Haptics& haptics = Haptics::of(*engine);
    ASSERT_NE(haptics.recording(), nullptr);
    haptics.impact(HapticImpact::Medium);
    engine->runFrames(30);
    haptics.impact(HapticImpact::Light);
    haptics.impact(HapticImpact::Heavy);
    const auto& r = haptics.recording()->records();
    ASSERT_EQ(r.size(), 3u);
    const HapticImpact order[] = {HapticImpact::Medium, HapticImpact::Light, HapticImpact::Heavy};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(r[i].impact, order[i]);
        const HapticPulse expected = Haptics::pulseOf(order[i]);
        EXPECT_EQ(r[i].pulse.durationMs, expected.durationMs);
        EXPECT_EQ(r[i].pulse.lowFrequency, expected.lowFrequency);
        EXPECT_EQ(r[i].pulse.highFrequency, expected.highFrequency);
    }
    // Times are in engine seconds. No frame has run before the first impact, so it sits at exactly
    // 0; the 30 frames before the second come to 0.5 s, or 1/60 s each.
    EXPECT_DOUBLE_EQ(r[0].time, 0);
    EXPECT_NEAR(r[1].time, 0.5, 1e-6);
}

// Three intensities a player can tell apart: each heavier one is stronger on both motors' sum and
// lasts longer; none is silent or beyond full strength.
TEST_F(HapticsTest, HeavierImpactsAreStrongerAndLonger) {
    const HapticPulse p[] = {Haptics::pulseOf(HapticImpact::Light),
                             Haptics::pulseOf(HapticImpact::Medium),
                             Haptics::pulseOf(HapticImpact::Heavy)};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_GT(p[i].lowFrequency + p[i].highFrequency, 0);
        EXPECT_LE(p[i].lowFrequency, 1);
        EXPECT_LE(p[i].highFrequency, 1);
        EXPECT_GT(p[i].durationMs, 0u);
        // Light has no weaker neighbour, and p[i - 1] would read before the array.
        if (i == 0) continue;
        EXPECT_GT(p[i].lowFrequency + p[i].highFrequency,
                  p[i - 1].lowFrequency + p[i - 1].highFrequency);
        EXPECT_GT(p[i].durationMs, p[i - 1].durationMs);
    }
}

// A virtual game controller stands in for a real one and tells what its motors were asked for.
struct Motors {
    std::vector<std::pair<Uint16, Uint16>> calls;
    // Static because SDL calls it through a plain C function pointer; self is the userdata of the
    // description. Returning 0 tells SDL that the rumble succeeded.
    static int rumble(void* self, Uint16 low, Uint16 high) {
        static_cast<Motors*>(self)->calls.emplace_back(low, high);
        return 0;
    }
};

int attachVirtualController(Motors& motors) {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "test pad";
    // SDL keeps this address and passes it to each rumble call, so motors has to outlive the
    // attached device.
    desc.userdata = &motors;
    desc.Rumble = &Motors::rumble;
    return SDL_JoystickAttachVirtualEx(&desc);
}

TEST_F(HapticsTest, ControllerRumblesAtEachIntensityAndStopsAfterThePulse) {
    Haptics& haptics =
        engine->addService(std::make_unique<Haptics>(*engine, HapticsOutput::Controller));
    ASSERT_STREQ(haptics.backendName(), "controller");
    Motors motors;
    const int device = attachVirtualController(motors);
    ASSERT_GE(device, 0) << SDL_GetError();

    // Maps a strength of 0 to 1 onto SDL's 16-bit range, to the nearest step: 1 gives 65535, and
    // 0.5 gives 32767.5, which rounds to 32768.
    const auto motor = [](float v) { return static_cast<Uint16>(std::lround(v * 0xFFFF)); };
    for (HapticImpact i : {HapticImpact::Light, HapticImpact::Medium, HapticImpact::Heavy}) {
        SCOPED_TRACE(static_cast<int>(i));
        motors.calls.clear();
        haptics.impact(i);
        ASSERT_EQ(motors.calls.size(), 1u);
        const HapticPulse p = Haptics::pulseOf(i);
        EXPECT_EQ(motors.calls[0].first, motor(p.lowFrequency));
        EXPECT_EQ(motors.calls[0].second, motor(p.highFrequency));
    }
    // The pulse has a length: the motors are stopped once it has passed.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    // SDL ends an expired rumble inside SDL_JoystickUpdate, so without this polling the stop would
    // not arrive. The deadline turns a missing stop into a failure instead of a hang.
    while (motors.calls.size() < 2 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        SDL_JoystickUpdate();
    }
    // One call is left from the Heavy impact, since the list is cleared before each intensity; the
    // second is the stop.
    ASSERT_EQ(motors.calls.size(), 2u);
    EXPECT_EQ(motors.calls[1], std::make_pair(Uint16{0}, Uint16{0}));

    SDL_JoystickDetachVirtual(device);
}

TEST_F(HapticsTest, WithoutAControllerPulsesAreDroppedAndLoggedOnce) {
    Haptics& haptics =
        engine->addService(std::make_unique<Haptics>(*engine, HapticsOutput::Controller));
    ASSERT_STREQ(haptics.backendName(), "controller");
    LogCapture log;
    for (int i = 0; i < 5; ++i)
        haptics.impact(HapticImpact::Heavy);
    EXPECT_EQ(log.count("haptics: no game controller attached"), 1);
    // Nothing else may be logged either, so the four later drops are silent.
    EXPECT_EQ(log.entries().size(), 1u);

    // One plugged in later is found and used; once it goes, the next stretch is logged again.
    Motors motors;
    const int device = attachVirtualController(motors);
    ASSERT_GE(device, 0) << SDL_GetError();
    haptics.impact(HapticImpact::Light);
    EXPECT_EQ(motors.calls.size(), 1u);
    SDL_JoystickDetachVirtual(device);
    haptics.impact(HapticImpact::Light);
    haptics.impact(HapticImpact::Light);
    // The count covers the whole test: one line from the first stretch and one for the two impacts
    // after the detach. The successful pulse in between is what allows the second line.
    EXPECT_EQ(log.count("haptics: no game controller attached"), 2);
}

} // namespace
