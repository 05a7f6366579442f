#pragma once

#include "app/MachineHardware.h"
#include "app/gui/HardwareSetup.h"
#include "app/gui/LanguageLoader.h"
#include "config/gui/ConfigDialog.h"
#include "config/gui/IoSignalsPage.h"
#include "driver/DoriVozevu.h"
#include "driver/KestInternal.h"
#include "foundation/FakeClock.h"
#include "mainwindow/FrameMachine.h"
#include "mainwindow/ModulePrompts.h"
#include "mainwindow/gui/ConnectionQuestions.h"
#include "mainwindow/gui/Dodizor2Frame.h"
#include "mainwindow/gui/MainMenuBar.h"
#include "modbus/gui/IoAssignDialog.h"
#include "motion/SimTestSupport.h"
#include "motion/Simulation.h"
#include "parameters/TableFiles.h"
#include "realmachine/RealMachineConnection.h"
#include "support/TempFolder.h"
#include "support/gui/GuiTest.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checklst.h>
#include <wx/listbox.h>
#include <wx/menu.h>
#include <wx/utils.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

// The main window bound to the application's machine hardware as the
// start-up binds it: the module search with the set-up dialog, the table
// files in a private folder. A test passes the driver (the emulator's, or
// one without network adapters) to Open.
class HardwareFrameTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(m_folder.Create("app_hardware_"));
        for (ParaFile* file : {&ParameterTableFile, &MappingTableFile, &ToolTableFile, &GuiSettingsFile,
                               &SpindleMappingFile, &VariableTableFile}) {
            const std::string path = m_folder.Path() + "/" + std::to_string(reinterpret_cast<uintptr_t>(file));
            std::ofstream(path) << "";
            ASSERT_TRUE(file->Open(path));
        }
    }

    // A driver that touches no network: its scans find nothing.
    static std::unique_ptr<DoriVozevu> OfflineDriver()
    {
        KestOptions options;
        options.openAdapters = false;
        return std::make_unique<DoriVozevu>(new KestInternal(options));
    }

    // The clock of the window and the machine; a real machine needs the real one.
    virtual Clock& Time() { return m_clock; }

    void Open(std::unique_ptr<DoriVozevu> driver)
    {
        Clock& clock = Time();
        m_hardware = std::make_unique<MachineHardware>(clock, Context().ModbusModel(), std::move(driver));
        m_setup = std::make_unique<HardwareSetup>(
            *m_hardware, Context().Settings(),
            HardwareSetup::Files{ParameterTableFile, MappingTableFile, m_folder.Path()}, clock);
        m_frame = new Dodizor2Frame(nullptr, [](int) { return true; });
        m_frame->Show();
        m_frame->AttachSimulation(clock);
        ModulePrompts::Questions questions =
            ConnectionQuestions::Make(m_frame, [this] { return m_setup->Show(m_frame); });
        questions.packetAccess = nullptr; // the raw-socket check is the driver's own test
        m_prompts = std::make_unique<ModulePrompts>(m_hardware->Mapping(), Context().Settings(), questions);
        m_frame->BindHardware(*m_prompts, [this] { return m_hardware->MakeConnection(); });
        FlushGui(m_frame);
    }

    void TearDown() override
    {
        if (m_frame && m_frame->Machine())
            FailIfLeftRunning(*m_frame->Machine(), m_clock);
        if (m_frame)
            m_frame->Destroy();
        FlushGui();
        m_prompts.reset();
        m_setup.reset();
        m_hardware.reset();
        GuiTest::TearDown();
    }

    void Choose(MainMenuBar::Item item)
    {
        ASSERT_TRUE(m_frame->Menus().ItemOf(item)->IsEnabled());
        wxCommandEvent pick(wxEVT_MENU, m_frame->Menus().IdOf(item));
        m_frame->GetEventHandler()->ProcessEvent(pick);
    }

    // Main-timer ticks with the event loop running until done; the bound
    // only ends a broken run.
    bool TickUntil(const std::function<bool()>& done)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < end) {
            if (done())
                return true;
            wxTheApp->Yield(true);
            m_frame->OnTimer1();
            wxMilliSleep(5); // lets the search worker run between rounds
        }
        return done();
    }

    bool SearchDecided()
    {
        return TickUntil([this] { return !m_frame->IsSearchingHardware(); });
    }

    // Configuration > Machine: Add on the input signals page, the pin named on
    // the first module offered, OK in both dialogs.
    void AddInputThroughConfiguration(const std::string& pinName)
    {
        const std::string title = (wxTheApp->GetAppDisplayName() + " Configuration").utf8_string();
        Dialogs().Expect(title, [](wxDialog& dialog) {
            auto& config = dynamic_cast<ConfigDialog&>(dialog);
            GuiAct::Press(dialog, config.IoSignals()->Button(IoSignalsPage::InputAdd)->GetId());
            GuiAct::Press(dialog, wxID_OK);
        });
        Dialogs().Expect("Add new input signal", [pinName](wxDialog& shown) {
            auto& io = dynamic_cast<IoAssignDialog&>(shown);
            ASSERT_GT(io.SourceList()->GetCount(), 0u) << "a module to assign on";
            io.ChooseSource(0);
            const int row = io.PinList()->FindString(pinName);
            ASSERT_GE(row, 0) << pinName << " is offered";
            io.ChoosePin(row);
            GuiAct::Press(io, wxID_OK);
        });
        Dialogs().Answer("Important", wxID_OK);
        Choose(MainMenuBar::Item::ConfigMachine);
        EXPECT_EQ(Dialogs().Pending(), 0u);
    }

    std::string OnDisk(ParaFile& file)
    {
        std::ifstream in(file.GetName());
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    TempFolder m_folder;
    FakeClock m_clock;
    std::unique_ptr<MachineHardware> m_hardware;
    std::unique_ptr<HardwareSetup> m_setup;
    std::unique_ptr<ModulePrompts> m_prompts;
    Dodizor2Frame* m_frame = nullptr;
};
