/*
 * Builds the main window's menus and decides when each entry can be chosen. The constructor
 * creates the entries greyed out; Bind attaches a handler and asks for the entry to be enabled.
 * Enable records that wish and combines it with IsBound and Allows, so ApplyGate can work out the
 * state again from the stored wishes when the gate's answers change.
 */
#include "mainwindow/gui/MainMenuBar.h"

#include <wx/frame.h>
#include <wx/intl.h>
#include <wx/menu.h>

namespace {

struct ItemText {
    MainMenuBar::Item item;
    const char* label;
    const char* help;
};

// text.help must not be null. An empty one is not looked up, because in gettext catalogs the empty
// key belongs to the header.
wxMenuItem* Add(wxMenu* menu, const ItemText& text, int id = wxID_ANY)
{
    wxMenuItem* item = menu->Append(id == wxID_ANY ? wxWindow::NewControlId() : id, wxGetTranslation(text.label),
                                    *text.help ? wxGetTranslation(text.help) : wxString());
    item->Enable(false);
    return item;
}

} // namespace

MainMenuBar::MainMenuBar(wxFrame& frame) : m_frame(frame)
{
    using I = Item;
    // wxTRANSLATE only marks the texts; Add translates them here, so entries keep the language in
    // force when the bar was built.
    auto put = [this](wxMenu* menu, const ItemText& text, int id = wxID_ANY) {
        m_items[Index(text.item)] = Add(menu, text, id);
    };

    m_file = new wxMenu;
    // The tests and the toolkit's own open shortcut know this id.
    put(m_file, {I::FileOpen, wxTRANSLATE("Open NC-File..."), wxTRANSLATE("open program file")}, wxID_OPEN);
    put(m_file, {I::CreateNcFile, wxTRANSLATE("Create NC-File"), wxTRANSLATE("Create a empty NC-file")});
    put(m_file, {I::ImportDrawing, wxTRANSLATE("Import Drawing"), wxTRANSLATE("Import plt,dxf,ai,eps,ps files")});
    put(m_file, {I::FileClose, wxTRANSLATE("Close NC-File"), ""});
    m_file->AppendSeparator();
    put(m_file, {I::ImportSettings, wxTRANSLATE("Import settings"), wxTRANSLATE("load parameter settings")});
    put(m_file, {I::ExportSettings, wxTRANSLATE("Export settings"), wxTRANSLATE("save parameter settings")});
    // The part after the tab is the shortcut and belongs to the text looked up, so a translation
    // has to carry it too.
    put(m_file, {I::Quit, wxTRANSLATE("Quit\tAlt-F4"), wxTRANSLATE("Quit the application")});

    auto* config = new wxMenu;
    put(config, {I::ConfigMachine, wxTRANSLATE("Machine..."), wxTRANSLATE("configure machine parameters")});
    put(config, {I::Offsets, wxTRANSLATE("Offsets..."), wxTRANSLATE("edit workpiece offsets G54..G59")});
    put(config, {I::Tools, wxTRANSLATE("Tools..."), ""});
    put(config, {I::Hardware, wxTRANSLATE("Hardware..."), wxTRANSLATE("select controller hardware")});
    put(config, {I::Camera, wxTRANSLATE("Cameras..."), wxTRANSLATE("Show and setup cameras")});
    put(config, {I::Hotkeys, wxTRANSLATE("Hotkeys..."), ""});
    put(config, {I::Macros, wxTRANSLATE("Macros..."), ""});
    put(config, {I::Users, wxTRANSLATE("User..."), wxTRANSLATE("select User and Rights")});
    put(config, {I::Language, wxTRANSLATE("Language..."), ""});
    auto* calibration = new wxMenu;
    put(calibration, {I::CalibPwm, wxTRANSLATE("PWM output"), ""});
    put(calibration, {I::AxisCompensation, wxTRANSLATE("Axis Compensation"), ""});
    put(calibration, {I::SpindleMapping, wxTRANSLATE("Spindle mapping"), ""});
    config->AppendSubMenu(calibration, _("Calibration"));
    put(config, {I::GuiSettings, wxTRANSLATE("GUI-Settings"), ""});
    put(config, {I::Modbus, wxTRANSLATE("Modbus..."), ""});

    auto* user = new wxMenu;
    put(user, {I::Login, wxTRANSLATE("Login..."), wxTRANSLATE("Login as User")});
    put(user, {I::Logout, wxTRANSLATE("Logout..."), wxTRANSLATE("Logout")});

    auto* support = new wxMenu;
    put(support, {I::RemoteSupport, wxTRANSLATE("Remote Support"), wxTRANSLATE("Acception of remote support")});
    put(support, {I::CheckUpdates, wxTRANSLATE("Check for Updates"), wxTRANSLATE("Check availability of Updates")});
    put(support,
        {I::SupportRequest, wxTRANSLATE("Send Error Report"), wxTRANSLATE("Send a error report to the support team")});
    put(support, {I::LogfileOptions, wxTRANSLATE("Logfile settings..."),
                  wxTRANSLATE("configure how detailed log messages are")});

    auto* help = new wxMenu;
    put(help, {I::UserManual, wxTRANSLATE("User manual"), ""});
    put(help, {I::ReferenceManual, wxTRANSLATE("Reference manual"), ""});
    put(help, {I::OnlineHelp, wxTRANSLATE("Online help"), ""});
    put(help, {I::About, wxTRANSLATE("About\tF1"), wxTRANSLATE("Show info about this application")}, wxID_ABOUT);

    auto* bar = new wxMenuBar;
    bar->Append(m_file, _("&File"));
    bar->Append(config, _("Configuration"));
    bar->Append(user, _("User"));
    bar->Append(support, _("Support"));
    bar->Append(help, _("Help"));
    // The frame now owns the bar, and through it the menus and the entries m_items points to.
    frame.SetMenuBar(bar);
}

int MainMenuBar::IdOf(Item item) const
{
    return ItemOf(item)->GetId();
}

// The handler captures this, so the object must outlive the frame's menu events. Binding an item
// again puts the new handler first, and as the event is not skipped, the older one no longer runs.
void MainMenuBar::Bind(Item item, std::function<void()> handler)
{
    m_frame.Bind(
        wxEVT_MENU,
        [this, item, handler = std::move(handler)](wxCommandEvent&) {
            // Asked again at the click, so having been enabled earlier is not enough to run the
            // handler.
            if (Allows(item, false))
                handler();
        },
        IdOf(item));
    // Must precede Enable, which checks IsBound. Enable(item, true) also overwrites an earlier
    // wish to disable, so an entry meant to start grey has to be disabled after Bind.
    m_bound[Index(item)] = true;
    Enable(item, true);
}

void MainMenuBar::Enable(Item item, bool enable)
{
    // Keeps the wish, not the outcome: an entry refused now still has true here and comes back
    // with a later ApplyGate once Allows agrees.
    m_wanted[Index(item)] = enable;
    ItemOf(item)->Enable(enable && IsBound(item) && Allows(item, true));
}

void MainMenuBar::SetGate(Gate gate)
{
    m_gate = std::move(gate);
    ApplyGate();
}

// To be called whenever the gate's answers may have changed, as entries do not follow by
// themselves. Passing each stored wish back to Enable leaves the wishes as they were.
void MainMenuBar::ApplyGate()
{
    for (int i = 0; i < ItemCount; ++i)
        Enable(static_cast<Item>(i), m_wanted[static_cast<size_t>(i)]);
}

// The label is shown as given, without a catalog lookup, and replaces the shortcut too: a text
// without a tab part drops it.
void MainMenuBar::SetLabel(Item item, const wxString& label)
{
    ItemOf(item)->SetItemLabel(label);
}
