#pragma once

#include "support/RemoteSupportBanner.h"

#include <functional>

class wxButton;
class wxPanel;
class wxSizer;
class wxWindow;

// The main window's bar above its pages while a supporter sees the program:
// it says so and ends the session with one click. Hidden otherwise.
class RemoteSupportNotice : public RemoteSupportBanner {
public:
    // The bar goes first into sizer, a vertical sizer of window.
    RemoteSupportNotice(wxWindow& window, wxSizer& sizer);

    void ShowRemoteSupportBanner(std::function<void()> endSession) override;
    void HideRemoteSupportBanner() override;

    bool IsShown() const;
    wxButton& EndButton() { return *m_endButton; }

private:
    wxWindow& m_window;
    wxPanel* m_bar = nullptr;
    wxButton* m_endButton = nullptr;
    std::function<void()> m_endSession;
};
