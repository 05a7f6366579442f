#pragma once

#include <ctime>
#include <functional>
#include <future>
#include <memory>
#include <string>

class Clock;
class MachineState;
class ParaFile;
class ToolTable;
class UiMessageQueue;
class wxString;
class wxWindow;

// The main window's commands that edit in dialogs: creating and editing an
// NC program (built-in or external editor), the macros and the trajectory
// settings. The frame says through Host what they need of it.
class FrameEditCommands {
public:
    struct Host {
        // Shows why nothing may start now; true then.
        std::function<bool()> refuseWhileBusy;
        // The loaded program's path, empty when none.
        std::function<std::string()> programFile;
        std::function<void(const std::string& path)> load;
        std::function<void()> rebuildToolPath;
        std::function<void(int tool, bool visible)> setToolVisible;
        // The trajectory settings closed: the read-outs mark fixed feed and speed.
        std::function<void()> trajectoryChanged;
        // The macro folder or its files changed: the user-macro list follows.
        std::function<void()> macrosChanged;
        // The file watch takes the program's own next write as no outside change.
        std::function<void()> suppressFileEvent;
        // Silent right check; empty: no user management, everything allowed.
        std::function<bool(int)> rights;
        // The machine state the feed and speed replacement goes into.
        MachineState* machine = nullptr;
        // Where the dialogs keep their settings and the tools.
        ParaFile* parameterFile = nullptr;
        ParaFile* toolFile = nullptr;
        ToolTable* tools = nullptr;
    };
    static constexpr int RightEditProgram = 10010101;

    // Completions of the external editor's wait and of the built-in
    // editor's worker loads arrive through queue; clock times their progress.
    FrameEditCommands(wxWindow& parent, UiMessageQueue& queue, Clock& clock, Host host);
    // An external editor still open is left running; its end is then ignored.
    ~FrameEditCommands();

    // File > Create NC-File: a new program (or the teach-in file taken over),
    // edited, then loaded.
    void CreateNcFile();
    // "Edit program": edits the loaded program, then loads it again.
    void EditProgram();
    // Configuration > Macros.
    void OpenMacros();
    // The "Trajectory Settings" button.
    void OpenTrajectorySettings();

    // Edits file in the editor the GUI settings choose. The built-in one
    // returns true when it saved; the external one runs on its own and
    // afterEnd follows when it has ended (true: it started).
    bool EditNcFile(const std::string& file, bool create, std::function<void()> afterEnd);

    // Asks where a new program goes: start folder in, path and folder out.
    using SavePathAsker = std::function<bool(const wxString& folder, wxString& path, wxString& chosenFolder)>;
    void SetSavePathAsker(SavePathAsker asker) { m_askSavePath = std::move(asker); }
    void SetTimeSource(std::function<std::time_t()> now) { m_now = std::move(now); }
    bool ExternalEditorRunning() const;
    // Blocks until the external editor has ended and its completion is queued.
    void WaitForExternalEditor();

private:
    bool Allowed(int right) const;
    // A file in the macro or parameter folder: says which and where they are
    // edited instead; true then.
    bool RefuseGuardedFolder(const std::string& file);
    static bool UsesExternalEditor();
    bool EditInOwnEditor(const std::string& file, bool create);

    struct EditorWait;

    wxWindow& m_parent;
    UiMessageQueue& m_queue;
    Clock& m_clock;
    // Shared with the thread that waits for the external editor.
    std::shared_ptr<EditorWait> m_wait;
    std::shared_future<void> m_editorEnded;
    Host m_host;
    SavePathAsker m_askSavePath;
    std::function<std::time_t()> m_now = [] { return std::time(nullptr); };
};
