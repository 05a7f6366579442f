// The value readers on one line: expressions, conditions, PRINT lists and
// quoted texts. The first byte picks the reader. Only coded errors may leave
// them, and a reader must never stand outside the line afterwards.
#include "FuzzReader.h"
#include "QuietLog.h"

#include "foundation/Error_t.h"
#include "interpreter/Condition.h"
#include "interpreter/TextControl.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SilenceLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const int pick = data[0] % 5;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    FuzzReader reader(text);
    reader.GotoLine(1);
    const char* line = reader.GetText()->GetCurrentText();
    try {
        switch (pick) {
        case 0:
            ParseSumExpression(reader);
            break;
        case 1: {
            Condition condition;
            ParseCondition(reader, condition);
            if (condition.GetMaxDepth() > Condition::MaxPending)
                std::abort();
            break;
        }
        case 2:
            ParsePrintArguments(reader);
            break;
        case 3:
            ParseQuotedText(reader);
            break;
        default:
            RoundToIntChecked(reader, ParseSumExpression(reader));
            break;
        }
    } catch (const Error_t&) {}
    CheckReaderPosition(reader, line);
    return 0;
}
