#pragma once

#include "parameters/ToolRecord.h"

#include <ctime>
#include <string>
#include <vector>

// The tool table as semicolon-separated text: a plain layout, one with the
// SmartWOP values and the EstlCam import scheme for milling machines; one
// layout each on plasma and waterjet machines. Numbers use '.' in every
// locale; a text holding ';' or '"' is quoted (quotes doubled) so it stays
// one field; other texts, also those a spreadsheet might take for a
// formula, are written as they are.
class ToolCsvWriter {
public:
    enum Layout { Plain = 0, SmartWop = 1, EstlCam = 2 };

    ToolCsvWriter(int machineKind, Layout layout);

    // The whole file. The title block (not in the EstlCam layout) names the
    // program and the time of the export.
    std::string Write(const std::vector<ToolRecord>& tools, const std::tm& now, const std::string& appName) const;

    // Writes the text to the file, replacing it (a symbolic link there too).
    // Returns an empty text on success, else the operator's message; a file
    // that could not be written completely leaves the old one.
    [[nodiscard]] static std::string WriteFile(const std::string& path, const std::string& text);

    // The header's column count of this layout.
    int ColumnCount() const;
    static std::string Field(const std::string& text);

private:
    std::string Header() const;
    void Row(std::string& out, const ToolRecord& t) const;

    int m_machineKind;
    Layout m_layout;
};
