/*
 * Steps a 32-bit state, wrapping on overflow, and returns its bits 16 to 30.
 */
#include "driver/CRuntimeRandom.h"

int CRuntimeRandom::Next()
{
    m_state = m_state * 214013u + 2531011u;
    return static_cast<int>((m_state >> 16) & 0x7FFFu);
}
