#pragma once

#include <functional>
#include <string>

// The one-line report of the work offsets a loaded program's preview used.
// Mask bits 0 to 6 stand for G53 to G59, bit 7 for the temporary offset and
// bit 15 for the offset in force, `currentOffset` (0 for G53, 1 for G54, ...).
namespace OffsetsUsedReport {

using Translate = std::function<std::string(const std::string&)>;

std::string Format(int mask, int currentOffset, const Translate& translate);
// Prints the line to the log and the operator's message list.
void PrintOffsetsUsed(int mask, int currentOffset, const Translate& translate);

} // namespace OffsetsUsedReport
