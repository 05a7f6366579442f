/*
 * Limits how large a written program may grow and passes its progress on as a percentage. The
 * limit is fixed at construction from the drawing's size. The writer calls Check after each piece
 * of work and ends at the first false; Reason then tells which of the two causes it was.
 */
#include "import/ProgramBudget.h"

#include "interpreter/TextCatalog.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace {

constexpr std::uint64_t Floor = 1000 * 1000;
constexpr std::uint64_t Ceiling = 1000 * 1000 * 1000;

} // namespace

ProgramBudget::ProgramBudget(std::uint64_t drawingBytes, Report report)
    : m_drawingBytes(drawingBytes), m_limit(LimitFor(drawingBytes)), m_report(std::move(report))
{}

ProgramBudget ProgramBudget::ForDrawing(const std::string& path, Report report)
{
    std::error_code noSize;
    const std::uintmax_t size = std::filesystem::file_size(path, noSize);
    // A size that cannot be read counts as 0, which LimitFor raises to the floor.
    return ProgramBudget(noSize ? 0 : static_cast<std::uint64_t>(size), std::move(report));
}

std::uint64_t ProgramBudget::LimitFor(std::uint64_t drawingBytes)
{
    // Comparing before multiplying keeps the product from overflowing. 5000 bytes give 500000,
    // raised to the floor of 1000000; above 10000000 bytes the ceiling holds.
    const std::uint64_t hundredfold = drawingBytes > Ceiling / 100 ? Ceiling : drawingBytes * 100;
    return std::clamp(hundredfold, Floor, Ceiling);
}

bool ProgramBudget::Check(std::uint64_t written, std::uint64_t done, std::uint64_t total)
{
    // Both results are final: once one is set, later calls fail without calling the report again.
    if (m_tooLarge || m_stopped)
        return false;
    if (written > m_limit) {
        m_tooLarge = true;
        return false;
    }
    // The report comes when the percentage changes, not with every piece.
    const int percent = total > 0 ? static_cast<int>(std::min<std::uint64_t>(done, total) * 100 / total) : 0;
    // m_percent starts at -1, so the first call reports even 0 percent.
    if (m_report && percent != m_percent) {
        m_percent = percent;
        m_stopped = !m_report(percent);
    }
    return !m_stopped;
}

std::string ProgramBudget::Reason() const
{
    if (m_tooLarge)
        return TextCatalog::Fill(TextCatalog::Translate("The program would be larger than %s, the most a drawing of %s "
                                                        "may give (100 times its size, at least %s, at most %s)."),
                                 {SizeText(m_limit), SizeText(m_drawingBytes), SizeText(Floor), SizeText(Ceiling)});
    if (m_stopped)
        return TextCatalog::Translate("The writing of the program was aborted; nothing was written.");
    return {};
}

std::string ProgramBudget::SizeText(std::uint64_t bytes)
{
    if (bytes < 1000)
        return std::to_string(bytes) + " bytes";
    const char* const units[] = {"kB", "MB", "GB", "TB"};
    double value = static_cast<double>(bytes) / 1000;
    int unit = 0;
    // From 999.95 on, one decimal would print as 1000.0, so 999960 bytes become 1.0 MB rather than
    // 1000.0 kB.
    while (value >= 999.95 && unit < 3) {
        value /= 1000;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.1f %s", value, units[unit]);
    return text;
}
