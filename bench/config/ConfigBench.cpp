// Construction time of the configuration dialog with every # variable shown
// (900 rows) and all 2048 input and output signals listed; goal: under 0.5 s.
#include "config/ConfigModel.h"
#include "config/gui/ConfigDialog.h"
#include "io/IoMapping.h"
#include "parameters/GuiParameters.h"
#include "parameters/SettingsSnapshot.h"
#include "parameters/SettingsStore.h"

#include <wx/app.h>
#include <wx/frame.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Steady = std::chrono::steady_clock;

double Ms(Steady::time_point a, Steady::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

} // namespace

int main(int argc, char** argv)
{
    int rounds = 10;
    for (int i = 1; i < argc; ++i)
        if (!std::strcmp(argv[i], "--rounds") && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
    // wxEntryStart works with the application object set here, as no wxWidgets application macro
    // supplies one. wxEntryCleanup deletes it at the end.
    wxApp::SetInstance(new wxApp());
    int wxArgc = 1; // our own options are not the toolkit's
    if (!wxEntryStart(wxArgc, argv) || !wxTheApp->CallOnInit()) {
        std::fprintf(stderr, "no display: run under xvfb-run\n");
        return 1;
    }
    auto* frame = new wxFrame(nullptr, wxID_ANY, "bench");
    frame->Show();
    SettingsStore store;
    GuiParameters gui;
    IoMapping mapping;
    // The names are assigned once, before timing, and every round binds the same mapping.
    for (int n = 0; n < IoMapping::kCount; ++n) {
        mapping.AssignInput(n, IoPin(), false, "input " + std::to_string(n));
        mapping.AssignOutput(n, IoPin(), "output " + std::to_string(n));
    }
    std::vector<double> times;
    for (int r = 0; r < rounds; ++r) {
        const auto t0 = Steady::now();
        // The model is built anew inside the timed span, so loading and showing the variables
        // counts along with the dialog itself.
        ConfigModel model(*store.Current());
        model.Variables().Load([](int n) { return n * 0.125; });
        model.Variables().ShowAll(true);
        auto* dialog = new ConfigDialog(frame, model, gui);
        dialog->BindIo(IoAssignDialog::Services{mapping, nullptr, nullptr, nullptr});
        times.push_back(Ms(t0, Steady::now()));
        // Destroy only queues a wxWidgets top-level window for deletion, and no event loop runs
        // here. ProcessIdle carries the deletion out while the model is still alive and keeps
        // dialogs from piling up over the rounds. Both come after the time is taken.
        dialog->Destroy();
        wxTheApp->ProcessIdle();
    }
    std::sort(times.begin(), times.end());
    std::printf("config dialog with 900 variables and 2048 signals: median %.1f ms, worst %.1f ms (goal 500 ms)\n",
                times[times.size() / 2], times.back());
    frame->Destroy();
    wxEntryCleanup();
    return 0;
}
