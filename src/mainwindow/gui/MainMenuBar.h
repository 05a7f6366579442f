#pragma once

#include <array>
#include <functional>

class wxFrame;
class wxMenu;
class wxMenuItem;
class wxString;

// The main window's menu bar: every item with its label, help text and id,
// one pointer per item. An item stays disabled until a handler is bound to
// it, so a menu never offers an operation that does nothing.
class MainMenuBar {
public:
    enum class Item {
        // File
        FileOpen,
        CreateNcFile,
        ImportDrawing,
        FileClose,
        ImportSettings,
        ExportSettings,
        Quit,
        // Configuration
        ConfigMachine,
        Offsets,
        Tools,
        Hardware,
        Camera,
        Hotkeys,
        Macros,
        Users,
        Language,
        GuiSettings,
        Modbus,
        CalibPwm,
        AxisCompensation,
        SpindleMapping,
        // User
        Login,
        Logout,
        // Support
        RemoteSupport,
        CheckUpdates,
        SupportRequest,
        LogfileOptions,
        // Help
        UserManual,
        ReferenceManual,
        OnlineHelp,
        About,
        Count
    };
    static constexpr int ItemCount = static_cast<int>(Item::Count);

    // Builds the five menus and sets the bar on frame.
    explicit MainMenuBar(wxFrame& frame);

    wxMenuItem* ItemOf(Item item) const { return m_items[Index(item)]; }
    int IdOf(Item item) const;
    // Where the recent-files submenu goes (second entry).
    wxMenu* FileMenu() const { return m_file; }
    // Runs handler when the item is chosen and enables it (as the gate allows).
    void Bind(Item item, std::function<void()> handler);
    bool IsBound(Item item) const { return m_bound[Index(item)]; }
    // Enables only a bound item the gate allows; an unbound one stays greyed.
    void Enable(Item item, bool enable);
    // Whether the current user may use an item; silent false may tell the
    // user why not. Asked when items are enabled and again before a handler
    // runs, so an item enabled under a previous user still refuses.
    using Gate = std::function<bool(Item item, bool silent)>;
    void SetGate(Gate gate);
    // Enables every bound item by the gate, after a log-in or log-out.
    void ApplyGate();
    bool Allows(Item item, bool silent) const { return !m_gate || m_gate(item, silent); }
    void SetLabel(Item item, const wxString& label);

private:
    static int Index(Item item) { return static_cast<int>(item); }

    wxFrame& m_frame;
    wxMenu* m_file = nullptr;
    std::array<wxMenuItem*, ItemCount> m_items{};
    std::array<bool, ItemCount> m_bound{};
    std::array<bool, ItemCount> m_wanted{};
    Gate m_gate;
};
