#include "mainwindow/gui/DinIsoPreFilter.h"

#include "import/ImportDinIso.h"
#include "import/gui/ImportConstruCam.h"

std::string DinIsoPreFilter::FileToLoad(wxWindow* parent, const std::string& path,
                                        const std::function<void(const std::string&)>& warn)
{
    ImportDinIso filter(path, &ImportConstruCam::Ask);
    if (filter.Detect() == 0)
        return path;
    filter.Convert(parent);
    if (!filter.Warning().empty() && warn)
        warn(filter.Warning());
    return filter.GetOutputFileName();
}
