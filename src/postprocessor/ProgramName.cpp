/*
 * Names a program by suffix, keeping the source's own extension.
 */
#include "postprocessor/ProgramName.h"

std::string ProgramName::For(const std::string& source)
{
    return source + ".nc";
}
