#pragma once

#include <string>

// A drawing importer as the main window's import command sees it: built with
// the drawing's path, asked whether it takes the drawing, then run.
class Importer {
public:
    virtual ~Importer() = default;
    // 0 when the drawing is not for this importer; any higher score claims it.
    virtual int CheckFile() = 0;
    // Runs the importer's dialogs and writes the NC program; true on success.
    // parent is the toolkit window the dialogs belong to (may be null).
    virtual bool Import(void* parent) = 0;
    // The long reading an importer does before its dialogs, after it claimed
    // the file; any thread (the import runs it on a worker).
    virtual void ReadAhead() {}
    // The program to load after a successful import; the drawing before.
    virtual std::string GetOutputFileName() const = 0;
    // Why a drawing of this importer's kind was refused by CheckFile, or why
    // Import failed; empty when the file is of another kind, the operator
    // cancelled, or the importer has already shown its reason.
    virtual const std::string& LastError() const
    {
        static const std::string none;
        return none;
    }
};
