#pragma once

#include "foundation/FileReplace.h"
#include "postprocessor/ProgramName.h"

#include <functional>
#include <string>

class PostProcessor;

// A drawing importer as the main window's import command sees it: built with
// the drawing's path, asked whether it takes the drawing, then run.
class Importer {
public:
    // Told how far a long step is (percent); false: stop as soon as it can.
    using Report = std::function<bool(int percent)>;
    using Work = std::function<void(const Report&)>;
    // Runs a long step where the operator sees how far it got and can abort
    // it (the GUI: a worker behind a progress window); false when aborted.
    using Runner = std::function<bool(const Work&)>;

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
    // Where the program writing runs; none: right here, without a report.
    void SetWriteRunner(Runner runner) { m_writeRunner = std::move(runner); }
    // Asked before the program replaces a file that is there; none: such a
    // file is never replaced.
    void SetReplaceQuestion(FileReplace::Question ask) { m_replaceQuestion = std::move(ask); }

protected:
    enum class WriteOutcome { Written, Failed, Aborted };
    // Runs write (true when it wrote the program, then named by fileName)
    // through the write runner. When the operator aborted, a program the
    // writing finished just then is taken away again and fileName names the
    // drawing as before.
    WriteOutcome RunWrite(const std::function<bool(const Report&)>& write, std::string& fileName) const;
    // Writes processor's program to its ProgramPath(base) (append: behind
    // what is there) through RunWrite, stopped once it grows far beyond the drawing
    // fileName names; fileName then names the program. error: why it failed.
    WriteOutcome WriteProgram(PostProcessor& processor, const std::string& base, bool append, std::string& fileName,
                              std::string& error) const;
    // Where the program goes: program itself when a new file can be made
    // there and it lies in neither the macro nor the parameter folder, else
    // the place choose asks the operator for (empty: cancelled or refused).
    // A file already at program is replaced only when the operator agrees
    // (MayReplace); the chooser asks of itself.
    std::string ProgramPlace(const std::string& program, const std::function<std::string()>& choose) const;
    // True when program may be written: nothing is there, or the operator agreed.
    bool MayReplace(const std::string& program) const;

private:
    Runner m_writeRunner;
    FileReplace::Question m_replaceQuestion;
};
