#pragma once

#include <wx/eventfilter.h>

#include <functional>

// The local key that takes remote control back, whichever window has the
// focus: Ctrl+Shift+F12. Watches every key of the program while it lives.
class RevokeControlKey : public wxEventFilter {
public:
    explicit RevokeControlKey(std::function<void()> revoke);
    ~RevokeControlKey() override;
    RevokeControlKey(const RevokeControlKey&) = delete;
    RevokeControlKey& operator=(const RevokeControlKey&) = delete;

    int FilterEvent(wxEvent& event) override;

private:
    std::function<void()> m_revoke;
};
