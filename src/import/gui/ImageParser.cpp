/*
 * Recognises a picture by its content and takes it through to a finished program. CheckFile has to
 * run first: it sets m_claimed, m_loaded and m_error, and Import acts on these three. A claimed
 * file with an error text is only reported, while a loaded one passes through the dialog, the
 * choice of the program's place and the conversion job.
 */
#include "import/gui/ImageParser.h"

#include "foundation/LogMessage.h"
#include "import/BmpEngraver.h"
#include "import/ImageHeader.h"
#include "import/gui/BMP_Import.h"
#include "import/gui/ImageConversionJob.h"
#include "import/gui/ProgramPathDialog.h"
#include "interpreter/MotionLimits.h"
#include "interpreter/TextCatalog.h"
#include "parameters/GeneralSettings.h"
#include "parameters/ParaFile.h"
#include "pictures/PictureDecoder.h"
#include "pictures/gui/PictureImage.h"
#include "postprocessor/ProgramName.h"

#include <wx/msgdlg.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

// The output name is derived from the member, as path has been moved from by then; this needs
// m_inputPath declared before m_outputPath.
ImageParser::ImageParser(std::string path, ParaFile& guiSettings, Clock& clock)
    : m_inputPath(std::move(path)), m_outputPath(ProgramName::For(m_inputPath)), m_guiSettings(guiSettings),
      m_clock(clock)
{}

int ImageParser::CheckFile()
{
    m_loaded = false;
    m_claimed = false;
    m_error.clear();
    {
        std::ifstream in(std::filesystem::path(reinterpret_cast<const char8_t*>(m_inputPath.c_str())),
                         std::ios::binary);
        char head[64] = {};
        in.read(head, sizeof head);
        // Judges by the first bytes, not by the extension. gcount limits the view to what was
        // read, so a file shorter than 64 bytes, or one that did not open, adds no padding.
        if (PictureDecoder::Format(std::string_view(head, static_cast<std::size_t>(in.gcount()))).empty())
            return 0; // a file of another kind, for the next importer
    }
    // Refused before decoding: a huge picture would exhaust memory.
    if (!ImageHeader::CheckFile(m_inputPath, m_error)) {
        // Claimed but not loaded: Import shows m_error instead of the dialog.
        m_claimed = true;
        return 100;
    }
    std::string reason;
    m_loaded = LoadImage(m_inputPath, reason);
    if (!m_loaded) {
        // A picture by its header that will not decode: the next importer may still know it.
        m_error =
            TextCatalog::Fill(TextCatalog::Translate("The picture %s cannot be read: %s."), {m_inputPath, reason});
        return 0;
    }
    m_claimed = true;
    return 100;
}

bool ImageParser::LoadImage(const std::string& path, std::string& reason)
{
    // What is transparent is background: the preview shows it white and the
    // engraver leaves it unburnt, from the same pixels.
    return LoadPictureImage(path, m_image, reason, Transparency::OverWhite);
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
            // A cancelled import is over: a further Import returns false until CheckFile has
            // loaded the picture again.
            m_loaded = false;
            return false;
        }
        if (!dialog.SaveSettings(m_guiSettings))
            LogMessage(LogAlways, "%s", "Bitmap import: the settings could not be saved");
        settings = dialog.Settings();
        // The edited picture replaces the loaded one, so the conversion works on what the dialog
        // last held.
        m_image = dialog.CurrentImage();
    }
    const std::string program = ProgramPlace(ProgramName::For(m_inputPath), [&] {
        return ChooseProgramPathDialog(window, m_inputPath, ProgramName::For(m_inputPath));
    });
    if (program.empty()) {
        m_loaded = false;
        return false;
    }
    m_outputPath = program;
    // The machine's limits are read here, before the worker starts, and go to it as plain numbers.
    const ImageConversionJob::Machine machine{TheGeneralSettings()->MaxS, MinWorkAccelXYZ()};
    // From here on m_loaded tells whether the program was written, no longer whether the picture
    // was read.
    m_loaded = ImageConversionJob::Run(window, m_clock, m_image, settings, machine, m_inputPath, m_outputPath, m_error);
    if (!m_loaded)
        wxMessageDialog(window, wxString::FromUTF8(m_error), _("Import file"), wxOK | wxICON_ERROR | wxCENTRE)
            .ShowModal();
    return m_loaded;
}
