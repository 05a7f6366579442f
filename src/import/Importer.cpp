#include "import/Importer.h"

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
