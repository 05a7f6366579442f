#pragma once

#include "io/IoPin.h"

#include <wx/dialog.h>
#include <wx/timer.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class DoriVozevu;
class IoMapping;
class IoModuleBase;
class LogicArray;
class Modbus;
class ModbusDevice;
class ModbusRegister;
class wxCheckBox;
class wxCheckListBox;
class wxChoice;
class wxListBox;
class wxStaticText;
class wxTextCtrl;

// Where a signal comes from or goes to: a module pin, a logic-array net
// (inputs) or a bit of a Modbus register, with number, name, polarity and an
// analogue range. It never changes the mapping: the caller applies what OK
// returns. Checking an output pin switches that output at once.
//
// Register picking for other dialogs: IoAssignDialog::PickModbusRegister.
class IoAssignDialog : public wxDialog {
public:
    struct Services {
        IoMapping& mapping;
        Modbus* modbus = nullptr;
        const LogicArray* logic = nullptr;
        // Outputs switch by their bit in the module's output word, sent at
        // once: the dialog opens only while the machine is idle.
        DoriVozevu* driver = nullptr;
    };

    IoAssignDialog(wxWindow* parent, Services services);
    ~IoAssignDialog() override;

    bool EditInput(bool isNew, int& number, IoPin& pin, std::string& name, bool& invert);
    bool EditOutput(bool isNew, int& number, IoPin& pin, std::string& name, int32_t safetyLevel);
    // OK with a register chosen: the register (read access) and true; OK with
    // only a device: null and false; Cancel: unchanged and false.
    bool SelectModbusRegister(ModbusRegister*& reg);

    // The modal register choice in one call, for the axis options and others.
    static bool PickModbusRegister(wxWindow* parent, IoMapping& mapping, Modbus& modbus, ModbusRegister*& reg);

    void SetRange(bool hasRange, double valueMin, double valueMax, int regMin, int regMax);
    bool HasRange() const { return m_hasRange; }
    void GetRange(double& valueMin, double& valueMax, int& regMin, int& regMax) const;

    // The 100 ms refresh of the input states.
    void RefreshStates();

    wxTextCtrl* NumberField() const { return m_number; }
    wxTextCtrl* DescriptionField() const { return m_description; }
    wxChoice* TypeChoice() const { return m_type; }
    wxCheckBox* ActiveLowBox() const { return m_activeLow; }
    wxListBox* SourceList() const { return m_sources; }
    wxListBox* RegisterList() const { return m_registers; }
    wxCheckListBox* PinList() const { return m_pins; }
    // Simulated operator actions on the lists (as the list events do).
    void ChooseSource(int index);
    void ChoosePin(int row);
    void CheckPin(int row, bool on);
    void ChooseRegister(int row);

private:
    enum class SourceKind { None, ModulePin, Net, Modbus };
    struct Source {
        IoModuleBase* module = nullptr;
        const ModbusDevice* device = nullptr;
        bool logic = false;
    };

    void FillModuleList();
    void SelectPin(const IoPin& pin);
    // Empties pin and register lists; false without a chosen source.
    bool ClearPinLists();
    void FillInputPins();
    void FillOutputPins();
    void FillModbus(bool write);
    void TakeSelectedPin();
    void UpdateRangeControls();
    void OnModuleSelected(int selection);
    void OnPinChecked(int row);
    void ReadRanges();
    int NumberInField() const;
    IoModuleBase* SelectedModule() const;
    const ModbusDevice* SelectedDevice() const;
    void SwitchOutput(IoModuleBase& module, int pin, bool on);

    Services m_services;
    bool m_isOutput = false;
    bool m_registerMode = false;
    bool m_hasRange = false;
    double m_valueMin = 0.0, m_valueMax = 1.0;
    int m_regMin = 0, m_regMax = 1;
    int m_sourceIndex = -1;
    SourceKind m_sourceKind = SourceKind::None;
    int m_pin = 0;
    int m_register = -1;
    int m_bit = 0;
    bool m_showAlways = false;
    bool m_isEstop = false;
    bool m_needsMainModule = false;
    std::vector<Source> m_sourceTable;
    std::vector<int> m_pinTable;
    std::vector<const ModbusRegister*> m_registerTable;
    wxTimer m_timer;

    wxTextCtrl* m_number = nullptr;
    wxChoice* m_type = nullptr;
    wxCheckBox* m_activeLow = nullptr;
    wxTextCtrl* m_description = nullptr;
    wxCheckBox* m_estop = nullptr;
    wxTextCtrl* m_valueFrom = nullptr;
    wxTextCtrl* m_valueTo = nullptr;
    wxTextCtrl* m_regFrom = nullptr;
    wxTextCtrl* m_regTo = nullptr;
    wxStaticText* m_pinHeader = nullptr;
    wxListBox* m_sources = nullptr;
    wxListBox* m_registers = nullptr;
    wxCheckListBox* m_pins = nullptr;
};
