#pragma once

#include "import/ProfileView.h"

#include <wx/dialog.h>

#include <memory>
#include <string>

class BasicDrawPanel;
class PostProcessor;
class wxButton;
class wxFileDialog;
class wxRadioBox;
class wxStaticText;

// The set-up of a cut on a hot-wire foam cutter: a profile file for the east
// side and, unless the west side uses the same, one for the west side, with
// the sides' and the workpiece's settings and a view of the profiles. The
// profiles are not read yet, so the view stays empty and nothing is written.
class HotwireDialog : public wxDialog {
public:
    HotwireDialog(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                  const wxSize& size = wxDefaultSize);
    ~HotwireDialog() override;

    // Profile loaders of a side ("East" or "West"); they read nothing yet.
    int LoadDxfProfile(const std::string& side);
    int LoadDatProfile(const std::string& side);

    // Pan 0, 0 and zoom 1, redrawn when something was drawn.
    void ResetView();

    const PostProcessor& Profiles() const { return *m_postProcessor; }
    ProfileView& View() { return m_view; }
    BasicDrawPanel* DrawPanel() const { return m_drawPanel; }

private:
    void OnEastOpenFile(wxCommandEvent& event);
    void OnWestFileType(wxCommandEvent& event);
    void OnWestOpenFile(wxCommandEvent& event);
    // Shows the file dialog with the wildcard; the chosen path, or empty.
    std::string ChooseFile(const wxString& wildcard);
    void Load(int type, const std::string& side); // 0 dxf, 1 dat

    ProfileView m_view;
    std::unique_ptr<PostProcessor> m_postProcessor;
    BasicDrawPanel* m_drawPanel = nullptr;
    wxFileDialog* m_fileDialog = nullptr;
    wxRadioBox* m_eastType = nullptr;
    wxButton* m_eastOpen = nullptr;
    wxStaticText* m_eastFile = nullptr;
    wxRadioBox* m_westType = nullptr;
    wxButton* m_westOpen = nullptr;
    wxStaticText* m_westFile = nullptr;
};
