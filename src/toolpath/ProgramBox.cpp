#include "toolpath/ProgramBox.h"

#include <algorithm>

void ProgramBox::Extend(const AxisVector& p)
{
    if (m_empty) {
        m_min = m_max = p;
        m_empty = false;
        return;
    }
    for (int i = 0; i < 9; ++i) {
        m_min[i] = std::min(m_min[i], p[i]);
        m_max[i] = std::max(m_max[i], p[i]);
    }
}
