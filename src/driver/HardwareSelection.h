#pragma once

#include "foundation/TextMark.h"

#include "driver/ModuleInfoRecord.h"

#include <functional>
#include <string>
#include <vector>

// One entry of the detected or connected module list.
struct HardwareEntry {
    ModuleInfoRecord record;
    std::string text;
    int kind = 0;
    // The display name of a module that cannot be used (its text tells so), else empty.
    std::string problem;
    // A connected module that could not be reached or classified.
    bool IsProblem() const { return !text.empty() && text[0] == '('; }
};

// What the module buttons of the hardware set-up allow.
struct HardwareButtons {
    bool identify = false, connect = false, update = false, test = false, rename = false;
    bool up = false, down = false, disconnect = false;
};

enum class ConnectOutcome { Appended, InsertedFirst, NoSelection, Obsolete, NotAccepted, NeedsAxisControllerFirst };

// The two module lists of the hardware set-up and the rules for moving modules
// between them. The first connected module is the primary one and must be an
// axis controller. Entries and their texts always stay together.
class HardwareSelection {
public:
    using LabelFn = std::function<std::string(const ModuleInfoRecord&)>;
    static constexpr const char* kNoneFound = TextMark("-- none found --");

    explicit HardwareSelection(LabelFn label);

    static bool IsAxisControllerKind(int kind);
    static std::string ProblemText(const std::string& displayName);

    // --- filling ---
    void ClearConnected();
    // problemName: the module's display name when it cannot be used, else empty.
    void AddConnected(const ModuleInfoRecord& record, int kind, const std::string& problemName = {});
    void BeginScan();
    // A found module is listed unless the connected list shows it already.
    void AddFound(const ModuleInfoRecord& record, int kind);
    int FoundCount() const { return m_found; }

    // --- what the lists show ---
    const std::vector<HardwareEntry>& Detected() const { return m_detected; }
    const std::vector<HardwareEntry>& Connected() const { return m_connected; }
    // The detected list box's lines: the entries, or the none-found line.
    std::vector<std::string> DetectedLines() const;
    bool DetectedListEnabled() const { return !m_detected.empty() || m_found > 0; }
    int DetectedSelection() const { return m_detectedSel; }
    int ConnectedSelection() const { return m_connectedSel; }

    // --- selection and buttons ---
    void SelectDetected(int index);
    void SelectConnected(int index);
    HardwareButtons Buttons() const;
    bool MayReorderFirst() const;
    bool HasAxisControllerFirst() const;
    // Not empty, an axis controller first, no problem entry.
    bool ConfigValid() const;
    bool DemoEnabled() const { return ConfigValid(); }

    // --- moves ---
    // firmwareKind: the selected module's kind by its firmware check.
    // askName runs when a connected module has the same name, before the
    // entry's text is read (it may give the module an alias).
    ConnectOutcome Connect(int firmwareKind, const std::function<void(const ModuleInfoRecord&)>& askName);
    // Removing the primary axis controller without another one behind it.
    bool DisconnectNeedsConfirm() const;
    bool Disconnect();
    bool Up();
    bool Down();
    // The selected record (detected first), for rename; null without selection.
    const ModuleInfoRecord* SelectedRecord() const;
    // Reads the selected entry's text again after a rename.
    void RefreshSelectedText();

private:
    static int FindByMac(const std::vector<HardwareEntry>& list, const ModuleInfoRecord& record);
    bool NameInConnected(const ModuleInfoRecord& record) const;
    void RemoveProblemEntries();

    LabelFn m_label;
    std::vector<HardwareEntry> m_detected;
    std::vector<HardwareEntry> m_connected;
    int m_detectedSel = -1;
    int m_connectedSel = -1;
    int m_found = 0;
};
