/*
 * Runs a program through a G-code parser and keeps the result for later queries. Run picks the
 * main parser or a temporary one for MDI text, Execute runs it while m_current points at it, and
 * Finish copies the outcome out. ThrowError and RecordedError work through m_current, so they
 * reach a parser only during Execute.
 */
#include "motion/ParserProgramRunner.h"

#include "foundation/CallBackHook.h"
#include "foundation/Error_t.h"
#include "interpreter/FrontEnd.h"
#include "interpreter/GCodeParser.h"
#include "interpreter/TextControl.h"
#include "parameters/SettingsPin.h"
#include "parameters/SettingsStore.h"

bool ParserProgramRunner::Run(FrontEnd& stage, MachineState& state, const std::string* mdiText)
{
    const SettingsPin pin(TheSettingsStore());
    m_stopReason = 0;
    m_errorCode = 0;
    m_messageText.clear();
    m_errorLine = 0;
    if (mdiText != nullptr) {
        GCodeParser mdi(*mdiText);
        // The temporary parser borrows signals, position source and prompt exchange from the main
        // parser, so MDI conditions read the same sources.
        if (m_mainParser != nullptr) {
            mdi.Bind(m_mainParser->GetConditionSignals(), m_mainParser->GetActualPositionSource());
            mdi.SetPromptExchange(m_mainParser->GetPromptExchange());
        }
        mdi.Bind(&stage, &state, m_messages);
        if (auto* hook = dynamic_cast<CallBackHook*>(&stage))
            mdi.SetProgressHook(hook);
        return Execute(mdi);
    }
    // A run with no main parser counts as successful, with the outcome cleared above.
    if (m_mainParser == nullptr)
        return true;
    return Execute(*m_mainParser);
}

bool ParserProgramRunner::Execute(GCodeParser& parser)
{
    m_current = &parser;
    try {
        parser.ExecuteProgram("%");
    } catch (const Error_t& e) {
        // A machine error raised outside the interpreter (the link lost while
        // streaming, an emergency stop met as the run starts): the run still
        // ends with its code and text.
        m_current = nullptr;
        // The parser's own record is copied first and wins; the exception only fills in a code of
        // 0 or an empty text. Returning false covers the case where the parser recorded nothing.
        Finish(parser);
        if (m_errorCode == 0)
            m_errorCode = e.GetCode();
        if (m_messageText.empty())
            m_messageText = e.GetText();
        return false;
    }
    m_current = nullptr;
    return Finish(parser);
}

bool ParserProgramRunner::Finish(GCodeParser& parser)
{
    m_stopReason = parser.GetStopReason();
    m_errorCode = parser.GetErrorCode();
    m_messageText = parser.GetMessageText();
    if (!parser.NoErrorRecorded()) {
        int line = 0, column = 0, length = 0;
        parser.GetErrorPos(line, column, length);
        m_errorLine = line;
    }
    return parser.NoErrorRecorded();
}

int32_t ParserProgramRunner::RecordedError() const
{
    return m_current != nullptr && !m_current->NoErrorRecorded() ? m_current->GetErrorCode() : 0;
}

void ParserProgramRunner::ThrowError(ErrorCode code)
{
    if (m_current != nullptr)
        m_current->ThrowError(code);
    throw Error_t(code);
}
