/*
 * Builds the error box for files that could not be written, and decides for each waiting core
 * failure between that box and the message list. Both ways in collect the waiting failures through
 * TakeWriteFailures, and ShowOneBox holds a NoticeBoxScope while its box is up. The count of open
 * boxes and the set of reported folders are static, so they last for the whole run.
 */
#include "widgets/gui/SaveFailure.h"

#include "foundation/LogMessage.h"
#include "foundation/Print.h"
#include "parameters/ParameterMessageBox.h"

#include <wx/intl.h>
#include <wx/msgdlg.h>

#include <algorithm>
#include <filesystem>
#include <set>

namespace {

// A count rather than a flag: when scopes nest, the end of the inner one takes 2 to 1 and IsOpen()
// stays true.
int& OpenBoxes()
{
    static int open = 0;
    return open;
}

std::set<std::string>& ReportedFolders()
{
    static std::set<std::string> folders;
    return folders;
}

// "/a/b/x.ini" gives "/a/b"; a bare "x.ini" gives an empty string.
std::string FolderOf(const std::string& path)
{
    return std::filesystem::path(path).parent_path().string();
}

// The files, what became of the edits, and where the rights are missing.
void ShowOneBox(wxWindow* parent, const std::vector<std::string>& paths, const wxString& consequences)
{
    wxString files;
    std::vector<std::string> folders;
    for (const std::string& path : paths) {
        files << "\n" << wxString::FromUTF8(path);
        const std::string folder = FolderOf(path);
        // Names each folder once, in the order first met: /a/x, /a/y and /b/z give /a and /b.
        if (std::find(folders.begin(), folders.end(), folder) == folders.end())
            folders.push_back(folder);
    }
    wxString where;
    for (const std::string& folder : folders)
        where << "\n" << wxString::FromUTF8(folder);
    // The modal box runs its own event loop, so GUI handlers can call in while it is up. The scope
    // makes ShowWaitingWriteFailures print then instead of opening a second box.
    const NoticeBoxScope open;
    wxMessageBox(
        wxString::Format(_("Could not save to:%s\nThe file keeps what it held before. %s"), files, consequences) +
            "\n\n" +
            wxString::Format(_("Give the user who runs the program the right to write to:%s\nor start the program "
                               "with a settings folder that user can write."),
                             where),
        wxGetTranslation(SaveFailedTitle), wxOK | wxICON_ERROR, parent);
}

} // namespace

NoticeBoxScope::NoticeBoxScope()
{
    ++OpenBoxes();
}

NoticeBoxScope::~NoticeBoxScope()
{
    --OpenBoxes();
}

bool NoticeBoxScope::IsOpen()
{
    return OpenBoxes() > 0;
}

void MarkFoldersReported(const std::vector<std::string>& folders)
{
    ReportedFolders().insert(folders.begin(), folders.end());
}

void ShowSaveFailure(wxWindow* parent, const std::vector<std::string>& paths, const wxString& consequence)
{
    std::vector<std::string> all = paths;
    wxString consequences = consequence;
    for (const std::string& path : paths)
        LogMessage(LogAlways | LogError, "could not write %s", path.c_str());
    // What the core could not write before joins this box rather than stacking on it.
    for (const WriteFailure& failure : TakeWriteFailures()) {
        // A file that is listed already is skipped together with its core consequence, so the
        // caller's wording stands for it.
        if (std::find(all.begin(), all.end(), failure.path) != all.end())
            continue;
        all.push_back(failure.path);
        consequences << " " << wxGetTranslation(wxString::FromUTF8(failure.consequence));
    }
    ShowOneBox(parent, all, consequences);
}

void ShowWaitingWriteFailures(wxWindow* parent)
{
    std::vector<std::string> paths;
    wxString consequences;
    for (const WriteFailure& failure : TakeWriteFailures()) {
        // Decided for each failure, so one call can print some and box the others. Folders are
        // compared as plain text, so MarkFoldersReported needs them as FolderOf gives them:
        // "/a/b", not "/a/b/".
        if (NoticeBoxScope::IsOpen() || ReportedFolders().count(FolderOf(failure.path)) > 0) {
            Print((wxGetTranslation(SaveFailedTitle) + ": " + wxString::FromUTF8(failure.path) + ". " +
                   wxGetTranslation(wxString::FromUTF8(failure.consequence)))
                      .utf8_string());
            continue;
        }
        paths.push_back(failure.path);
        consequences << (consequences.empty() ? "" : " ") << wxGetTranslation(wxString::FromUTF8(failure.consequence));
    }
    if (!paths.empty())
        ShowOneBox(parent, paths, consequences);
}
