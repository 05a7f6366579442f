#include "import/Importer.h"

#include "import/ProgramBudget.h"
#include "postprocessor/PostProcessor.h"

#include <cstdint>
#include <filesystem>

Importer::WriteOutcome Importer::RunWrite(const std::function<bool(const Report&)>& write, std::string& fileName) const
{
    const std::string drawing = fileName;
    bool written = false;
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
            ProgramBudget budget = ProgramBudget::ForDrawing(fileName, report);
            if (processor.WriteNcFile(base, append, 0,
                                      [&budget](std::uint64_t bytes, std::uint64_t done, std::uint64_t total) {
                                          return budget.Check(bytes, done, total);
                                      })) {
                fileName = processor.ProgramPath(base);
                return true;
            }
            error = budget.TooLarge() ? budget.Reason() : processor.LastWriteError();
            return false;
        },
        fileName);
}
