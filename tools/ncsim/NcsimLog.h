#pragma once

#include "foundation/LogFile.h"
#include "foundation/LogSink.h"

#include <mutex>
#include <string>
#include <string_view>

// Where ncsim's log goes: into the log file when one is open and, when echo
// is on, onto standard error. With neither the log is dropped, so a run shows
// only its own messages.
class NcsimLog final : public LogSink {
public:
    bool OpenFile(const std::string& path) { return m_file.Open(path); }
    void SetEcho(bool on) { m_echo = on; }
    void Write(std::string_view line) override;
    bool Keeps() const override { return m_echo || m_file.IsOpen(); }

private:
    LogFile m_file;
    std::mutex m_mutex;
    bool m_echo = false;
};
