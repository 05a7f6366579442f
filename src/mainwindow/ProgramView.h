#pragma once

#include <memory>
#include <string>

struct Preview;
class TextControl;

// What the program session shows: the program line list, the tool-path
// preview and trail, the title and status bar and the message list. The
// main window implements it with its widgets; tests record the calls.
// All calls on the GUI thread.
class ProgramView {
public:
    virtual ~ProgramView() = default;

    // The program text for the line list; null empties it. The text stays
    // alive until the next call.
    virtual void ShowText(const TextControl* text) = 0;
    // 0 idle, 1 running, 2 error.
    virtual void SetListMode(int mode) = 0;
    virtual void SelectLine(int line) = 0;
    virtual void MarkErrorLine(int line, int column, int length) = 0;
    virtual void ShowPreview(std::unique_ptr<Preview> preview) = 0;
    virtual void ResetTrail() = 0;
    // The loaded program's path for title and status bar; empty for none.
    virtual void ShowProgramName(const std::string& path) = 0;
    // Line progress and the estimated machining time in whole seconds.
    virtual void ShowProgress(int line, int lineCount, long long estimateSeconds) = 0;
    virtual void Print(const std::string& text) = 0;
    // A message that ended a run or command; the latest stays in sight.
    virtual void ShowError(const std::string& text) { Print(text); }
    // The message of a run that has since gone on leaves the sight.
    virtual void ClearError() {}
    virtual void ClearMessages() = 0;
    // The start toggle shows released.
    virtual void ReleaseStart() = 0;
    // The progress of a long job on the program (a dialog with "Abort");
    // false once the operator asked to abort. Shown only for large programs.
    virtual bool ShowJobProgress(const std::string& title, int position, int total)
    {
        (void)title, (void)position, (void)total;
        return true;
    }
    // Abort was pressed on the progress shown (read without updating it).
    virtual bool JobProgressAborted() const { return false; }
    // The job has ended; its progress display goes.
    virtual void HideJobProgress() {}
};
