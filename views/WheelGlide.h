#pragma once

#include <cstdint>

// The eased scroll of one or more wheel notches: each notch adds to a distance that is then
// travelled in steps whose offsets shrink quadratically to zero. Plain arithmetic, so the control
// that owns it only moves its scroll position by each offset.
class WheelGlide {
public:
    static constexpr int32_t kMaxDelta = 100;

    // One notch up (positive distance) or down. A glide under way restarts from its current offset.
    void Notch(bool up);
    // Advances one step; false (and the glide at rest) once no step is left, else the offset of the
    // step in offset.
    bool Step(int32_t& offset);
    void Stop();
    bool IsRunning() const { return stepsLeft > 0; }

    int32_t Delta() const { return delta; }
    int32_t TotalSteps() const { return totalSteps; }
    int32_t StepsLeft() const { return stepsLeft; }

private:
    int32_t CurrentOffset() const;

    int32_t delta = 0;
    int32_t totalSteps = 0;
    int32_t stepsLeft = 0;
};
