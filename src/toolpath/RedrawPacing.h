#pragma once

#include <cstdint>

class Clock;

// Decides whether an idle call draws: after a frame of d ms the view waits
// 2 d ms, or 4 d ms when frames take over half a second, so drawing never
// takes most of the GUI thread. Also yields the animation step.
class RedrawPacing {
public:
    explicit RedrawPacing(const Clock& clock);

    // True when a frame is due; then the frame start is noted.
    bool FrameDue(int64_t lastFrameMs);
    // Animation step since the last call, in tenths of a second, kept in [0.01, 1].
    float AnimationStep();
    int64_t NowMs() const;

private:
    const Clock& m_clock;
    int64_t m_lastRenderStart;
    int64_t m_lastAnimation;
};
