#include "import/gui/ImageConversionJob.h"

#include "foundation/BackgroundJob.h"
#include "foundation/UiMessageQueue.h"
#include "import/BmpEngraver.h"
#include "import/gui/WxImageRaster.h"
#include "widgets/gui/ProgressDialog.h"

#include <wx/evtloop.h>
#include <wx/intl.h>
#include <wx/timer.h>

#include <atomic>
#include <exception>
#include <future>
#include <tuple>

namespace {

struct Aborted {};

} // namespace

bool ImageConversionJob::Convert(const wxImage& image, const BmpSettings& settings, const Machine& machine,
                                 const std::string& inputPath, const std::string& outputPath, std::string& error,
                                 const std::function<void(int)>& progress)
{
    if (!image.IsOk()) {
        error = _("No image to convert").utf8_string();
        return false;
    }
    BmpEngraver engraver(settings, machine.maxS, machine.acceleration);
    engraver.m_progress = progress;
    const BmpEngraver::Grid grid = engraver.SampleGrid(image.GetWidth(), image.GetHeight());
    // Checked before the rescale, which would allocate the whole grid.
    if (!engraver.Check(grid, error))
        return false;
    const GreyRaster raster = WxImageRaster::Prepare(image, grid.columns, grid.rows);
    return engraver.WriteFile(raster, inputPath, outputPath, error);
}

bool ImageConversionJob::Run(wxWindow* parent, Clock& clock, const wxImage& image, const BmpSettings& settings,
                             const Machine& machine, const std::string& inputPath, const std::string& outputPath,
                             std::string& error)
{
    ProgressDialog progress(parent, clock);
    progress.SetTitle(_("Import Filter"));
    progress.SetMessage(_("Converting Image..."));
    progress.SetRange(100);
    progress.Show();

    std::atomic<int> percent{0};
    // The worker gets a picture of its own: wxImage shares its data otherwise.
    const wxImage own = image.Copy();
    UiMessageQueue queue;
    bool ok = false;
    bool finished = false;
    {
        BackgroundJob job(queue);
        job.Start(
            [&, own]() {
                std::string reason;
                const bool written = Convert(own, settings, machine, inputPath, outputPath, reason, [&](int p) {
                    percent.store(p);
                    if (progress.IsAborted())
                        throw Aborted{};
                });
                return std::make_pair(written, reason);
            },
            [&](std::shared_future<std::pair<bool, std::string>> outcome) {
                try {
                    std::tie(ok, error) = outcome.get();
                } catch (const Aborted&) {
                    ok = false;
                    error = _("Conversion aborted").utf8_string();
                } catch (const std::exception& e) {
                    ok = false;
                    error = e.what();
                }
            });

        wxEventLoop loop;
        wxTimer tick;
        tick.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            progress.ShowProgress(percent.load());
            queue.Drain([&](UiMessage& message) {
                if (auto* done = std::get_if<JobFinished>(&message)) {
                    done->Complete();
                    finished = true;
                }
            });
            if (finished)
                loop.Exit();
        });
        tick.Start(50);
        loop.Run();
        tick.Stop();
    }
    progress.Hide();
    return ok;
}
