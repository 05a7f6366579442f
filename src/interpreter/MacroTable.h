#pragma once

#include <string>

// The macro files the operator can edit: one per M word, G code and program
// event, and twenty numbered user macros. Row r of the table is macro file
// Name(r) + ".txt" in the macro folder.
class MacroTable {
public:
    static constexpr int Rows = 56;
    static constexpr int FirstUserRow = 36;
    static constexpr int UserMacros = 20;

    // The base name: "M6", "PrgStart", "User01" ... "User20".
    static std::string Name(int row);
    // The English description the table carries for the row.
    static std::string BuiltInDescription(int row);
    // The macro file of the row in the folder.
    static std::string PathOf(const std::string& folder, int row);
    // The description behind "#LABEL" on a macro file's first line, blanks
    // and one pair of enclosing double quotes removed; empty without one.
    static std::string LabelOfLine(const std::string& firstLine);
    // The translated description of the row: its file's label, else the
    // built-in text.
    static std::string Description(const std::string& folder, int row);
    // User macros counted from 0 (User01.txt is 0).
    static std::string UserMacroTitle(const std::string& folder, int n);
    static bool UserMacroExists(const std::string& folder, int n);
    // Replaces the macro file with the edited text through a temporary
    // sibling, so a failed write leaves the old file; logged either way.
    static bool Save(const std::string& path, const std::string& text);
};
