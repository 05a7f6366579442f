#include "import/gui/ImageParser.h"

#include "foundation/LogMessage.h"
#include "import/BmpEngraver.h"
#include "import/ImageHeader.h"
#include "import/gui/BMP_Import.h"
#include "import/gui/ImageConversionJob.h"
#include "interpreter/MotionLimits.h"
#include "parameters/GeneralSettings.h"
#include "parameters/ParaFile.h"

#include <wx/log.h>
#include <wx/msgdlg.h>

ImageParser::ImageParser(std::string path, ParaFile& guiSettings, Clock& clock)
    : m_inputPath(std::move(path)), m_outputPath(BmpEngraver::OutputPath(m_inputPath)), m_guiSettings(guiSettings),
      m_clock(clock)
{}

int ImageParser::CheckFile()
{
    m_loaded = false;
    m_claimed = false;
    m_error.clear();
    const wxString path = wxString::FromUTF8(m_inputPath);
    {
        wxLogNull quiet; // a file of another kind is not an error here
        if (!wxImage::CanRead(path))
            return 0;
    }
    // Refused before decoding: a huge picture would exhaust memory.
    if (!ImageHeader::CheckFile(m_inputPath, m_error)) {
        m_claimed = true;
        return 100;
    }
    {
        wxLogNull quiet; // the reason is given below
        m_loaded = LoadImage(m_inputPath);
    }
    if (!m_loaded) {
        // A picture by its header whose data will not decode: damaged or cut short.
        m_error = "The picture " + m_inputPath + " cannot be read: the file is damaged or cut short.";
        return 0;
    }
    m_claimed = true;
    return 100;
}

bool ImageParser::LoadImage(const std::string& path)
{
    return m_image.LoadFile(wxString::FromUTF8(path), wxBITMAP_TYPE_ANY);
}

bool ImageParser::Import(void* parent)
{
    auto* window = static_cast<wxWindow*>(parent);
    if (!m_claimed)
        return false;
    if (!m_error.empty()) {
        wxMessageDialog(window, wxString::FromUTF8(m_error), _("Import file"), wxOK | wxICON_ERROR | wxCENTRE)
            .ShowModal();
        return false;
    }
    if (!m_loaded)
        return false;
    BmpSettings settings;
    {
        BMP_Import dialog(window, m_image, m_guiSettings);
        if (dialog.ShowModal() != wxID_OK) {
            m_loaded = false;
            return false;
        }
        if (!dialog.SaveSettings(m_guiSettings))
            LogMessage(LogAlways, "%s", "Bitmap import: the settings could not be saved");
        settings = dialog.Settings();
        m_image = dialog.CurrentImage();
    }
    const ImageConversionJob::Machine machine{TheGeneralSettings()->MaxS, MinWorkAccelXYZ()};
    m_loaded = ImageConversionJob::Run(window, m_clock, m_image, settings, machine, m_inputPath, m_outputPath, m_error);
    if (!m_loaded)
        wxMessageDialog(window, wxString::FromUTF8(m_error), _("Import file"), wxOK | wxICON_ERROR | wxCENTRE)
            .ShowModal();
    return m_loaded;
}
