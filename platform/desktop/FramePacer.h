#pragma once

#include <functional>

namespace vx {

// The desktop's real clock: measures each frame and holds the loop to a target frame rate by
// sleeping. Frames are due on a fixed cadence, so a short oversleep is made up by the next
// wait; a loop that falls more than a frame behind starts a new cadence instead of racing.
class FramePacer {
public:
    using Now = std::function<double()>;
    using Sleep = std::function<void(double seconds)>;

    // The steady clock and a real sleep unless given (tests give their own).
    explicit FramePacer(Now now = {}, Sleep sleep = {});

    // Seconds since the previous frame began (0 for the first); this frame begins now.
    double beginFrame();
    // Waits for the next frame's due time at the rate; a rate of 0 or less never waits.
    void endFrame(int targetFrameRate);

private:
    Now now_;
    Sleep sleep_;
    double last_ = -1;
    double due_ = -1;
};

} // namespace vx
