#pragma once

#include <wx/modalhook.h>

#include <functional>
#include <utility>

// Calls opened for every modal dialog of the program just before it is
// shown (message boxes too). Installed while it exists.
class ModalOpenWatch final : public wxModalDialogHook {
public:
    explicit ModalOpenWatch(std::function<void()> opened) : m_opened(std::move(opened)) { Register(); }
    ~ModalOpenWatch() override { Unregister(); }
    ModalOpenWatch(const ModalOpenWatch&) = delete;
    ModalOpenWatch& operator=(const ModalOpenWatch&) = delete;

protected:
    int Enter(wxDialog*) override
    {
        m_opened();
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {}

private:
    std::function<void()> m_opened;
};
