#include "toolpath/LineStarts.h"

void LineStarts::Reset(const XyzVector& start)
{
    m_entries.assign(1, Entry{start, true});
}

void LineStarts::Record(int line, const XyzVector& p)
{
    if (line <= 0)
        return;
    if (line < Size()) {
        Entry& e = m_entries[static_cast<size_t>(line)];
        if (!e.set)
            e = Entry{p, true};
        return;
    }
    const Entry carry{m_entries.empty() ? XyzVector() : m_entries.back().p, false};
    m_entries.resize(static_cast<size_t>(line), carry);
    m_entries.push_back(Entry{p, true});
}

bool LineStarts::Get(int line, XyzVector& out) const
{
    if (line <= 0 || line >= Size())
        return false;
    out = m_entries[static_cast<size_t>(line)].p;
    return true;
}
