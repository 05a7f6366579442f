#pragma once

#include <wx/string.h>

#include <string>
#include <vector>

class wxWindow;

// Tells the operator (and the log) that files could not be written: they
// keep what they held before, and `consequence` says what became of the
// edits. One box for all the files of one save, and for the core's failed
// writes still waiting (TakeWriteFailures), titled as those reports are;
// it names the folders to give the rights to.
void ShowSaveFailure(wxWindow* parent, const std::vector<std::string>& paths, const wxString& consequence);

// The core's failed writes still waiting, told in one box. Where a notice box
// is open already, or the operator has been told that the file's folder
// cannot be written, they go to the message list instead: boxes never stack.
void ShowWaitingWriteFailures(wxWindow* parent);

// Held (GUI thread) while one of the operator's error boxes is open.
class NoticeBoxScope {
public:
    NoticeBoxScope();
    ~NoticeBoxScope();
    NoticeBoxScope(const NoticeBoxScope&) = delete;
    NoticeBoxScope& operator=(const NoticeBoxScope&) = delete;

    static bool IsOpen();
};

// Folders the operator has been told cannot be written, for this run.
void MarkFoldersReported(const std::vector<std::string>& folders);
