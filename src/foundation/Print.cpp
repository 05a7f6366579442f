/*
 * Sends a message to the log first and then to the message list; PrintF formats into a string for
 * Print and prints nothing when FormatStringV returns false.
 */
#include "foundation/Print.h"

#include "foundation/FormatString.h"
#include "foundation/LogSink.h"
#include "foundation/MessageListStore.h"

#include <cstdarg>

void Print(const std::string& text)
{
    LogSink::Emit(text);
    AddToMessageListStore(text);
}

void PrintF(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text;
    if (FormatStringV(text, format, args))
        Print(text);
    va_end(args);
}
