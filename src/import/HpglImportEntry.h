#pragma once

#include "import/HPGL_Parser.h"

#include <string>

// The plot importer as the drawing import sees it: claims a file when it
// reads as HPGL, then writes the program beside it once the operator's
// settings are in. The settings dialog plugs in between CheckFile and Convert.
class HpglImportEntry {
public:
    explicit HpglImportEntry(std::string path) : m_fileName(std::move(path)) {}

    // 100 when more than 2 elements come per 100 bytes, else 0.
    int CheckFile();
    // Writes the program with these settings (pens as the dialog left them);
    // false without a successful CheckFile or when writing fails.
    bool Convert(const HpglSettings& settings, bool arcCentreAbsolute, std::string& error);
    // Abandons the import, as a cancelled dialog does.
    void Cancel() { m_matched = false; }
    // The written program after Convert, the plot before.
    const std::string& GetOutputFileName() const { return m_fileName; }
    HPGL_Parser& Parser() { return m_parser; }

private:
    HPGL_Parser m_parser;
    std::string m_fileName;
    bool m_matched = false;
};
