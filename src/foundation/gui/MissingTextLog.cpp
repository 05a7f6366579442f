#include "foundation/gui/MissingTextLog.h"

#include <fstream>

namespace {

constexpr const char* kMask = "i18n";

} // namespace

MissingTextLog::MissingTextLog() : m_level(wxLog::GetComponentLevel("wx"))
{
    wxLog::AddTraceMask(kMask);
    // The catalogue's reports are trace records of the toolkit's own component.
    wxLog::SetComponentLevel("wx", wxLOG_Max);
    m_next = wxLog::SetActiveTarget(this);
}

MissingTextLog::~MissingTextLog()
{
    wxLog::FlushActive();
    if (wxLog::GetActiveTarget() == this)
        wxLog::SetActiveTarget(m_next);
    wxLog::SetComponentLevel("wx", m_level);
    wxLog::RemoveTraceMask(kMask);
}

std::set<std::string> MissingTextLog::Missing() const
{
    std::lock_guard<std::mutex> g(m_lock);
    return m_missing;
}

void MissingTextLog::Clear()
{
    std::lock_guard<std::mutex> g(m_lock);
    m_missing.clear();
}

bool MissingTextLog::Write(const std::string& path) const
{
    std::ofstream out(path, std::ios::trunc);
    for (const std::string& text : Missing())
        out << text << '\n';
    return static_cast<bool>(out.flush());
}

std::string MissingTextLog::MissedText(const std::string& line)
{
    // string "<text>" not found in locale '<language>'.  A plural's lookup
    // has its count in brackets after the text; the text may hold quotes.
    static const std::string head = "string \"", tail = " not found in ";
    const std::size_t from = line.find(head), to = line.rfind(tail);
    if (from == std::string::npos || to == std::string::npos || to < from + head.size() + 1)
        return std::string();
    std::size_t end = to;
    if (line[end - 1] == ']') {
        const std::size_t open = line.rfind('[', end);
        if (open == std::string::npos || open <= from + head.size())
            return std::string();
        end = open;
    }
    if (line[end - 1] != '"')
        return std::string();
    return line.substr(from + head.size(), end - 1 - from - head.size());
}

void MissingTextLog::DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info)
{
    wxString mask;
    if (level == wxLOG_Trace && info.GetStrValue(wxLOG_KEY_TRACE_MASK, &mask) && mask == kMask) {
        const std::string text = MissedText(msg.utf8_string());
        if (!text.empty()) {
            std::lock_guard<std::mutex> g(m_lock);
            m_missing.insert(text);
        }
        return;
    }
    // The toolkit's records that only the raised level let through stay out.
    const bool toolkit = info.component && std::string(info.component).rfind("wx", 0) == 0;
    if (m_next && !(toolkit && level > m_level))
        m_next->LogRecord(level, msg, info);
}
