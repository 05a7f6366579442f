#include "motion/ParserProgramRunner.h"

#include "foundation/CallBackHook.h"
#include "foundation/Error_t.h"
#include "interpreter/FrontEnd.h"
#include "interpreter/GCodeParser.h"
#include "interpreter/TextControl.h"

bool ParserProgramRunner::Run(FrontEnd& stage, MachineState& state, const std::string* mdiText)
{
    stopReason = 0;
    errorCode = 0;
    messageText.clear();
    errorLine = 0;
    if (mdiText != nullptr) {
        GCodeParser mdi(*mdiText);
        mdi.Bind(&stage, &state);
        if (auto* hook = dynamic_cast<CallBackHook*>(&stage))
            mdi.SetProgressHook(hook);
        current = &mdi;
        mdi.ExecuteProgram("%");
        current = nullptr;
        return Finish(mdi);
    }
    if (mainParser == nullptr)
        return true;
    current = mainParser;
    mainParser->ExecuteProgram("%");
    current = nullptr;
    return Finish(*mainParser);
}

bool ParserProgramRunner::Finish(GCodeParser& parser)
{
    stopReason = parser.GetStopReason();
    errorCode = parser.GetErrorCode();
    messageText = parser.GetMessageText();
    if (!parser.NoErrorRecorded()) {
        int line = 0, column = 0, length = 0;
        parser.GetErrorPos(line, column, length);
        errorLine = line;
    }
    return parser.NoErrorRecorded();
}

void ParserProgramRunner::ThrowError(int32_t code)
{
    if (current != nullptr)
        current->ThrowError(code);
    throw Error_t(code);
}
