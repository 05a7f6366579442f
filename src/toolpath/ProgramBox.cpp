#include "toolpath/ProgramBox.h"

#include <algorithm>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

void ProgramBox::Extend(const AxisVector& p)
{
    if (m_empty) {
        m_min = m_max = p;
        m_empty = false;
        return;
    }
    int i = 0;
#ifdef __SSE2__
    // Two axes at a time, called for every drawn segment. min(p, m) keeps m
    // unless p < m and max(p, m) unless p > m: what std::min(m, p) and
    // std::max(m, p) give, signed zeros and NaN included.
    for (; i + 1 < AxisVector::Size; i += 2) {
        const __m128d v = _mm_loadu_pd(&p.v[i]);
        _mm_storeu_pd(&m_min.v[i], _mm_min_pd(v, _mm_loadu_pd(&m_min.v[i])));
        _mm_storeu_pd(&m_max.v[i], _mm_max_pd(v, _mm_loadu_pd(&m_max.v[i])));
    }
#endif
    for (; i < AxisVector::Size; ++i) {
        m_min[i] = std::min(m_min[i], p[i]);
        m_max[i] = std::max(m_max[i], p[i]);
    }
}
