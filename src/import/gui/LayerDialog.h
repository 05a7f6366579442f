#pragma once

#include "import/LayerForm.h"
#include "widgets/gui/BaseDialog.h"

#include <utility>
#include <vector>

class myTextCtrl;
class ToolTable;
class wxButton;
class wxCheckBox;
class wxRadioBox;
class wxSizer;
class wxStaticBoxSizer;

// "Tool Settings": the machining values of one layer.
class LayerDialog : public BaseDialog {
public:
    // tools: for "Select Tool" and "Select Drill"; null disables them.
    LayerDialog(wxWindow* parent, ToolTable* tools);

    void SetForm(const LayerForm& form);
    // The values set, with each number as its field's check read it; a field
    // whose text is no number within its range keeps the value set (OK
    // refuses it first). Tools are chosen, never typed.
    LayerForm GetForm() const;
    void HideDrillSettings();

    wxCheckBox* m_layerEnabledCheck = nullptr;
    wxButton* m_selectToolButton = nullptr;
    myTextCtrl* m_toolNumberText = nullptr;
    myTextCtrl* m_zDepthText = nullptr;
    myTextCtrl* m_topMaterialText = nullptr;
    myTextCtrl* m_g0ZHeightText = nullptr;
    myTextCtrl* m_spindleSpeedText = nullptr;
    myTextCtrl* m_xyFeedText = nullptr;
    myTextCtrl* m_zFeedText = nullptr;
    wxButton* m_selectDrillButton = nullptr;
    myTextCtrl* m_drillToolText = nullptr;
    myTextCtrl* m_drillFeedText = nullptr;
    myTextCtrl* m_drillDepthText = nullptr;
    myTextCtrl* m_drillRetractText = nullptr;
    myTextCtrl* m_drillPeckText = nullptr;
    myTextCtrl* m_drillDwellText = nullptr;
    wxRadioBox* m_drillCycleRadio = nullptr;
    wxStaticBoxSizer* m_drillSizer = nullptr;
    wxSizer* m_panelSizer = nullptr;

private:
    void PickTool(myTextCtrl* field, int* tool);
    // The number fields and the form's values they show.
    std::vector<std::pair<myTextCtrl*, double*>> Numbers(LayerForm& form) const;

    ToolTable* m_tools;
    LayerForm m_shown;
};
