#pragma once

#include <fstream>
#include <string>

#include "parameters/ParaFile.h"
#include "support/TempFolder.h"

// Points a settings file that a case moved into its own folder, and that had
// no file before, at an empty file in a folder that lasts as long as the test
// program: a later case that closes the window saves it there instead of into
// a folder that is gone.
inline void ParkFile(ParaFile& file, const std::string& name)
{
    static TempFolder folder;
    if (folder.Path().empty() && !folder.Create("dz_parked_"))
        return;
    const std::string path = folder.Path() + "/" + name;
    std::ofstream(path) << "";
    file.Open(path);
}
