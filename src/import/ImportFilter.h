#pragma once

#include "foundation/FileReplace.h"

#include <string>

// A program pre-filter of the program load: recognises a program it handles
// and writes a converted copy for the loader.
class ImportFilter {
public:
    explicit ImportFilter(std::string path) : m_path(std::move(path)) {}
    virtual ~ImportFilter() = default;

    // 0 when the program is not for this filter.
    virtual int Detect() = 0;
    // parent: toolkit window for the filter's dialogs, may be null.
    virtual bool Convert(void* parent) = 0;
    // The file the loader reads.
    virtual std::string GetOutputFileName() const { return m_path; }
    // Why the last conversion fell back to the original; empty when it did not.
    const std::string& Warning() const { return m_warning; }
    // Asked before the copy replaces a file of its name beside the program;
    // none or No: the copy goes to a private folder and the file stays.
    void SetReplaceQuestion(FileReplace::Question ask) { m_replaceQuestion = std::move(ask); }

protected:
    std::string m_path;
    std::string m_warning;
    FileReplace::Question m_replaceQuestion;
};
