#pragma once

#include "io/IoSignalEditor.h"
#include "modbus/gui/IoAssignDialog.h"
#include "widgets/gui/BaseDialog.h"

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

struct AxisConflict;
class ConfigModel;
class ConfigSaver;
class GuiParameters;
class IoSignalsPage;
class wxButton;
class wxCheckBox;
class wxChoice;
class wxComboBox;
class wxListBox;
class wxListCtrl;
class wxNotebook;
class wxPanel;
class wxRadioButton;
class wxSlider;
class wxStaticBitmap;
class wxStaticText;
class wxTextCtrl;

// The machine configuration in ten pages. The dialog moves values between
// its controls and a ConfigModel, which holds the working copies and the
// rules. Save first checks every changed number against its range; then,
// with a saver bound, stores everything in one step and ends the modal loop
// with wxID_OK only when that succeeded; a refusal or a failed write keeps
// the dialog open with every edit. Cancel and the close box ask once before
// edits are dropped.
class ConfigDialog : public BaseDialog {
public:
    enum Page {
        GeneralPage,
        AssignPage,
        AxesPage,
        ExtrasPage,
        IoPage,
        JogPage,
        SpecialPage,
        SafetyPage,
        VariablesPage,
        MaintenancePage,
        NumPages
    };

    ConfigDialog(wxWindow* parent, ConfigModel& model, GuiParameters& gui);

    // The saver Save runs before the dialog closes; it must outlive the
    // dialog's modal loop. Without one Save only checks and closes.
    void BindSaver(ConfigSaver* saver) { m_saver = saver; }

    // Opens the advanced options of a row's axis ("<row>: <name>"), which
    // save themselves; gives the homing policy they stored, or nothing when
    // they were cancelled. Without one the rows' buttons are disabled.
    using AxisOptionsOpener = std::function<std::optional<int>(wxWindow* parent, int row, const wxString& label)>;
    void BindAxisOptions(AxisOptionsOpener opener);
    // The Step/Dir mode of a row's axis (above 0: with Modbus), shown in the
    // rows' signal column; without it every row shows plain Step/Dir.
    using StepModeOf = std::function<int(int row)>;
    void BindStepModes(StepModeOf stepModes);

    // The I/O page edits this mapping in place; Cancel puts it back as it
    // was at binding, a successful save publishes it. Without an opener each
    // add or edit opens an IoAssignDialog.
    void BindIo(IoAssignDialog::Services services, IoSignalEditor::SessionOpener opener = {});
    IoSignalsPage* IoSignals() const { return m_ioPage; }

    // The language catalogs offered on the general page; choosing one loads
    // it at once through `load`, Save stores it and says that open windows
    // keep their texts. Without this the choice stays empty and disabled.
    using LanguageLoad = std::function<void(const std::string& language)>;
    void BindLanguages(const std::vector<std::string>& names, LanguageLoad load);
    wxChoice* LanguageChoice() const { return m_language; }
    wxRadioButton* DoorModeButton(int mode) const { return m_doorMode[static_cast<size_t>(mode)]; }
    wxTextCtrl* ReducedSpeedField() const { return m_reducedSpeed; }
    enum ExtrasBoxId { ShowM4Box, ShowM7Box, NumExtrasBoxes };
    wxCheckBox* ExtrasBox(ExtrasBoxId id) const { return m_extrasBoxes[static_cast<size_t>(id)]; }
    // Jog S-curve time (ms), rate (%) and minimum speed (mm/s).
    wxTextCtrl* SCurveField(int k) const { return m_sCurve[static_cast<size_t>(k)]; }
    // A number field of the general pages by its setting's key (none when
    // the key has no field).
    wxTextCtrl* NumberFieldOf(const std::string& key) const;
    // A check box of the general pages by its setting's key.
    wxCheckBox* FlagBoxOf(const std::string& key) const;
    // A choice whose index is stored, by its setting's key.
    wxChoice* IndexChoiceOf(const std::string& key) const;
    wxCheckBox* CvAccelerationBox() const { return m_cvLimited; }
    wxRadioButton* DrumAxisButton(int drumAxis) const; // 1, 0 or -1
    wxCheckBox* MaintenanceBox(int row) const { return m_maintenance[static_cast<size_t>(row)].box; }
    wxTextCtrl* MaintenanceField(int row) const { return m_maintenance[static_cast<size_t>(row)].field; }
    wxCheckBox* PdfBox() const { return m_pdfBox; }
    wxTextCtrl* PdfNameField() const { return m_pdfName; }
    wxChoice* WatchModeChoice() const { return m_watchMode; }
    wxButton* WatchFolderButton() const { return m_watchBrowse; }

    // Reads every page into the model and saves it. Tells the operator what
    // failed (file and reason, or the axis value the store would have
    // changed, with its field shown) and whether I/O edits could not be
    // stored; then the backup advice. False when nothing was saved.
    bool SaveSettings(ConfigSaver& saver);

    ConfigModel& Model() { return m_model; }
    wxNotebook* Notebook() const { return m_notebook; }
    wxChoice* KindChoice() const { return m_kind; }
    wxChoice* DisplayUnitChoice() const { return m_displayInch; }
    wxTextCtrl* DescriptionField() const { return m_description; }
    wxTextCtrl* WatchFolderField() const { return m_watchFolder; }
    enum GeneralChoiceId { TransformRestoreChoice, SurfaceRestoreChoice, ToolChangeChoice, G53Choice, UpdateChoice };
    wxChoice* GeneralChoice(GeneralChoiceId id) const { return m_generalChoices[static_cast<size_t>(id)]; }
    wxChoice* LayoutChoice() const { return m_layout; }
    wxChoice* GantryChoice() const { return m_gantry; }
    wxChoice* RowTypeChoice(int row) const { return m_rowTypes[static_cast<size_t>(row)]; }
    wxChoice* RowNameChoice(int row) const { return m_rowNames[static_cast<size_t>(row)]; }
    wxButton* RowAdvancedButton(int row) const { return m_rowAdvanced[static_cast<size_t>(row)]; }
    wxChoice* AxisSelector() const { return m_axisSelector; }
    wxChoice* VelocityUnitChoice() const { return m_velocityUnit; }
    wxTextCtrl* AxisField(int k) const { return m_axisFields[static_cast<size_t>(k)]; }
    wxStaticText* AxisUnit(int k) const { return m_axisUnits[static_cast<size_t>(k)]; }
    enum AxisBoxId {
        DisplayBox,
        HandwheelBox,
        DirInvertedBox,
        SlaveInvertedBox,
        HomeExcludeBox,
        ExcludeG28Box,
        InchingBox,
        NumAxisBoxes
    };
    wxCheckBox* AxisBox(int k) const { return m_axisBoxes[static_cast<size_t>(k)]; }
    wxChoice* HomeSwitchChoice() const { return m_homeSwitch; }
    wxChoice* OutputTypeChoice() const { return m_outputType; }
    wxButton* DriveCalculatorButton() const { return m_driveCalculator; }
    wxButton* StepCalculatorButton() const { return m_stepCalculator; }
    wxChoice* RowSignalChoice(int row) const { return m_rowSignals[static_cast<size_t>(row)]; }
    wxRadioButton* WarnHomeButton(int code) const { return m_warnHome[static_cast<size_t>(code)]; }
    wxCheckBox* SafetyBox(int k) const { return m_safetyBoxes[static_cast<size_t>(k)]; }
    wxListBox* SpeedList() const { return m_speedList; }
    wxButton* AddSpeedButton() const { return m_addSpeed; }
    wxButton* AddStepButton() const { return m_addStep; }
    wxChoice* TangentialModeChoice() const { return m_tangentialMode; }
    wxButton* DeleteSpeedButton() const { return m_deleteSpeed; }
    wxButton* DeleteStepButton() const { return m_deleteStep; }
    wxListBox* StepList() const { return m_stepList; }
    wxChoice* HotkeyChoice(int k) const { return m_hotkeys[static_cast<size_t>(k)]; }
    wxComboBox* WheelCombo(int k) const { return m_wheelCombos[static_cast<size_t>(k)]; }
    // The hand-wheel's sliders with their value texts, and its jog mode pair.
    wxSlider* WheelAccSlider() const { return m_wheelAcc; }
    wxSlider* WheelFilterSlider() const { return m_wheelFilter; }
    wxStaticText* WheelAccText() const { return m_wheelAccText; }
    wxStaticText* WheelFilterText() const { return m_wheelFilterText; }
    wxRadioButton* WheelPositionMode() const { return m_wheelPositionMode; }
    wxRadioButton* WheelVelocityMode() const { return m_wheelVelocityMode; }
    wxListCtrl* VariableListCtrl() const { return m_variableList; }
    wxTextCtrl* VariableField() const { return m_variableField; }
    wxCheckBox* KeepoutActive() const { return m_keepoutActive; }
    wxCheckBox* KeepoutFace(int face) const { return m_keepoutBoxes[static_cast<size_t>(face)]; }
    wxTextCtrl* KeepoutField(int face) const { return m_keepoutFields[static_cast<size_t>(face)]; }
    // The kind-specific controls of the special page: laser, drum, plasma, knife, foam.
    const std::vector<wxWindow*>& SpecialGroup(int group) const { return m_specialGroups[static_cast<size_t>(group)]; }
    enum SpecialGroupId { LaserGroup, DrumGroup, PlasmaGroup, KnifeGroup, FoamGroup, NumSpecialGroups };

    // Axis field order of AxisField.
    enum AxisFieldId {
        ResolutionField,
        MaxVelocityField,
        RefVelocityField,
        StopAccelerField,
        WorkAccelerField,
        MinPositionField,
        MaxPositionField,
        HomePositionField,
        InchingField,
        MaxJerkField,
        HomeOffsetField,
        SlaveOffsetField,
        HomeToleranceField,
        BacklashField,
        NumAxisFields
    };

private:
    struct NumberField {
        wxTextCtrl* field;
        double* value; // in the model's settings records
        std::string key;
    };
    struct FlagBox {
        wxCheckBox* box;
        bool* value;
        std::string key;
    };
    struct IndexChoice {
        wxChoice* choice;
        int32_t* value;
        std::string key;
    };
    // A number checked against its range on Save when its text is no longer
    // the one the dialog showed.
    struct CheckedField {
        wxTextCtrl* field;
        std::string key;
        wxString label;
        wxString shown;
    };

    wxPanel* AddPage(const wxString& title);
    wxTextCtrl* AddNumber(wxWindow* page, wxSizer* grid, const wxString& label, double* value, const char* key);
    wxCheckBox* AddFlag(wxWindow* page, wxSizer* sizer, const wxString& label, bool* value, const char* key = "");
    // A choice whose selected index is the stored value; a stored index
    // outside the items is brought in and counts as a change.
    wxChoice* AddIndexChoice(wxWindow* page, wxSizer* grid, const wxString& label,
                             std::initializer_list<wxString> items, int32_t* value, const char* key = "");
    // Checks the field against its range on Save; what is typed is never filtered.
    void CheckRange(wxTextCtrl* field, const std::string& key, const wxString& label);
    // The first changed number outside its range, told to the operator with
    // its page shown and the field focused; false when there was one.
    bool AcceptRanges();
    // The typed # variables and set keep-out faces; false (told, shown) for
    // the first outside its range.
    bool AcceptVariablesPage();
    void OnSave();
    void BuildGeneral();
    void BuildAssign();
    void ShowOrientation();
    void BuildAxes();
    void BuildExtras();
    void BuildIo();
    void BuildJog();
    void BuildSpecial();
    void BuildSafety();
    void BuildVariables();
    void BuildMaintenance();

    void ShowAssignment();
    void ShowAxis();
    bool CheckAxis();
    // The axis fields the operator changed, checked against their ranges;
    // false (told, the field focused) when one is outside.
    bool AcceptAxisRanges();
    void ShowHomeSwitchPosition();
    void ShowOutsideSwitchPosition();
    // Shows the axis, page and field of a value the save refused, and says why.
    void ShowConflict(const AxisConflict& conflict);
    void SetAxisText(int k, const wxString& text);
    void ShowInching(bool on);
    void UpdateCvAcceleration();
    void UpdateProjection();
    void OpenStepCalculator();
    void FillJog();
    void UpdateJogButtons();
    void FillVariables();
    void ShowKeepout();
    void UpdateSpecialEnabling();
    void ReadBack();
    bool CollectModified();
    // True when the edits may be dropped (nothing changed or Yes).
    bool AskDiscard();
    void OnModified() { m_modified = true; }

    ConfigModel& m_model;
    GuiParameters& m_gui;
    ConfigSaver* m_saver = nullptr;
    bool m_modified = false;
    std::vector<CheckedField> m_checked;
    wxNotebook* m_notebook = nullptr;
    std::vector<NumberField> m_numbers;
    std::vector<FlagBox> m_flags;
    std::vector<IndexChoice> m_indexChoices;
    std::array<wxChoice*, 5> m_generalChoices{};
    std::vector<wxTextCtrl*> m_trackedTexts;

    wxChoice* m_kind = nullptr;
    wxTextCtrl* m_description = nullptr;
    wxChoice* m_displayInch = nullptr;
    wxChoice* m_watchMode = nullptr;
    wxTextCtrl* m_watchFolder = nullptr;
    wxButton* m_watchBrowse = nullptr;
    wxChoice* m_layout = nullptr;
    wxChoice* m_gantry = nullptr;
    wxChoice* m_homingOrder = nullptr;
    wxChoice* m_gantryHoming = nullptr;
    wxChoice* m_backlash = nullptr;
    wxChoice* m_treatW = nullptr;
    std::array<wxRadioButton*, 4> m_origin{}; // by origin corner value
    wxStaticBitmap* m_orientationPicture = nullptr;
    std::array<wxChoice*, 8> m_rowTypes{};
    std::array<wxChoice*, 8> m_rowNames{};
    std::array<wxButton*, 8> m_rowAdvanced{};
    std::array<wxChoice*, 8> m_rowSignals{};
    AxisOptionsOpener m_axisOptions;
    StepModeOf m_stepModes;
    void ShowSignals();

    wxChoice* m_axisSelector = nullptr;
    wxChoice* m_velocityUnit = nullptr;
    int m_shownChannel = -1;
    double m_velocityFactor = 1;
    std::array<wxTextCtrl*, NumAxisFields> m_axisFields{};
    std::array<wxString, NumAxisFields> m_axisShown; // the texts last put there
    std::array<wxStaticText*, NumAxisFields> m_axisUnits{};
    int m_shownSelection = -1;
    std::array<wxCheckBox*, NumAxisBoxes> m_axisBoxes{};
    wxChoice* m_homeSwitch = nullptr;
    wxChoice* m_outputType = nullptr;
    wxButton* m_driveCalculator = nullptr;
    wxButton* m_stepCalculator = nullptr;

    wxListBox* m_speedList = nullptr;
    wxListBox* m_stepList = nullptr;
    wxCheckBox* m_includeRapid = nullptr;
    wxButton* m_addSpeed = nullptr;
    wxButton* m_addStep = nullptr;
    wxChoice* m_tangentialMode = nullptr;
    wxButton* m_deleteSpeed = nullptr;
    wxButton* m_deleteStep = nullptr;
    std::array<wxChoice*, 4> m_hotkeys{};
    std::array<wxComboBox*, 8> m_wheelCombos{};
    std::array<wxString, 8> m_wheelLabels;
    std::array<wxString, 8> m_wheelShown; // the texts last put there
    wxSlider* m_wheelAcc = nullptr;
    wxSlider* m_wheelFilter = nullptr;
    wxStaticText* m_wheelAccText = nullptr;
    wxStaticText* m_wheelFilterText = nullptr;
    wxRadioButton* m_wheelPositionMode = nullptr;
    wxRadioButton* m_wheelVelocityMode = nullptr;

    std::array<std::vector<wxWindow*>, NumSpecialGroups> m_specialGroups;
    wxCheckBox* m_thcLimits = nullptr;
    std::array<wxRadioButton*, 3> m_drumAxis{}; // B projection, A projection, none
    wxTextCtrl* m_drumX = nullptr;
    wxTextCtrl* m_drumY = nullptr;
    wxCheckBox* m_cvLimited = nullptr;
    wxCheckBox* m_displayOverride = nullptr; // offered only with the feed rate shown; saved either way
    wxTextCtrl* m_cvAcceler = nullptr;
    std::array<wxTextCtrl*, 2> m_thcVolts{};

    std::array<wxRadioButton*, 4> m_warnHome{};
    std::array<wxCheckBox*, 4> m_safetyBoxes{};
    wxCheckBox* m_homeAfterStop = nullptr;
    wxRadioButton* m_homeAlways = nullptr;
    wxRadioButton* m_homeMoving = nullptr;
    std::array<wxRadioButton*, 2> m_redundant{};
    wxTextCtrl* m_safeZ = nullptr;
    wxCheckBox* m_runFromRapid = nullptr;

    wxListCtrl* m_variableList = nullptr;
    wxTextCtrl* m_variableField = nullptr;
    wxStaticText* m_variableDescription = nullptr;
    wxCheckBox* m_showAll = nullptr;
    wxCheckBox* m_keepoutActive = nullptr;
    std::array<wxCheckBox*, 6> m_keepoutBoxes{};
    std::array<wxTextCtrl*, 6> m_keepoutFields{};
    std::array<wxString, 6> m_keepoutLabels;
    std::array<wxString, 6> m_keepoutShown; // as the dialog opened
    std::array<wxRadioButton*, 2> m_startup{};

    struct MaintenanceRow {
        wxCheckBox* box;
        wxTextCtrl* field;
        double* value;
    };
    std::vector<MaintenanceRow> m_maintenance;

    // Input/output page.
    IoSignalsPage* m_ioPage = nullptr;
    // Drops the page's unsaved I/O edits and ends with Cancel.
    void EndCancelled();

    // Language choice, door mode, display buttons and S-curve fields.
    wxChoice* m_language = nullptr;
    std::vector<std::string> m_languageNames; // the catalogues, in the choice's order
    LanguageLoad m_loadLanguage;
    bool m_languageChanged = false;
    std::array<wxRadioButton*, 4> m_doorMode{};
    wxTextCtrl* m_reducedSpeed = nullptr;
    std::array<wxCheckBox*, NumExtrasBoxes> m_extrasBoxes{};
    std::array<wxTextCtrl*, 3> m_sCurve{};
    void BuildDoorMode(wxWindow* page, wxSizer* sizer);
    wxCheckBox* m_pdfBox = nullptr;
    wxTextCtrl* m_pdfName = nullptr;
};
