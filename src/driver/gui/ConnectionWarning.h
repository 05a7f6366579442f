#pragma once

#include <functional>

class InformeDialog;
class wxWindow;

// Shows the connection warning while the active back-end reports a disturbed
// link and removes it when the report ends; once the operator cancelled it,
// the disturbed connection is closed. Driven by the main window's timer.
class ConnectionWarning {
public:
    ConnectionWarning(wxWindow* parent, std::function<void()> forceClose);
    ~ConnectionWarning();
    ConnectionWarning(const ConnectionWarning&) = delete;
    ConnectionWarning& operator=(const ConnectionWarning&) = delete;

    // One timer tick with the back-end's HasError and whether the link is lost
    // for good (lost implies disturbed).
    void Tick(bool linkDisturbed, bool linkLost = false);
    InformeDialog* Dialog() const { return m_dialog; }

private:
    void Remove();

    wxWindow* m_parent;
    std::function<void()> m_forceClose;
    InformeDialog* m_dialog = nullptr;
};
