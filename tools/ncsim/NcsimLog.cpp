#include "NcsimLog.h"

#include <cstdio>

void NcsimLog::Write(std::string_view line)
{
    m_file.Write(line);
    if (!m_echo)
        return;
    std::lock_guard<std::mutex> g(m_mutex);
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
}
