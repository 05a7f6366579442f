/*
 * Takes one Gerber file from recognition to a written dispenser program. CheckFile has to claim
 * the file before Import does anything; Import then reads the pads, reports, asks for settings and
 * a place, and has Convert build and write the program. The read is done once and its result kept
 * in m_read, so ReadAhead, Import and Convert share the same pads. After a successful write
 * m_fileName names the program instead of the drawing.
 */
#include "import/GerberImportEntry.h"

#include "import/DispenserWriter.h"
#include "import/GerberBlockReader.h"
#include "import/GerberImportUi.h"
#include "interpreter/TextCatalog.h"

#include <fstream>
#include <sstream>

int GerberImportEntry::CheckFile()
{
    m_matched = false;
    std::ifstream file(m_fileName, std::ios::binary);
    if (!file)
        return 0;
    // The format and unit come first in a Gerber file; a head is enough and
    // keeps large files of other kinds from being read whole.
    std::string head(64 * 1024, '\0');
    file.read(head.data(), static_cast<std::streamsize>(head.size()));
    // Cut to what was read; otherwise the zero bytes filling a short file's buffer would fail the
    // test below.
    head.resize(static_cast<std::size_t>(file.gcount()));
    if (head.find('\0') != std::string::npos)
        return 0;
    std::istringstream in(head);
    GerberBlockReader reader(in);
    std::vector<std::string> words;
    for (int blocks = 0; blocks < 500 && reader.ReadBlock(words); ++blocks) {
        if (!reader.WasParameterBlock())
            continue;
        for (const std::string& w : words)
            if (w.rfind("FS", 0) == 0 || w.rfind("MO", 0) == 0) {
                m_matched = true;
                return 100;
            }
    }
    return 0;
}

bool GerberImportEntry::Read()
{
    // A failed read is remembered too, so a later call neither parses again nor tallies its
    // messages twice.
    if (m_read < 0)
        m_read = m_parser.Parse(m_fileName, m_progress) ? 1 : 0;
    return m_read == 1;
}

std::string GerberImportEntry::NothingToDispense() const
{
    if (!m_parser.Pads().empty())
        return {};
    std::string text = TextCatalog::Translate("Nothing to dispense in this drawing: no pad was read.");
    if (!m_messages.Empty())
        text += "\n" + TextCatalog::Translate("Left out:") + "\n" + m_messages.Summary();
    return text;
}

bool GerberImportEntry::Convert(const DispenserSettings& settings, const Report& report)
{
    m_error.clear();
    if (!Read()) {
        m_error = m_messages.Summary();
        return false;
    }
    m_error = NothingToDispense();
    if (!m_error.empty())
        return false;
    const std::string invalid = settings.InvalidField();
    if (!invalid.empty()) {
        m_error = TextCatalog::Fill(TextCatalog::Translate("Invalid value: %s"), {TextCatalog::Translate(invalid)});
        return false;
    }
    const std::string output = m_programPath.empty() ? ProgramName::For(m_fileName) : m_programPath;
    ProgramBudget budget = ProgramBudget::ForDrawing(m_fileName, report);
    DispenserWriter writer(settings, m_parser.Apertures());
    std::string text;
    if (!writer.Program(m_parser.Pads(), budget, text)) {
        m_error = budget.Reason();
        return false;
    }
    if (!DispenserWriter::WriteFile(output, text, m_error))
        return false;
    // Set last, so a failed write leaves the drawing's name for another try.
    m_fileName = output;
    return true;
}

bool GerberImportEntry::Import(void* parent)
{
    if (!m_matched || m_ui == nullptr)
        return false;
    const bool read = Read();
    const std::string nothing = read ? NothingToDispense() : std::string();
    // The text already carries the tally, so the messages shown below are not reached and nothing
    // appears twice.
    if (!nothing.empty()) {
        m_error = nothing;
        m_ui->ShowMessages(parent, nothing);
        m_matched = false;
        return false;
    }
    // Shown before the result is looked at, because a failed read explains itself here.
    if (!m_messages.Empty())
        m_ui->ShowMessages(parent, m_messages.Summary());
    if (!read)
        return false;
    DispenserSettings settings;
    if (!m_ui->RunSettings(parent, settings)) {
        // Giving up the claim makes a further Import return false until CheckFile matches again.
        m_matched = false;
        return false;
    }
    m_programPath =
        ProgramPlace(ProgramName::For(m_fileName), [&] { return m_ui->ChooseProgramPath(parent, m_fileName); });
    if (m_programPath.empty()) {
        m_matched = false;
        return false;
    }
    const WriteOutcome outcome = RunWrite([&](const Report& report) { return Convert(settings, report); }, m_fileName);
    // Only a failure gets a message; any outcome besides Written returns false.
    if (outcome != WriteOutcome::Failed)
        return outcome == WriteOutcome::Written;
    m_ui->ShowMessages(parent, TextCatalog::Fill(TextCatalog::Translate("The program %s could not be written: %s"),
                                                 {m_programPath, m_error}));
    return false;
}
