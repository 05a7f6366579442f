#include "app/gui/TerminationWatch.h"

#include "foundation/LogMessage.h"

#include <wx/dialog.h>

#include <algorithm>
#include <csignal>
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <vector>

namespace {

constexpr int Signals[] = {SIGTERM, SIGINT, SIGHUP};
// How often a pending close looks again whether the modal loops have ended.
constexpr unsigned CheckMillis = 20;
// How often the close is asked for again while the program has not ended.
constexpr unsigned RepeatMillis = 1000;

// Cancels every modal dialog: the toolkit's own run through their modal loop,
// the desktop's native ones (message boxes, file choosers) through their
// response. True when one was open.
bool CancelModals()
{
    std::vector<GtkWidget*> answered;
    bool any = false;
    for (wxWindow* top : wxTopLevelWindows) {
        auto* dialog = dynamic_cast<wxDialog*>(top);
        if (!dialog || !dialog->IsModal())
            continue;
        any = true;
        GtkWidget* widget = dialog->GetHandle();
        if (widget && GTK_IS_DIALOG(widget)) {
            gtk_dialog_response(GTK_DIALOG(widget), GTK_RESPONSE_CANCEL);
            answered.push_back(widget);
        } else {
            dialog->EndModal(wxID_CANCEL);
        }
    }
    GList* windows = gtk_window_list_toplevels();
    for (GList* w = windows; w; w = w->next) {
        auto* widget = GTK_WIDGET(w->data);
        if (GTK_IS_DIALOG(widget) && gtk_window_get_modal(GTK_WINDOW(widget)) && gtk_widget_get_visible(widget) &&
            std::find(answered.begin(), answered.end(), widget) == answered.end()) {
            gtk_dialog_response(GTK_DIALOG(widget), GTK_RESPONSE_CANCEL);
            any = true;
        }
    }
    g_list_free(windows);
    return any;
}

// True on the outermost loop, not inside a nested one a handler runs.
bool Unwound()
{
    return g_main_depth() <= 1;
}

} // namespace

TerminationWatch::TerminationWatch(std::function<void()> close, std::function<bool()> ready)
    : m_close(std::move(close)), m_ready(std::move(ready))
{
    for (const int signal : Signals)
        m_sources.push_back(g_unix_signal_add(signal, &TerminationWatch::OnSignal, this));
    Register();
}

TerminationWatch::~TerminationWatch()
{
    for (const unsigned source : m_sources)
        g_source_remove(source);
    if (m_check != 0)
        g_source_remove(m_check);
}

int TerminationWatch::OnSignal(void* self)
{
    auto& watch = *static_cast<TerminationWatch*>(self);
    if (!watch.m_requested) {
        watch.m_requested = true;
        LogMessage(LogAlways, "termination signal: closing the program");
        watch.m_check = g_timeout_add(0, &TerminationWatch::OnCheck, self);
    }
    return G_SOURCE_CONTINUE;
}

int TerminationWatch::OnCheck(void* self)
{
    auto& watch = *static_cast<TerminationWatch*>(self);
    if (!watch.Step()) {
        if (watch.m_retrying)
            return G_SOURCE_CONTINUE;
        watch.m_check = g_timeout_add(CheckMillis, &TerminationWatch::OnCheck, self);
        watch.m_retrying = true;
        return G_SOURCE_REMOVE;
    }
    // Asked again now and then: a window busy with a module search refuses a close for a while.
    watch.m_check = g_timeout_add(RepeatMillis, &TerminationWatch::OnCheck, self);
    watch.m_retrying = false;
    return G_SOURCE_REMOVE;
}

bool TerminationWatch::Step()
{
    if (CancelModals() || !Unwound() || !m_ready())
        return false;
    m_close();
    return true;
}

int TerminationWatch::Enter(wxDialog*)
{
    return m_requested ? wxID_CANCEL : wxID_NONE;
}
