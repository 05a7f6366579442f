#pragma once

#include "motion/ProgramRunner.h"

#include <cstdint>
#include <string>

class GCodeParser;
class UiMessageQueue;

// Runs programs through the interpreter: the loaded program on the main
// parser (bound by its owner), an MDI text on a parser of its own for the
// time of the run, bound to messages. Keeps the outcome of the last run for
// its caller.
class ParserProgramRunner final : public ProgramRunner {
public:
    explicit ParserProgramRunner(GCodeParser* mainParser, UiMessageQueue* messages = nullptr)
        : m_mainParser(mainParser), m_messages(messages)
    {}

    void SetMainParser(GCodeParser* parser) { m_mainParser = parser; }
    GCodeParser* GetMainParser() const { return m_mainParser; }

    bool Run(FrontEnd& stage, MachineState& state, const std::string* mdiText) override;
    [[noreturn]] void ThrowError(ErrorCode code) override;
    int32_t RecordedError() const override;

    // Outcome of the last run.
    int GetStopReason() const { return m_stopReason; }
    int32_t GetErrorCode() const { return m_errorCode; }
    const std::string& GetMessageText() const { return m_messageText; }
    // The line of the error within its file (1-based), 0 without an error.
    int GetErrorLine() const { return m_errorLine; }

private:
    bool Execute(GCodeParser& parser);
    bool Finish(GCodeParser& parser);

    GCodeParser* m_mainParser = nullptr;
    UiMessageQueue* m_messages = nullptr;
    GCodeParser* m_current = nullptr; // the parser that runs now (worker thread only)
    int m_stopReason = 0;
    int32_t m_errorCode = 0;
    std::string m_messageText;
    int m_errorLine = 0;
};
