/*
 * Gives importers the shared steps for placing and writing an NC program. ProgramPlace settles the
 * path, asking the operator where needed, and WriteProgram has the post processor write under a
 * size budget. The writing goes through RunWrite, which uses the write runner if one is set and
 * turns the result into an outcome. fileName names the drawing until a write succeeds and the
 * program afterwards.
 */
#include "import/Importer.h"

#include "foundation/GuardedFolders.h"
#include "foundation/LogMessage.h"
#include "import/ProgramBudget.h"
#include "postprocessor/NcFileOutput.h"
#include "postprocessor/PostProcessor.h"

#include <cstdint>
#include <filesystem>

Importer::WriteOutcome Importer::RunWrite(const std::function<bool(const Report&)>& write, std::string& fileName) const
{
    // Kept because a successful write changes fileName, and an abort noticed after that needs the
    // drawing's name back.
    const std::string drawing = fileName;
    bool written = false;
    // Refers to locals of this call, so a runner must not return before the work has ended.
    const Work work = [&](const Report& report) { written = write(report); };
    if (!m_writeRunner)
        work([](int) { return true; });
    else if (!m_writeRunner(work)) {
        if (written) {
            std::error_code ignored;
            std::filesystem::remove(fileName, ignored);
            fileName = drawing;
        }
        return WriteOutcome::Aborted;
    }
    return written ? WriteOutcome::Written : WriteOutcome::Failed;
}

Importer::WriteOutcome Importer::WriteProgram(PostProcessor& processor, const std::string& base, bool append,
                                              std::string& fileName, std::string& error) const
{
    return RunWrite(
        [&](const Report& report) {
            // Must be made while fileName still names the drawing, as the budget is measured from
            // it.
            ProgramBudget budget = ProgramBudget::ForDrawing(fileName, report);
            if (processor.WriteNcFile(base, append, 0,
                                      [&budget](std::uint64_t bytes, std::uint64_t done, std::uint64_t total) {
                                          return budget.Check(bytes, done, total);
                                      })) {
                fileName = processor.ProgramPath(base);
                return true;
            }
            // The budget's own reason goes first, since the processor would otherwise be asked
            // about a stop that the budget caused.
            error = budget.TooLarge() ? budget.Reason() : processor.LastWriteError();
            return false;
        },
        fileName);
}

bool Importer::MayReplace(const std::string& program) const
{
    return FileReplace::MayWrite(program, m_replaceQuestion);
}

std::string Importer::ProgramPlace(const std::string& program, const std::function<std::string()>& choose) const
{
    std::string why;
    // Comes before the write test, so a guarded folder is refused even if it would take the file.
    // An operator who declines to replace an existing program gets an empty path, not the chooser.
    if (GuardedFolderOf(program) != GuardedFolder::None)
        why = "no program is written into " + GuardedPlaceOf(program);
    else if (NcFileStream::CanCreate(program, why))
        return MayReplace(program) ? program : std::string();
    // A drawing in a folder that takes no new file (a read-only share, a
    // disc, the macro or parameter folder): the operator says where the
    // program goes instead.
    LogMessage(LogImportFilter | LogVerbose, "Import: %s: %s", program.c_str(), why.c_str());
    const std::string chosen = choose();
    // The chosen place is held to the same folder rule; an empty choice skips the test and is
    // returned as a cancel.
    if (!chosen.empty() && GuardedFolderOf(chosen) != GuardedFolder::None) {
        LogMessage(LogImportFilter | LogWarning, "Import: %s refused: it lies in %s", chosen.c_str(),
                   GuardedPlaceOf(chosen).c_str());
        return {};
    }
    return chosen;
}
