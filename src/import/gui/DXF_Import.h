#pragma once

#include "import/DxfImportForm.h"
#include "widgets/gui/BaseDialog.h"

#include <map>
#include <string>

class DXF_Settings;
class LayerListCtrl;
class PostProcessor;
class ToolTable;
class wxButton;
class wxCheckBox;
class wxListEvent;
class wxRadioBox;
class wxStaticBoxSizer;
class wxStaticText;
class wxTextCtrl;

// The DXF import dialog: the drawing's layers and extents, the global
// machining values and the extras. Every change is applied to the post
// processor and its layers at once; the caller converts after OK.
class DXF_Import : public BaseDialog {
public:
    // settings: loaded by the caller, edited here. tools: for the tool
    // selection; null disables it.
    DXF_Import(wxWindow* parent, PostProcessor& pp, DXF_Settings& settings, ToolTable* tools);

    // Controls into the settings' state and the enabling; no change events.
    void ShowSettings();
    void SetDefaults();
    void UpdateExtremas();

    wxTextCtrl* TextField(const std::string& name) const;
    bool SaveRequested() const;
    LayerListCtrl& Layers() { return *m_layerList; }

private:
    wxCheckBox* Check(wxWindow* parent, wxSizer* sizer, const wxString& label, const char* name, bool on);
    void Changed();
    void OnNumber(const DxfImportForm::NumberField& field);
    void OnCheck(const std::string& name, bool on);
    void OnLayerRightClick();
    void UpdateRelativeSafeZ();

    PostProcessor& m_pp;
    DXF_Settings& m_settings;
    DxfImportForm m_form;
    ToolTable* m_tools;
    LayerListCtrl* m_layerList = nullptr;
    std::map<std::string, wxTextCtrl*> m_fields;
    std::map<std::string, wxCheckBox*> m_checks;
    wxRadioBox* m_global = nullptr;
    wxRadioBox* m_offset = nullptr;
    wxRadioBox* m_drillCycle = nullptr;
    wxButton* m_selectTool = nullptr;
    wxButton* m_selectDrill = nullptr;
    wxStaticText* m_safeZLabel = nullptr;
    wxStaticText* m_relSafeZLabel = nullptr;
    wxStaticBoxSizer* m_drillBox = nullptr;
    wxTextCtrl* m_extremas[9] = {};
};
