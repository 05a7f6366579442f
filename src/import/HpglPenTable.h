#pragma once

#include "import/HpglPen.h"

#include <array>
#include <string>
#include <vector>

// The pen table's columns and the text of a pen's row; only pens the plot
// selected are listed. The per-pen settings are saved from these texts.
class HpglPenTable {
public:
    static constexpr int Columns = 9;
    static const std::array<const char*, Columns>& Headings();
    static std::array<std::string, Columns> Cells(const HpglPen& pen);
    // Indices into the pen list of the listed pens, in row order.
    static std::vector<int> ListedPens(const std::vector<HpglPen>& pens);
};
