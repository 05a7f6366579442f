// Operator prompts: ASKBOOL, ASKINT, ASKFLT, ASKMULTI with its ASKVAL lines, and the M0/M1 breakpoint.
#include <cmath>
#include <filesystem>
#include <system_error>

#include "foundation/LogMessage.h"
#include "foundation/MacroFolders.h"
#include "interpreter/FrontEnd.h"
#include "interpreter/GCodeParser.h"
#include "interpreter/MachineState.h"
#include "interpreter/PromptExchange.h"
#include "interpreter/TextCatalog.h"
#include "parameters/SysVar.h"

namespace {

// The picture of an ASKMULTI: a relative name is looked for in the icon
// folder, then beside the program, as CALL looks for its file; a file found
// in neither shows no picture.
std::string ImagePath(const std::string& name, const std::string& program)
{
    if (name.empty())
        return {};
    // The error_code overloads are used below so that a missing or unreadable path gives an empty
    // result instead of an exception that would end the program run.
    std::filesystem::path p(name);
    std::error_code ec;
    if (!p.is_relative())
        return std::filesystem::is_regular_file(p, ec) ? p.string() : std::string();
    for (const std::filesystem::path& folder :
         {std::filesystem::path(Utils::GetIconFolder()), std::filesystem::path(program).parent_path()}) {
        // The icon folder comes first, so a picture there hides one of the same name beside the
        // program.
        const std::filesystem::path candidate = folder / p;
        if (std::filesystem::is_regular_file(candidate, ec))
            return candidate.string();
    }
    return {};
}

} // namespace

bool GCodeParser::TakesPrompts() const
{
    // A preview and a run-from scan only follow the program; nobody is asked.
    return !IsPreview() && !m_scanRun;
}

void GCodeParser::ExecuteAsk(int statement)
{
    if (!TakesPrompts())
        return;
    const bool hasI = WordGiven('I');
    const bool hasJ = WordGiven('J');
    // An ASKMULTI spans several lines, so its unfinished prompt is kept here between calls while
    // the ASKVAL lines fill it.
    std::optional<OperatorPrompt>& draft = *m_askDraft;
    switch (statement) {
    case StmtAskBool: {
        OperatorPrompt prompt(OperatorPrompt::Kind::Message, TextCatalog::Translate("Please confirm"), m_printText);
        const double i = hasI ? m_rawI : 1.0;
        prompt.SetButtons(i == 0.0   ? OperatorPrompt::Buttons::Ok
                          : i == 2.0 ? OperatorPrompt::Buttons::YesNoCancel
                                     : OperatorPrompt::Buttons::OkCancel);
        AskOperator(prompt, StateCmd('M', 0));
        break;
    }
    case StmtAskInt:
    case StmtAskFlt: {
        const bool integer = statement == StmtAskInt;
        OperatorPrompt prompt(integer ? OperatorPrompt::Kind::Integer : OperatorPrompt::Kind::Decimal,
                              TextCatalog::Translate("Enter number"), m_printText);
        const int k = prompt.AddField("", integer);
        if (hasI)
            prompt.SetMin(k, m_rawI);
        if (hasJ)
            prompt.SetMax(k, m_rawJ);
        // The field starts out with the present value of variable 0.
        prompt.SetValue(k, m_own->GetVar(0));
        AskOperator(prompt, StateCmd('M', 0));
        break;
    }
    case StmtAskMulti: {
        OperatorPrompt prompt(OperatorPrompt::Kind::Multi, m_label, m_printText);
        prompt.SetDescription(m_messageText);
        prompt.SetImage(ImagePath(m_file, GetFileName()));
        // Fractions are cut off, so I2.9 asks for two fields.
        const double count = hasI ? std::trunc(m_rawI) : 0.0;
        LogMessage(0x13, "ExecuteAskMulti num=%g", count);
        // The negated form refuses NaN too, which must not reach the conversion to int below.
        if (!(count >= 0.0 && count <= OperatorPrompt::MaxFields))
            ThrowError(ErrorCode::NumberOutOfRange);
        const int expected = static_cast<int>(count);
        prompt.SetExpected(expected);
        // With no fields to wait for, the prompt is shown at once and a leftover draft is dropped.
        // Otherwise it waits as the new draft, replacing one that was never completed.
        if (expected == 0) {
            draft.reset();
            AskOperator(prompt, StateCmd('M', 0));
        } else {
            draft = std::move(prompt);
        }
        break;
    }
    case StmtAskVal: {
        if (!draft)
            ThrowError(ErrorCode::AskValWithoutAskMulti);
        const int k = draft->AddField(m_printText, false);
        if (hasI)
            draft->SetMin(k, m_rawI);
        if (hasJ)
            draft->SetMax(k, m_rawJ);
        // Field k is preset from the variable k places after P0, so the order of the ASKVAL lines
        // decides which variable belongs to which field.
        draft->SetValue(k, m_own->GetVar(SysVar::P0 + k));
        LogMessage(0x13, "ExecuteAskVal num=%d", draft->GetExpected());
        // k counts from zero: after an ASKMULTI with I3, the third ASKVAL gets k = 2 and shows the
        // dialog.
        if (k + 1 == draft->GetExpected()) {
            const OperatorPrompt prompt = std::move(*draft);
            // The draft is dropped before the operator is asked, so a stop during the prompt,
            // which leaves by an exception, does not leave a finished draft for the next ASKVAL.
            draft.reset();
            AskOperator(prompt, StateCmd('M', 0));
        }
        break;
    }
    default:
        break;
    }
}

void GCodeParser::AskOperator(const OperatorPrompt& prompt, const StateCmd& pause)
{
    // ExecuteAsk has already returned in this case. For a direct caller the pause command still
    // goes down the chain, but no question is posted.
    if (!TakesPrompts()) {
        m_head->AddCmd(pause);
        return;
    }
    // Posted before the pause command, because that call does not return until the pause is over
    // and the question has to be visible meanwhile.
    if (m_promptExchange != nullptr)
        m_promptExchange->Post(prompt);
    try {
        // The machine pauses here until the operator resumes or stops it.
        m_head->AddCmd(pause);
    } catch (...) {
        // A stop leaves through an exception. The question is taken back first so that it does not
        // stay open after the run, then the exception goes on.
        if (m_promptExchange != nullptr)
            m_promptExchange->Withdraw();
        throw;
    }
    if (m_promptExchange == nullptr)
        return;
    const std::optional<OperatorPrompt::Reply> reply = m_promptExchange->TakeReply();
    // Resumed without an answer: the program continues and the variables keep their values.
    if (!reply)
        return;
    if (!OperatorPrompt::Continues(*reply))
        ThrowError(ErrorCode::UserBreak);
    prompt.WriteReply(*reply, *m_own);
    // The parser's own state and the machine's may be two objects. Both get the answer so that
    // later lines read the same values from either; a shared object is written once.
    if (m_machine != nullptr && m_machine != m_own.get())
        prompt.WriteReply(*reply, *m_machine);
    LogMessage(0x13, "ShowAskDialog answered kind=%d", static_cast<int>(prompt.GetKind()));
}
