#pragma once

class GUI_Handler;

// Where the loaded program stands for the operator. Every change relabels
// and enables the start toggle through the handler at once, so the button
// never shows a stale mode.
class PrgExecState {
public:
    enum Flag : int {
        Ready = 0x01,
        Running = 0x02,
        Stopped = 0x04,
        Moved = 0x08,
        RunFrom = 0x10,
        Completed = 0x20,
        Direct = 0x80,
        // Not a state of its own: added for a prompt, the program ran since it was loaded.
        RanBefore = 0x100,
    };

    // handler: not owned, may be null (then only the flags change).
    explicit PrgExecState(GUI_Handler* handler);
    virtual ~PrgExecState() = default;

    void SetReady();
    void SetReadyAtStart();
    // A program was loaded: it has not run yet.
    void SetLoaded();
    void SetRunning();
    void SetStopped(int line);
    void SetCompleted();
    void Reset();
    void SetRunFromSelected();
    void MarkMoved();
    void BeginDirectCommand();
    void EndDirectCommand();

    bool IsRunning() const { return (m_flags & Running) != 0; }
    bool CanStart() const { return (m_flags & (Ready | Stopped)) != 0; }
    bool NeedsRunFrom() const { return (m_flags & (Moved | RunFrom)) != 0; }
    int GetFlags() const { return m_flags; }
    int GetLine() const { return m_line; }
    // The flags, with RanBefore when the program ran since it was loaded.
    int GetPromptFlags() const { return m_flags | (m_ran ? RanBefore : 0); }

    // The start-button mode (1 Start, 2 Stop, 3 Run from, 4 Resume) and enable flag of the flags.
    static int StartButtonModeOf(int flags);
    static bool StartButtonEnabledOf(int flags);
    // Relabels and enables the start toggle again (after a change of user).
    void UpdateStartButton();

private:
    int m_flags = 0;
    int m_savedFlags = 0;
    int m_line = 0;
    bool m_ran = false;
    GUI_Handler* m_handler;
};
