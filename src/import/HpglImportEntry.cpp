/*
 * Carries a plot from recognition to a written NC program. CheckFile reads the file into the
 * parser and sets m_matched, which Import and Convert both require. Import collects the settings
 * and a program path from the operator, then runs Convert under RunWrite; Convert can also be
 * called directly after CheckFile.
 */
#include "import/HpglImportEntry.h"

#include "import/HpglConfig.h"
#include "import/HpglImportUi.h"
#include "import/HpglWriter.h"

#include <algorithm>

int HpglImportEntry::CheckFile()
{
    m_matched = m_parser.ReadFile(m_fileName, m_progress) && m_parser.ContentRatio() > 2;
    return m_matched ? 100 : 0;
}

bool HpglImportEntry::Convert(const HpglSettings& settings, bool arcCentreAbsolute, std::string& error,
                              const Report& report)
{
    if (!m_matched) {
        error = "not a plot file";
        return false;
    }
    // Must precede the HpglWriter below, whose constructor takes its settings from the parser.
    m_parser.m_settings = settings;
    const std::string program = m_programPath.empty() ? ProgramName::For(m_fileName) : m_programPath;
    HpglWriter::Options options;
    options.arcCentreAbsolute = arcCentreAbsolute;
    options.zTravel = m_zTravel;
    // A negative size counts as 0; cast as it is, -1 would become 18446744073709551615.
    ProgramBudget budget(static_cast<std::uint64_t>(std::max<std::int64_t>(m_parser.FileSize(), 0)), report);
    if (!HpglWriter(m_parser, options).WriteNcFile(m_fileName, error, &budget, program))
        return false;
    // Changed only after success, so a failed write leaves the plot's name in place.
    m_fileName = program;
    return true;
}

bool HpglImportEntry::Import(void* parent)
{
    if (!m_matched || m_ui == nullptr)
        return false;
    // What the program will lack, before the operator chooses its settings.
    if (const std::string left = m_parser.UnsupportedText(); !left.empty())
        m_ui->ShowMessages(parent, left);
    HpglSettings settings = HpglConfig::Defaults();
    if (!m_ui->RunSettings(parent, m_parser, settings)) {
        // Cancelling withdraws the claim, so Convert refuses until CheckFile succeeds again.
        m_matched = false;
        return false;
    }
    m_programPath =
        ProgramPlace(ProgramName::For(m_fileName), [&] { return m_ui->ChooseProgramPath(parent, m_fileName); });
    if (m_programPath.empty()) {
        m_matched = false;
        return false;
    }
    const WriteOutcome outcome = RunWrite(
        [&](const Report& report) { return Convert(settings, m_arcCentreAbsolute, m_error, report); }, m_fileName);
    // Nothing to say after an abort.
    if (outcome == WriteOutcome::Aborted)
        m_error.clear();
    return outcome == WriteOutcome::Written;
}
