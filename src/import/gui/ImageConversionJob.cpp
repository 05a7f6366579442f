/*
 * Convert does the whole work on the thread that calls it and reports a failure as false with a
 * text in error. Run wraps it for the GUI: it hands Convert to ImportJob with a progress callback
 * and turns an abort or an exception into the same kind of result.
 */
#include "import/gui/ImageConversionJob.h"

#include "import/BmpEngraver.h"
#include "import/gui/ImportJob.h"
#include "import/gui/WxImageRaster.h"

#include <wx/intl.h>

#include <exception>

namespace {

// Thrown by the progress callback to leave Convert from the middle of its work. It does not derive
// from std::exception, so Run can tell an abort from a failure.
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
    // Uses the very grid that was checked, so the raster has the columns and rows that Check
    // accepted.
    const GreyRaster raster = WxImageRaster::Prepare(image, grid.columns, grid.rows);
    return engraver.WriteFile(raster, inputPath, outputPath, error);
}

bool ImageConversionJob::Run(wxWindow* parent, Clock& clock, const wxImage& image, const BmpSettings& settings,
                             const Machine& machine, const std::string& inputPath, const std::string& outputPath,
                             std::string& error)
{
    // The worker gets a picture of its own: wxImage shares its data otherwise.
    const wxImage own = image.Copy();
    // The lambda writes ok and error through references, so both have to outlive the job; they are
    // read after ImportJob::Run has returned.
    bool ok = false;
    try {
        ImportJob::Run(parent, clock, _("Converting Image..."), [&](const ImportJob::Report& report) {
            ok = Convert(own, settings, machine, inputPath, outputPath, error, [&](int p) {
                if (!report(p))
                    throw Aborted{};
            });
        });
    } catch (const Aborted&) {
        ok = false;
        error = _("Conversion aborted").utf8_string();
    } catch (const std::exception& e) {
        ok = false;
        error = e.what();
    }
    return ok;
}
