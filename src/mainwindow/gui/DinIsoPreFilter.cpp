/*
 * Checks a program file before loading and, where a converter recognises it, prepares the
 * conversion. Prepare does the asking on the spot and returns a function that does the writing
 * later. CheckNcp works on text already loaded and returns a message.
 */
#include "mainwindow/gui/DinIsoPreFilter.h"

#include "import/ImportDinIso.h"
#include "import/NCP_Filter.h"
#include "import/gui/ImportConstruCam.h"
#include "parameters/GeneralSettings.h"
#include "parameters/SettingsStore.h"
#include "widgets/gui/ReplaceQuestion.h"

#include <wx/intl.h>

#include <memory>
#include <stdexcept>

ProgramSession::Conversion DinIsoPreFilter::Prepare(wxWindow* parent, const std::string& path, bool besideAllowed)
{
    // The dialog opens with the machine's default feed and speed; a constant
    // the operator confirms becomes the new default.
    ConstruCamOptions defaults;
    const auto general = TheGeneralSettings();
    defaults.feed = general->DefaultFeed;
    defaults.speed = general->DefaultRPM;
    auto filter = std::make_shared<ImportDinIso>(path, &ImportConstruCam::Ask, defaults);
    filter->SetReplaceQuestion(
        [parent](const std::string& copy) { return MayReplaceFile(parent, copy, _("Import file")); });
    if (!besideAllowed)
        filter->KeepCopyOutOfTheProgramsFolder();
    // An unrecognised file is not asked about, as the || stops at the first test. Both cases
    // return an empty conversion.
    if (filter->Detect() == 0 || !filter->Ask(parent))
        return {};
    const ConstruCamOptions& chosen = filter->Options();
    TheSettingsStore().EditGeneralSettings([&chosen](GeneralSettings& g) {
        // Feed and speed are judged separately, so confirming one constant leaves the default of
        // the other as it was.
        if (chosen.feedMode == ConstruCamOptions::Feed::Constant)
            g.DefaultFeed = chosen.feed;
        if (chosen.constSpeed)
            g.DefaultRPM = chosen.speed;
    });
    // The captured pointer keeps the filter and its chosen options alive after Prepare returns.
    // Failure is passed on as an exception carrying the filter's warning.
    return [filter](const ProgramSession::ConversionProgress& progress) {
        if (!filter->WriteConverted(progress))
            throw std::runtime_error(filter->Warning());
        return filter->GetOutputFileName();
    };
}

std::string DinIsoPreFilter::CheckNcp(const std::string& path, const TextControl& loaded)
{
    NCP_Filter filter(path);
    if (filter.Detect(loaded) == 0)
        return {};
    // The returned text may be a notice or a failure warning, with nothing to mark which.
    return filter.Convert(nullptr) ? filter.Notice() : filter.Warning();
}
