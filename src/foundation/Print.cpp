#include "foundation/Print.h"

#include "foundation/LogSink.h"
#include "foundation/MessageListStore.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

void Print(const std::string& text)
{
    LogSink::Emit(text);
    AddToMessageListStore(text);
}

void PrintF(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n >= 0) {
        std::vector<char> buf(static_cast<size_t>(n) + 1);
        std::vsnprintf(buf.data(), buf.size(), format, args);
        Print(std::string(buf.data(), static_cast<size_t>(n)));
    }
    va_end(args);
}
