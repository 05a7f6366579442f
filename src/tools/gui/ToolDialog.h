#pragma once

#include "tools/ToolDataForm.h"
#include "widgets/gui/BaseDialog.h"

#include <array>
#include <memory>

class ToolColourPicker;
class ToolTypeList;
class wxButton;
class wxCheckBox;
class wxChoice;
class wxImageList;
class wxListEvent;
class wxStaticText;
class wxTextCtrl;

// "Tool Data" ("Material properties" on plasma and waterjet machines):
// edits a private copy of one tool. The caller takes the copy with GetTool
// after OK; Cancel leaves its record alone.
class ToolDialog : public BaseDialog {
public:
    // Without a colour picker the path colour is kept and cannot be changed.
    ToolDialog(wxWindow* parent, const ToolRecord& tool, const ToolColourPicker* picker = nullptr);
    ~ToolDialog() override;

    void GetTool(ToolRecord& out) const;
    std::string DescribeTool() const { return m_form.DescribeTool(); }
    bool IsAutomatic() const;

private:
    void BuildControls();
    void Fill();
    void UpdateAutoName();
    ToolDataForm::Texts ReadTexts() const;
    ToolDataForm::Numbers ReadNumbers() const;
    wxTextCtrl* NumberField(wxWindow* parent, const wxString& name);

    void OnFieldText(int field);
    void OnTypeSelected(wxListEvent& event);
    void OnNameText(wxCommandEvent& event);
    void OnColourButton(wxCommandEvent& event);

    ToolDataForm m_form;
    const ToolColourPicker* m_picker;
    std::unique_ptr<wxImageList> m_images;
    ToolTypeList* m_typeList = nullptr;
    wxTextCtrl* m_name = nullptr;
    wxCheckBox* m_automatic = nullptr;
    wxTextCtrl* m_number = nullptr;
    wxTextCtrl* m_place = nullptr;
    std::array<wxStaticText*, ToolDataForm::NumFields> m_fieldLabels{};
    std::array<wxTextCtrl*, ToolDataForm::NumFields> m_fields{};
    std::array<wxStaticText*, ToolDataForm::NumFields> m_fieldUnits{};
    wxButton* m_colour = nullptr;
    std::array<wxTextCtrl*, ToolDataForm::NumOffsets> m_offsets{};
    wxChoice* m_altZ = nullptr;
    wxChoice* m_spindle = nullptr;
    wxChoice* m_orientation = nullptr;
    std::array<wxTextCtrl*, ToolDataForm::NumCuttingParams> m_cutting{};
};
