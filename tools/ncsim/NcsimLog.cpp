/*
 * Writes each line to the log file and, with echo on, to standard error; changing either setting
 * updates whether lines are kept.
 */
#include "NcsimLog.h"

#include <cstdio>

void NcsimLog::Write(std::string_view line)
{
    m_file.Write(line);
    if (!m_echo)
        return;
    // Keeps a line and its newline together when several threads echo.
    std::lock_guard<std::mutex> g(m_mutex);
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
}

bool NcsimLog::OpenFile(const std::string& path)
{
    const bool opened = m_file.Open(path);
    SetKeeps(m_echo || m_file.IsOpen());
    return opened;
}

void NcsimLog::SetEcho(bool on)
{
    m_echo = on;
    SetKeeps(m_echo || m_file.IsOpen());
}
