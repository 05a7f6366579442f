/*
 * Counts consecutive polls that match the requested state; a mismatch or a bit outside 0 to 31
 * restarts the count, while an unanswered poll leaves it.
 */
#include "realmachine/EstopStepCounter.h"

void EstopStepCounter::BeginStep(bool expectPress)
{
    m_expectPress = expectPress;
    m_count = 0;
}

bool EstopStepCounter::Tick(uint32_t inputWord, int inputBit)
{
    m_silent = false;
    if (inputBit < 0 || inputBit > 31) {
        m_count = 0;
        return false;
    }
    const bool off = (inputWord & (1u << inputBit)) == 0;
    m_count = off == m_expectPress ? m_count + 1 : 0;
    return Passed();
}

bool EstopStepCounter::Unanswered()
{
    const bool fell = !m_silent;
    m_silent = true;
    return fell;
}
