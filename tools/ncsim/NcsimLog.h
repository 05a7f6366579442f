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
    NcsimLog() : LogSink(false) {}
    bool OpenFile(const std::string& path);
    void SetEcho(bool on);
    void Write(std::string_view line) override;

private:
    LogFile m_file;
    std::mutex m_mutex;
    bool m_echo = false;
};
