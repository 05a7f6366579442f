/*
 * Builds the list of used offsets from the mask bits, in ascending order with the temporary offset
 * last, and hands the finished line to Print.
 */
#include "coordinates/OffsetsUsedReport.h"

#include "foundation/Print.h"
#include "foundation/TextMark.h"

namespace OffsetsUsedReport {
namespace {

constexpr int TempOffsetBit = 0x80;
constexpr int CurrentOffsetBit = 0x8000;
constexpr int NumOffsets = 7; // G53 to G59

// The text first, as the extraction reads it.
std::string Tr(const char* text, const Translate& translate)
{
    // An empty function leaves the text untranslated.
    return translate ? translate(text) : text;
}

} // namespace

std::string Format(int mask, int currentOffset, const Translate& translate)
{
    // Mask 0x8082 with currentOffset 2 gains bit 2 and lists G54, G55 and the temporary offset. An
    // index outside 0 to 6 adds nothing, which also keeps the shift in range.
    if ((mask & CurrentOffsetBit) != 0 && currentOffset >= 0 && currentOffset < NumOffsets)
        mask |= 1 << currentOffset;
    std::string items;
    for (int i = 0; i < NumOffsets; ++i)
        if ((mask & (1 << i)) != 0)
            items += (items.empty() ? "G" : ", G") + std::to_string(53 + i);
    if ((mask & TempOffsetBit) != 0)
        items += (items.empty() ? "" : ", ") + Tr("temp. Offset", translate);
    if (items.empty())
        items = Tr("none", translate);
    return FillText(Tr("Offsets used: %s", translate), {items});
}

void PrintOffsetsUsed(int mask, int currentOffset, const Translate& translate)
{
    Print(Format(mask, currentOffset, translate));
}

} // namespace OffsetsUsedReport
