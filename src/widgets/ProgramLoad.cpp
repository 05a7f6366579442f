/*
 * Loads a program in two stages: stat tells a missing file from an unreadable one, then
 * TextControl indexes the lines. The line count decides whether the result carries text from
 * ProgramText::Read or the index itself.
 */
#include "widgets/ProgramLoad.h"

#include "interpreter/TextControl.h"
#include "widgets/ConvertingFileSource.h"

#include <cerrno>
#include <sys/stat.h>

ProgramLoad::Result ProgramLoad::Run(const std::string& path, int editLimit, CallBackHook* hook)
{
    Result result;
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        result.status = errno == ENOENT ? ProgramText::Status::Missing : ProgramText::Status::Unreadable;
        return result;
    }
    auto rows = std::make_shared<TextControl>();
    rows->SetProgressHook(hook);
    ConvertingFileSource source;
    const int first = rows->LoadFile(path, source);
    // The index can outlive this call inside the result, so it must not keep a pointer to the
    // caller's hook.
    rows->SetProgressHook(nullptr);
    if (first == 0) {
        result.status = ProgramText::Status::Unreadable;
        return result;
    }
    int from = 0, to = 0;
    rows->GetFileRange(first, from, to);
    // Both ends of the range count: rows 1 to 5 are 5 lines.
    result.lineCount = to - from + 1;
    if (result.lineCount <= editLimit) {
        // Short enough for the editor: read again whole, keeping the exact
        // line ends the index has dropped.
        ProgramText::File file = ProgramText::Read(path);
        result.status = file.status;
        result.text = std::move(file.text);
        return result;
    }
    result.status = ProgramText::Status::Loaded;
    result.rows = std::move(rows);
    result.firstLine = first;
    return result;
}
