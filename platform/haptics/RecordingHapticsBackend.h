#pragma once

#include "platform/haptics/HapticsBackend.h"

#include <functional>
#include <vector>

namespace vx {

// Feels nothing and remembers every pulse with the clock time it was asked for.
class RecordingHapticsBackend : public HapticsBackend {
public:
    struct Record {
        HapticImpact impact;
        HapticPulse pulse;
        double time;
    };

    explicit RecordingHapticsBackend(std::function<double()> clock) : clock_(std::move(clock)) {}

    const char* name() const override { return "recording"; }
    void pulse(HapticImpact impact, const HapticPulse& pulse) override {
        records_.push_back({impact, pulse, clock_()});
    }
    const std::vector<Record>& records() const { return records_; }
    void clear() { records_.clear(); }

private:
    std::function<double()> clock_;
    std::vector<Record> records_;
};

} // namespace vx
