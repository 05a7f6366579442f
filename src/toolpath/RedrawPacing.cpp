/*
 * Paces drawing and animation by two separate time marks in whole milliseconds, both started at
 * construction.
 */
#include "toolpath/RedrawPacing.h"

#include <algorithm>

#include "foundation/Clock.h"

RedrawPacing::RedrawPacing(const Clock& clock) : m_clock(clock)
{
    m_lastRenderStart = m_lastAnimation = NowMs();
}

int64_t RedrawPacing::NowMs() const
{
    return m_clock.NowNanos() / 1000000;
}

bool RedrawPacing::FrameDue(int64_t lastFrameMs)
{
    const int64_t now = NowMs();
    const int64_t elapsed = now - m_lastRenderStart;
    // Counted from the last granted frame's start: 500 ms gives 1000, 501 gives 2004.
    const int64_t wait = lastFrameMs <= 500 ? 2 * lastFrameMs : 4 * lastFrameMs;
    if (elapsed < wait)
        return false;
    m_lastRenderStart = now;
    return true;
}

float RedrawPacing::AnimationStep()
{
    const int64_t now = NowMs();
    const float s = static_cast<float>(now - m_lastAnimation) / 100.0f;
    m_lastAnimation = now;
    // Two calls within one millisecond still give 0.01; a 3 s pause gives 1, not 30.
    return std::clamp(s, 0.01f, 1.0f);
}
