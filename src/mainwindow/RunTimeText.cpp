/*
 * Formats whole seconds without wrapping the hours: 90061 gives "25:01:01".
 */
#include "mainwindow/RunTimeText.h"

#include "foundation/FormatString.h"

std::string RunTimeText(long long seconds)
{
    if (seconds < 0)
        seconds = 0;
    return FormatString("%02lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
}
