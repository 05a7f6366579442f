#pragma once

#include <functional>

// The main window's notice that a supporter sees the program, with a way to
// end the session at once. Shown while the picture stream runs.
class RemoteSupportBanner {
public:
    virtual ~RemoteSupportBanner() = default;
    // endSession ends the session as the dialog's end button does; GUI thread.
    virtual void ShowRemoteSupportBanner(std::function<void()> endSession) = 0;
    virtual void HideRemoteSupportBanner() = 0;
};
