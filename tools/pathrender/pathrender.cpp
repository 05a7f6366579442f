// pathrender: draws the tool-path preview of an NC program into a PNG with
// the real recorder and OpenGL view (developer tool; run under xvfb-run).
#include "PathrenderOptions.h"
#include "support/ParameterFolder.h"
#include "support/ScratchFolders.h"

#include "app/AppContext.h"
#include "foundation/Clock.h"
#include "foundation/MacroFolders.h"
#include "interpreter/ErrorTable.h"
#include "interpreter/GCodeParser.h"
#include "interpreter/MachineState.h"
#include "parameters/GuiParameters.h"
#include "toolpath/gui/GCodeGrafic.h"

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/image.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Returns the exit code for a failed start, so a check can end main with a single return
// statement.
int Fail(const std::string& error)
{
    std::cerr << "pathrender: " << error << '\n';
    return 2;
}

// Lets the toolkit put the window on the screen before the first frame.
void Settle()
{
    // Thirty rounds of 10 ms last at least 0.3 s. Each round calls wxYield to handle waiting
    // window events, which sleeping alone would leave in the queue.
    for (int i = 0; i < 30; ++i) {
        wxYield();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

} // namespace

int main(int argc, char** argv)
{
    PathrenderOptions opt;
    std::string error;
    if (!opt.Parse(std::vector<std::string>(argv + 1, argv + argc), error)) {
        Fail(error);
        std::cerr << PathrenderOptions::Usage() << '\n';
        return 2;
    }
    std::string problem = PathProblem(opt.params, true);
    if (!problem.empty())
        return Fail("cannot use parameter folder " + opt.params + ": " + problem);
    problem = PathProblem(opt.program, false);
    if (!problem.empty())
        return Fail("cannot read program " + opt.program + ": " + problem);

    ScratchFolders scratch("pathrender");
    if (!scratch.Ok())
        return Fail("cannot create a temporary folder");
    AppContext context;
    std::string warning;
    if (!LoadParameters(context, opt.params, error, warning))
        return Fail(error);
    if (!warning.empty())
        std::cerr << "pathrender: warning: " << warning << '\n';
    // The macro folder is optional: without one the setting stays untouched and the run goes on.
    const fs::path macros = fs::absolute(fs::path(opt.params) / "macros");
    if (PathProblem(macros, true).empty())
        Utils::SetMacroFolder(macros.string());
    ErrorTable::Register();

    // wxEntryStart uses the application object installed here, so this has to come first;
    // wxEntryCleanup deletes it.
    wxApp::SetInstance(new wxApp());
    int wxArgc = 1; // our own options are not the toolkit's
    if (!wxEntryStart(wxArgc, argv) || !wxTheApp->CallOnInit())
        return Fail("no display: run under xvfb-run");
    wxInitAllImageHandlers();
    TheGuiParameters().viewMode = opt.viewMode;
    TheGuiParameters().showMainObject = true;
    // Both settings change together; with maxLines at 0 they keep the values they already have.
    if (opt.maxLines > 0) {
        TheGuiParameters().previewMaxLines = opt.maxLines;
        TheGuiParameters().previewCutMode = 0;
    }

    // The toolkit owns its windows and frees the frame through Destroy, hence the plain pointers.
    auto* frame = new wxFrame(nullptr, wxID_ANY, "pathrender", wxPoint(0, 0), wxDefaultSize);
    auto* view = new GCodeGrafic(frame, Clock::System(), nullptr, wxSize(opt.width, opt.height));
    // Sets the size inside the frame's border and title bar, so these take nothing from the
    // picture.
    frame->SetClientSize(opt.width, opt.height);
    frame->Show();
    Settle();

    MachineState state("pathrender");
    auto recorder = view->NewRecorder(ToolEntries(context.Tools()));
    recorder->SetMachineState(&state);
    GCodeParser parser;
    parser.LoadMainFile(fs::absolute(opt.program).string());
    // The cast picks the overload for condition signals, as a bare nullptr has no type to choose
    // by. The next call binds the recorder in the place of a machine, so executing the program
    // only records its moves.
    parser.Bind(static_cast<const ConditionSignals*>(nullptr), nullptr);
    parser.Bind(recorder.get(), &state);
    // A program error ends with 1, apart from the 2 of bad arguments or files.
    if (parser.ExecuteProgram("%") == StopError) {
        std::cerr << parser.GetMessageText() << '\n';
        frame->Destroy();
        wxEntryCleanup();
        return 1;
    }
    view->ShowPreview(recorder->TakePreview());
    view->Frames().RequestFit();
    view->EnableDrawing();
    view->RenderToImage(); // the first request only primes the view
    const wxImage image = view->RenderToImage();
    // Saving must come before wxEntryCleanup, which removes the PNG handler registered by
    // wxInitAllImageHandlers.
    const bool saved = image.IsOk() && image.SaveFile(opt.out, wxBITMAP_TYPE_PNG);
    frame->Destroy();
    wxEntryCleanup();
    // Reported only now, so that the window and the toolkit are closed after a failed save too.
    if (!saved)
        return Fail("cannot write " + opt.out);
    return 0;
}
