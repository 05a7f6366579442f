#pragma once

#include "foundation/LogFilter.h"
#include "foundation/LogSink.h"

// Fuzz runs log nothing: every raised error would otherwise print a line.
class QuietLog : public LogSink {
public:
    void Write(std::string_view) override {}
};

inline void SilenceLog()
{
    static QuietLog sink;
    LogFilter::SetMask(0);
    LogSink::Install(&sink);
}
