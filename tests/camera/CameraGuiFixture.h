/*
 * Gives a window test fake cameras and a settings file on disk, named after the running test.
 * SetUp creates the file but opens no camera; a test calls Open itself.
 */
#pragma once

#include "CameraRig.h"

#include "support/gui/GuiTest.h"

#include <cstdio>
#include <string>

// The camera windows' tests: the rig and a settings file of their own.
class CameraGuiTest : public GuiTest {
protected:
    void SetUp() override
    {
        // The base comes first here and last in TearDown, so it encloses the file's handling.
        GuiTest::SetUp();
        m_path = ::testing::TempDir() + "camera_gui_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".txt";
        // A file left by an aborted run must not feed old settings into this one.
        std::remove(m_path.c_str());
        ASSERT_TRUE(m_file.Create(m_path));
    }
    void TearDown() override
    {
        std::remove(m_path.c_str());
        GuiTest::TearDown();
    }

    void Open(int cameras, int width = 160, int height = 120) { m_rig.Open(cameras, width, height); }

    std::string m_path;
    // Must stay ahead of the references, which bind to its members.
    CameraRig m_rig;
    FakeCaptureBackend& m_backend = m_rig.backend;
    ParaFile& m_file = m_rig.file;
    VideoCam& m_cams = m_rig.cams;
    std::vector<std::shared_ptr<FakeDeviceState>>& m_states = m_rig.states;
    RecordingMachine& m_machine = m_rig.machine;
};
