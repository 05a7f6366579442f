#include "mainwindow/gui/ConnectionQuestions.h"

#include "driver/KestInternal.h"
#include "foundation/LogMessage.h"

#include <wx/app.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/thread.h>

#include <future>

namespace {

// Runs ask on the GUI thread and waits for its answer (at once on the GUI thread).
template <typename T> T OnGuiThread(const std::function<T()>& ask)
{
    if (wxThread::IsMain())
        return ask();
    auto promise = std::make_shared<std::promise<T>>();
    std::future<T> answer = promise->get_future();
    wxTheApp->CallAfter([promise, ask] { promise->set_value(ask()); });
    return answer.get();
}

} // namespace

ModulePrompts::Questions ConnectionQuestions::Make(wxWindow* parent, SetupDialog setupDialog)
{
    ModulePrompts::Questions q;
    q.packetAccess = [](std::string* why) { return CheckDriverService(why); };
    q.networkProblem = [parent](const std::string& why) {
        return OnGuiThread<ConnectionPrompts::NetworkCheck>([parent, why] {
            wxMessageDialog dialog(
                parent, wxString::FromUTF8(why) + _("\n\nThe machine can be simulated (demo mode) until then."),
                _("Network problem"), wxYES_NO | wxICON_WARNING | wxCENTRE);
            dialog.SetYesNoLabels(_("Demo mode"), _("Quit"));
            return dialog.ShowModal() == wxID_YES ? ConnectionPrompts::RunDemo : ConnectionPrompts::Quit;
        });
    };
    q.hardwareProblem = [parent] {
        return OnGuiThread<ConnectionPrompts::Answer>([parent] {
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
            default:
                return ConnectionPrompts::OpenDialog;
            }
        });
    };
    q.hardwareDialog = [setupDialog = std::move(setupDialog)] {
        if (!setupDialog) {
            LogMessage(LogAlways | LogWarning, "no hardware set-up dialog");
            return;
        }
        OnGuiThread<bool>(setupDialog);
    };
    return q;
}
