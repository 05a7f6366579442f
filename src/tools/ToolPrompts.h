#pragma once

#include "parameters/ToolRecord.h"

// The questions the tool list asks the operator. The dialog answers them
// with its dialogs; tests answer them from a script.
class ToolPrompts {
public:
    enum class Answer { Yes, No, Cancel };

    virtual ~ToolPrompts() = default;
    // Edits the record in the Tool Data dialog; false when cancelled (the
    // record is then unchanged).
    virtual bool EditTool(ToolRecord& tool) = 0;
    // "Tool with same number already exists\nDo you want to overwrite it?"
    virtual Answer AskOverwrite() = 0;
};
