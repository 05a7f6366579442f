// The character reader walking a whole program the way the line reader does:
// words, numbers, names, strings, comments across lines and label searches.
// Only coded errors may leave the reader, and it must always finish.
#include "FuzzReader.h"
#include "QuietLog.h"

#include "foundation/Error_t.h"
#include "interpreter/TextControl.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

void ReadItem(FuzzReader& reader, char letter)
{
    std::string text;
    switch (letter) {
    case '#':
        ParseVariableRef(reader);
        break;
    case 'N':
        reader.ReadInt();
        break;
    case 'L':
        reader.ReadName(text);
        break;
    case 'P':
        reader.ReadString(text);
        break;
    default:
        ParseSumExpression(reader);
        break;
    }
}

void WalkProgram(FuzzReader& reader)
{
    reader.Restart();
    // Bounded by the text: every pass of the loop takes the next line.
    do {
        const char* line = reader.GetText()->GetCurrentText();
        try {
            while (reader.LineIsValid()) {
                reader.SkipBlanksAndComments();
                line = reader.GetText()->GetCurrentText();
                if (reader.AtEndOfLine())
                    break;
                const int before = reader.GetColumn();
                const int lineBefore = reader.GetLineNumber();
                ReadItem(reader, reader.ReadWordLetter());
                CheckReaderPosition(reader, line);
                if (reader.GetColumn() == before && reader.GetLineNumber() == lineBefore)
                    reader.NextChar(); // never loop on one spot
            }
        } catch (const Error_t&) {
            int errLine = 0, column = 0, length = 0;
            reader.GetErrorPos(errLine, column, length);
            if (length < 0 && reader.GetErrorCode() != 0)
                std::abort();
            reader.ClearError();
        }
        CheckReaderPosition(reader, reader.GetText()->GetCurrentText());
    } while (reader.NextLine());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SilenceLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    FuzzReader reader(text);
    WalkProgram(reader);

    // Label searches from the start: the program mark, and the first name of the text as a label.
    for (bool quiet : {true, false}) {
        try {
            reader.GotoLine(1);
            reader.FindLabel("%", quiet);
        } catch (const Error_t&) {}
    }
    try {
        reader.GotoLine(1);
        reader.SkipBlanksAndComments();
        std::string label;
        if (reader.ReadName(label)) {
            reader.GotoLine(1);
            reader.FindLabel(label, true);
        }
    } catch (const Error_t&) {}
    return 0;
}
