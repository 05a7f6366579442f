/*
 * Points the XDG folders into a temporary tree, then opens the archive setup on the config folder
 * found there, so tests work on private files. Tests reach the archive through Archive() and drive
 * check boxes through Click().
 */
#pragma once

// A GUI test over a private parameter folder (and user data folder) with
// its table files open and an archive with the standard section owners.

#include "parameters/GuiParameters.h"
#include "parameters/SectionBoxes.h"

#include "ArchiveTestSupport.h"
#include "support/SavedEnvironment.h"
#include "support/TempFolder.h"
#include "support/gui/GuiTest.h"

#include <wx/checkbox.h>

#include <cstdlib>
#include <filesystem>

class ParameterGuiTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        ASSERT_TRUE(m_tree.Create("dz_parafile_"));
        // Must precede GetConfigFolder(), so that the folder is looked up with the private path;
        // the final 1 overwrites a value already set.
        setenv("XDG_CONFIG_HOME", (m_tree.Path() + "/config").c_str(), 1);
        setenv("XDG_DATA_HOME", (m_tree.Path() + "/data").c_str(), 1);
        m_folder = Utils::GetConfigFolder();
        std::filesystem::create_directories(m_folder);
        m_setup.Open(m_folder);
    }
    void TearDown() override
    {
        m_setup.Close();
        GuiTest::TearDown();
    }
    ParameterArchive& Archive() { return *m_setup.m_archive; }
    static int BoxOf(int flag)
    {
        for (int box = 0; box < SectionBoxes::NumBoxes; ++box)
            if ((SectionBoxes::BoxFlags(box) & flag) != 0)
                return box;
        return -1;
    }
    static void Click(wxCheckBox* box, bool value)
    {
        box->SetValue(value);
        // SetValue() changes the box without sending an event, so the handlers run only because
        // one is built and dispatched here.
        wxCommandEvent event(wxEVT_CHECKBOX, box->GetId());
        event.SetEventObject(box);
        event.SetInt(value ? 1 : 0);
        box->ProcessWindowEvent(event);
    }

    // Declared first, so it is constructed before SetUp() changes the variables and destroyed
    // after the other members.
    SavedEnvironment m_env{"XDG_CONFIG_HOME", "XDG_DATA_HOME"};
    TempFolder m_tree;
    std::string m_folder;
    paramtest::ArchiveSetup m_setup;
    GuiParameters m_gui;
};
