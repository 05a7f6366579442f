#pragma once

#include "import/Importer.h"

#include <wx/image.h>

#include <string>

class Clock;
class ParaFile;

// The import of raster pictures: claims any file of a picture format
// (PictureDecoder), runs the bitmap dialog and converts the edited picture on a worker.
// The program is written beside the picture with the extension "nc", or
// where the operator chooses when that folder takes no new file.
class ImageParser : public Importer {
public:
    ImageParser(std::string path, ParaFile& guiSettings, Clock& clock);

    // 100 when the picture is loaded, or when it is an image too large to
    // load (Import then says so); else 0, for the next importer.
    int CheckFile() override;
    // The dialog; on "Start Conversion" the settings are saved and the program
    // written. False when cancelled, refused or not written (LastError).
    bool Import(void* parent) override;
    std::string GetOutputFileName() const override { return m_outputPath; }
    const std::string& GetInputFileName() const { return m_inputPath; }
    const std::string& LastError() const override { return m_error; }
    const wxImage& Image() const { return m_image; }

private:
    bool LoadImage(const std::string& path, std::string& reason);

    std::string m_inputPath;
    std::string m_outputPath;
    ParaFile& m_guiSettings;
    Clock& m_clock;
    wxImage m_image;
    bool m_loaded = false;
    bool m_claimed = false;
    std::string m_error;
};
