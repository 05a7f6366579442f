#include "mainwindow/gui/DinIsoPreFilter.h"

#include "import/ImportDinIso.h"
#include "import/NCP_Filter.h"
#include "import/gui/ImportConstruCam.h"

#include <memory>
#include <stdexcept>

ProgramSession::Conversion DinIsoPreFilter::Prepare(wxWindow* parent, const std::string& path)
{
    auto filter = std::make_shared<ImportDinIso>(path, &ImportConstruCam::Ask);
    if (filter->Detect() == 0 || !filter->Ask(parent))
        return {};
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
    return filter.Convert(nullptr) ? filter.Notice() : filter.Warning();
}
