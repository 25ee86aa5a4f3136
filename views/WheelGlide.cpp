/*
 * Keeps a signed distance and a step countdown: Notch sets both, and the owner then calls Step
 * until it returns false.
 */
#include "views/WheelGlide.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

int32_t WheelGlide::CurrentOffset() const {
    if (totalSteps <= 0) return 0;
    const double share = static_cast<double>(stepsLeft) / totalSteps;
    return static_cast<int32_t>(share * share * delta);
}

void WheelGlide::Notch(bool up) {
    if (IsRunning()) delta = CurrentOffset();
    // Turning against the running direction brakes harder than pushing on.
    if (up) {
        delta += delta < 0 ? 12 : 8;
    } else {
        delta -= delta <= 0 ? 8 : 12;
    }
    delta = std::clamp(delta, -kMaxDelta, kMaxDelta);
    // Steps grow with the root of the distance: a first notch of 8 gives 2 * 5 = 10 steps, the
    // limit of 100 gives 50.
    totalSteps = static_cast<int32_t>(std::sqrt(static_cast<double>(std::abs(delta)))) * 5;
    stepsLeft = totalSteps;
}

bool WheelGlide::Step(int32_t& offset) {
    if (stepsLeft <= 0) {
        Stop();
        return false;
    }
    --stepsLeft;
    offset = CurrentOffset();
    return true;
}

void WheelGlide::Stop() {
    delta = 0;
    totalSteps = 0;
    stepsLeft = 0;
}
