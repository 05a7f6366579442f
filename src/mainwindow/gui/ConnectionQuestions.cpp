/*
 * Builds the set of callbacks through which the module search reaches the operator. Questions with
 * a dialog go through one shared PendingQuestions, which queues them to the GUI thread and blocks
 * the asking worker on a future. An answer comes either from the dialog or from Withdraw,
 * whichever is first. The check for packet access shows no dialog and runs directly on the calling
 * thread.
 */
#include "mainwindow/gui/ConnectionQuestions.h"

#include "driver/KestInternal.h"
#include "foundation/LogMessage.h"

#include <wx/app.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/thread.h>

#include <atomic>
#include <future>
#include <memory>
#include <mutex>
#include <vector>

namespace {

// The questions waiting for the GUI thread. Withdrawing answers each with its
// dismissed value, so a worker never waits on a GUI thread that has stopped
// answering (the window is being destroyed).
class PendingQuestions {
public:
    // Runs ask on the GUI thread and waits for its answer (at once on the GUI
    // thread); dismissed once the questions are withdrawn.
    template <typename T> T Ask(std::function<T()> ask, T dismissed)
    {
        // The GUI thread must not wait for its own queue: the queued call could never run and the
        // wait would not end.
        if (wxThread::IsMain())
            return m_withdrawn ? dismissed : ask();
        // Shared by this call, the dismiss list and the queued event, because the event may run
        // after the worker has its dismissed value and has returned.
        auto answer = std::make_shared<Answer<T>>();
        std::future<T> result = answer->promise.get_future();
        {
            // Testing the flag and adding the entry under one lock leaves no gap: either Withdraw
            // finds the entry, or this call sees the flag.
            std::lock_guard<std::mutex> g(m_lock);
            if (m_withdrawn)
                return dismissed;
            m_dismiss.push_back([answer, dismissed] { answer->Give(dismissed); });
        }
        wxTheApp->CallAfter([answer, ask = std::move(ask)] {
            // A withdrawn question is not shown any more.
            if (!answer->given)
                answer->Give(ask());
        });
        return result.get();
    }

    void Withdraw()
    {
        // The entries are moved out under the lock and called after its release, so waking workers
        // does not happen with the lock held.
        std::vector<std::function<void()>> dismiss;
        {
            std::lock_guard<std::mutex> g(m_lock);
            m_withdrawn = true;
            dismiss.swap(m_dismiss);
        }
        for (auto& d : dismiss)
            d();
    }

private:
    // Holds one answer that two sides may try to give. The exchange lets only the first through,
    // since setting a promise twice throws. If Withdraw comes while a dialog is open, the worker
    // gets the dismissed value and the later click is dropped.
    template <typename T> struct Answer {
        std::promise<T> promise;
        std::atomic<bool> given{false};
        void Give(T value)
        {
            if (!given.exchange(true))
                promise.set_value(value);
        }
    };

    std::mutex m_lock;
    bool m_withdrawn = false;
    std::vector<std::function<void()>> m_dismiss;
};

} // namespace

ModulePrompts::Questions ConnectionQuestions::Make(wxWindow* parent, SetupDialog setupDialog)
{
    ModulePrompts::Questions q;
    // Each callback that uses it holds its own reference, so it lives as long as the last of them,
    // beyond the return of Make.
    auto pending = std::make_shared<PendingQuestions>();
    q.withdraw = [pending] { pending->Withdraw(); };
    q.packetAccess = [](std::string* why) {
        return CheckDriverService(why, [](const char* english) { return wxGetTranslation(english).utf8_string(); });
    };
    q.networkProblem = [parent, pending](const std::string& why) {
        return pending->Ask<ConnectionPrompts::NetworkCheck>(
            [parent, why] {
                wxMessageDialog dialog(
                    parent, wxString::FromUTF8(why) + _("\n\nThe machine can be simulated (demo mode) until then."),
                    _("Network problem"), wxYES_NO | wxICON_WARNING | wxCENTRE);
                dialog.SetYesNoLabels(_("Demo mode"), _("Quit"));
                // Only the Demo mode button continues; any other result counts as Quit.
                return dialog.ShowModal() == wxID_YES ? ConnectionPrompts::RunDemo : ConnectionPrompts::Quit;
            },
            ConnectionPrompts::Quit);
    };
    q.hardwareProblem = [parent, pending] {
        return pending->Ask<ConnectionPrompts::Answer>(
            [parent] {
                wxMessageDialog dialog(parent,
                                       _("The controller hardware does not answer.\nPlease check the power and the "
                                         "network cable of the modules."),
                                       _("Hardware problem"), wxYES_NO | wxCANCEL | wxICON_WARNING | wxCENTRE);
                dialog.SetYesNoCancelLabels(_("Retry"), _("Demo mode"), _("Setup..."));
                switch (dialog.ShowModal()) {
                case wxID_YES:
                    return ConnectionPrompts::Retry;
                case wxID_NO:
                    return ConnectionPrompts::DemoMode;
                // Cancel carries the Setup label, so closing the dialog with Escape also leads to
                // the set-up. A withdrawn question answers demo mode instead and opens nothing
                // further.
                default:
                    return ConnectionPrompts::OpenDialog;
                }
            },
            ConnectionPrompts::DemoMode);
    };
    q.hardwareDialog = [pending, setupDialog = std::move(setupDialog)] {
        if (!setupDialog) {
            LogMessage(LogAlways | LogWarning, "no hardware set-up dialog");
            return;
        }
        // The result is not used: Ask serves here to hold the worker until the set-up dialog has
        // closed.
        pending->Ask<bool>(setupDialog, false);
    };
    return q;
}
