/*
 * Measures the time from one beginFrame to the next, and has endFrame sleep until a due time that
 * moves on by one period per frame.
 */
#include "platform/desktop/FramePacer.h"

#include <chrono>
#include <thread>

namespace vx {

FramePacer::FramePacer(Now now, Sleep sleep) : now_(std::move(now)), sleep_(std::move(sleep)) {
    if (!now_) {
        auto start = std::chrono::steady_clock::now();
        now_ = [start] {
            return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        };
    }
    if (!sleep_)
        sleep_ = [](double s) { std::this_thread::sleep_for(std::chrono::duration<double>(s)); };
}

double FramePacer::beginFrame() {
    double t = now_();
    double dt = last_ < 0 ? 0.0 : t - last_;
    last_ = t;
    return dt;
}

void FramePacer::endFrame(int targetFrameRate) {
    if (targetFrameRate <= 0) {
        due_ = -1;
        return;
    }
    double period = 1.0 / targetFrameRate;
    double t = now_();
    // At 50 frames a second, due_ 1.00 and t 1.01 give a next due time of 1.02 and a sleep of
    // 0.01. Past 1.02, or with no cadence yet, the due time is one period after this frame began,
    // or t if that is already over.
    if (due_ < 0 || t > due_ + period)
        due_ = last_ + period > t ? last_ + period : t;
    else
        due_ += period;
    if (due_ > t) sleep_(due_ - t);
}

} // namespace vx
