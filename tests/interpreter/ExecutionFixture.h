#pragma once

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "GeometryFixture.h"
#include "foundation/MacroFolders.h"
#include "interpreter/ConditionSignals.h"
#include "interpreter/GCodeParser.h"
#include "parameters/SettingsStore.h"
#include "parameters/ToolTable.h"
#include "support/RecordingStage.h"

// Runs programs from temporary files through the real macro layer, with the
// fixture macro folder of the test data, into a recording stage bound to a
// machine state of its own (a simulated machine unless told otherwise).
class ExecutionFixture : public GeometryFixture {
protected:
    void SetUp() override
    {
        GeometryFixture::SetUp();
        Utils::SetMacroFolder(DZ_TEST_DATA_DIR "/macros");
        m_context.Settings().EditGeneralSettings([&](GeneralSettings& s) {
            s.MinS = 0;
            s.MaxS = 24000;
            s.ModalG53 = 0;
            s.StopOnError = false;
            s.CenterTolerance = 0.01;
            s.CenterAbs = false;
            s.ToolChangeMode = 1;
            s.AlwaysG79 = false;
            s.DoReplaceF = false;
            s.DoReplaceS = false;
        });
        m_context.Settings().EditAxisParameters([](AxisParameters& p) {
            for (AxisVector& w : p.WorkOffset)
                w = AxisVector();
        });
        m_context.Settings().EditAxisParameters([&](AxisParameters& p) { p.DrumEngraving = false; });
    }

    void TearDown() override
    {
        m_parser.reset();
        for (const std::string& f : m_written)
            std::remove(f.c_str());
        GeometryFixture::TearDown();
    }

    // A name of this test alone: ctest runs the cases in parallel processes,
    // and other builds on the machine may run the same case in the same folder.
    static std::string UniqueName(const std::string& stem)
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = stem + "_" + info->test_suite_name() + "_" + info->name() + "_" + std::to_string(::getpid());
        for (char& c : name)
            if (c == '/')
                c = '_';
        return name;
    }

    std::string WriteFile(const std::string& name, const std::string& text)
    {
        const std::string p = ::testing::TempDir() + name;
        std::ofstream(p, std::ios::binary) << text;
        m_written.push_back(p);
        return p;
    }

    // Loads text as the main program and runs it on a fresh parser and stage.
    int Run(const std::string& text, MachineType machineType = MachineType::Simulation)
    {
        m_stage = std::make_unique<RecordingStage>(machineType);
        m_stage->SetMachineState(&m_machine);
        m_parser = std::make_unique<GCodeParser>();
        return RunAgain(text);
    }

    // Runs text on the parser of the previous run, as the operator runs a second program.
    int RunAgain(const std::string& text)
    {
        m_parser->LoadMainFile(WriteFile(UniqueName("execution_test") + ".nc", text));
        m_parser->Bind(m_signals, nullptr);
        m_parser->Bind(m_stage.get(), &m_machine);
        return m_parser->ExecuteProgram("%");
    }

    // The moves of the program lines, without those of the start and end macros.
    std::vector<RecordingStage::Event> Moves() const
    {
        std::vector<RecordingStage::Event> out;
        for (const auto& e : m_stage->events)
            if (e.kind == RecordingStage::Kind::Line || e.kind == RecordingStage::Kind::Arc)
                out.push_back(e);
        return out;
    }

    int CountCmd(char code, int num) const
    {
        int n = 0;
        for (const StateCmd& c : m_stage->Cmds())
            n += c.code == code && c.num == num;
        return n;
    }

    bool MessagesContain(const std::string& part) const
    {
        for (const std::string& line : m_messages.Lines())
            if (line.find(part) != std::string::npos)
                return true;
        return false;
    }

    void AddTool(int number, int type = 0, double length = 10.0)
    {
        ToolRecord rec;
        rec.numT = number;
        rec.numP = number;
        rec.type = type;
        rec.dia1 = 6.0;
        rec.len1 = length;
        m_context.Tools().AddTool(rec);
    }

    MachineState m_machine{"Machine"};
    std::unique_ptr<RecordingStage> m_stage;
    std::unique_ptr<GCodeParser> m_parser;
    // The machine signals the programs' conditions read; none: every signal reads off.
    const ConditionSignals* m_signals = nullptr;

private:
    std::vector<std::string> m_written;
};
