#pragma once

#include "interpreter/MachineState.h"
#include "mainwindow/gui/Dodizor2Frame.h"
#include "mainwindow/gui/MainMenuBar.h"
#include "parameters/ParameterArchive.h"
#include "parameters/SettingsStore.h"
#include "parameters/StandardArchiveSections.h"
#include "parameters/ToolTable.h"
#include "support/gui/GuiTest.h"

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <wx/menu.h>

// The output of a shell command.
inline std::string Shell(const std::string& command)
{
    std::string out;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    char buffer[256];
    while (pipe && fgets(buffer, sizeof buffer, pipe.get()))
        out += buffer;
    return out;
}

// The whole file; empty when it cannot be read.
inline std::string ReadText(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The main window for the menus' handlers: made by the test's SetUp (after
// its settings), gone in TearDown; Choose picks an item as the menu does.
class MenuFrameTest : public GuiTest {
protected:
    void OpenFrame()
    {
        m_frame = new Dodizor2Frame(nullptr, [](int) { return true; });
        m_sections = std::make_unique<StandardArchiveSections>(TheSettingsStore(), TheToolTable(), MachineState::Sim());
        m_sections->RegisterWith(m_archive);
        m_frame->UseParameterArchive(m_archive);
        m_frame->Show();
        FlushGui(m_frame);
    }
    void TearDown() override
    {
        if (m_frame)
            m_frame->Destroy();
        FlushGui();
        GuiTest::TearDown();
    }
    void Choose(MainMenuBar::Item item)
    {
        MainMenuBar& menus = m_frame->Menus();
        ASSERT_TRUE(menus.ItemOf(item)->IsEnabled());
        wxCommandEvent pick(wxEVT_MENU, menus.IdOf(item));
        m_frame->GetEventHandler()->ProcessEvent(pick);
    }

    Dodizor2Frame* m_frame = nullptr;
    // The program's archive with the tables' groups.
    std::unique_ptr<StandardArchiveSections> m_sections;
    ParameterArchive m_archive;
};
