#pragma once

#include "import/BmpImageStack.h"
#include "import/BmpSettings.h"
#include "widgets/gui/BaseDialog.h"

#include <wx/image.h>

class BitmapWindows;
class ParaFile;
class myTextCtrl;
class wxButton;
class wxCheckBox;
class wxStaticText;
class wxChoice;

// The bitmap import dialog: edits the picture (turns, mirrors, grey and
// monochrome, crop, invert, undo), sets the workpiece size and the laser and
// scan settings, and shows the picture in a preview. "Start Conversion" ends
// it with wxID_OK; saving and converting are the caller's next steps.
class BMP_Import : public BaseDialog {
public:
    // The settings are loaded from guiSettings; the picture is copied.
    BMP_Import(wxWindow* parent, const wxImage& loaded, ParaFile& guiSettings);

    // The fields read into the settings.
    BmpSettings Settings();
    // Stores the fields' settings and makes them the last saved copy.
    [[nodiscard]] bool SaveSettings(ParaFile& file);
    const wxImage& CurrentImage() const { return m_stack.Current(); }
    int StackIndex() const { return m_stack.Index(); }
    double PreviewScale() const { return m_previewScale; }
    BitmapWindows& Preview() { return *m_preview; }

private:
    enum class PendingPick { None, Crop, Mono };

    void BuildImagePage(wxWindow* page);
    void BuildStrategyPage(wxWindow* page);
    void ConnectHandlers();

    void SettingsToControls();
    void ControlsToSettings();
    void UpdateDerivedValues();
    void UpdateWorkpieceSize();
    void UpdatePreview();
    void PushImage(const wxImage& image, bool derived);
    void Undo();
    void OnRotate();
    void StartPick(PendingPick pick, const wxString& caption, const wxString& text);
    void OnPreviewReleased();
    void OnSizeText(bool width);
    void OnKeepAspect();
    void OnWorkFeedText();
    void SetGuarded(myTextCtrl* field, const wxString& text);

    BmpImageStack<wxImage> m_stack;
    BmpSettings m_settings;
    BmpSettings m_lastSaved;
    double m_maxS = 0;
    double m_previewScale = 1.0;
    double m_imageWidth = 0, m_imageHeight = 0;
    bool m_guard = false;
    PendingPick m_pending = PendingPick::None;

    BitmapWindows* m_preview = nullptr;
    wxButton* m_undo = nullptr;
    myTextCtrl* m_angle = nullptr;
    myTextCtrl* m_gamma = nullptr;
    myTextCtrl* m_pixelWidth = nullptr;
    myTextCtrl* m_pixelHeight = nullptr;
    myTextCtrl* m_width = nullptr;
    myTextCtrl* m_height = nullptr;
    wxCheckBox* m_keepAspect = nullptr;
    wxCheckBox* m_originalSize = nullptr;
    // Why "Original size" cannot act: the picture states no resolution.
    wxStaticText* m_noResolution = nullptr;
    myTextCtrl* m_pwrWhite = nullptr;
    myTextCtrl* m_pwrBlack = nullptr;
    myTextCtrl* m_pwrSkip = nullptr;
    myTextCtrl* m_noise = nullptr;
    myTextCtrl* m_lineDist = nullptr;
    myTextCtrl* m_feed = nullptr;
    myTextCtrl* m_delay = nullptr;
    myTextCtrl* m_resolution = nullptr;
    wxChoice* m_origin = nullptr;
    wxChoice* m_scanDir = nullptr;
    wxCheckBox* m_bidirectional = nullptr;
    myTextCtrl* m_turningLoop = nullptr;
};
