/*
 * Maps a file's size to a distance through a table of steps, larger files getting a coarser value.
 */
#include "toolpath/DetailLevel.h"

#include <sys/stat.h>

double DetailLevel::ForFileSize(uint64_t bytes)
{
    struct Step {
        uint64_t upTo;
        double dist;
    };
    static constexpr Step Steps[] = {{2999999, 0.01}, {29999999, 0.1}, {49999999, 0.2},
                                     {79999999, 0.4}, {99999999, 0.8}, {199999999, 1.0}};
    // The first match wins, so the table must stay ascending: 2999999 bytes give 0.01, one more
    // gives 0.1.
    for (const Step& s : Steps)
        if (bytes <= s.upTo)
            return s.dist;
    return 2.0;
}

double DetailLevel::ForFile(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return 0.03;
    return ForFileSize(static_cast<uint64_t>(st.st_size));
}
