/*
 * Turns the link report of each tick into at most one dialog, opened when a disturbance is first
 * seen and destroyed when it ends.
 */
#include "driver/gui/ConnectionWarning.h"

#include "driver/gui/InformeDialog.h"

#include <utility>

ConnectionWarning::ConnectionWarning(wxWindow* parent, std::function<void()> forceClose)
    : m_parent(parent), m_forceClose(std::move(forceClose))
{}

ConnectionWarning::~ConnectionWarning()
{
    Remove();
}

void ConnectionWarning::Tick(bool linkDisturbed, bool linkLost)
{
    if (m_dialog != nullptr && m_dialog->IsCancelled()) {
        // The dialog goes before the callback runs, and the return keeps this same tick from
        // opening another.
        Remove();
        if (m_forceClose)
            m_forceClose();
        return;
    }
    if (linkDisturbed && m_dialog == nullptr) {
        m_dialog = new InformeDialog(m_parent);
        m_dialog->Show();
    } else if (!linkDisturbed) {
        Remove();
    }
    if (m_dialog != nullptr)
        m_dialog->ShowLost(linkLost);
}

void ConnectionWarning::Remove()
{
    if (m_dialog != nullptr)
        m_dialog->Destroy();
    m_dialog = nullptr;
}
