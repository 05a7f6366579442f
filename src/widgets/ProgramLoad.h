#pragma once

#include "widgets/ProgramText.h"

#include <memory>
#include <string>

class CallBackHook;
class TextControl;

// Loads a program for the text display; may run on a worker thread. The
// file is indexed by lines first (polling the hook, which breaks the load by
// throwing); a program within the edit limit is then read whole as text for
// the editor, a larger one stays only in the index for the row view.
class ProgramLoad {
public:
    struct Result {
        ProgramText::Status status = ProgramText::Status::Missing;
        std::string text;                  // for the editor, when rows is null
        std::shared_ptr<TextControl> rows; // above the edit limit
        int firstLine = 0;                 // number of the first row in rows
        int lineCount = 0;
    };

    static Result Run(const std::string& path, int editLimit, CallBackHook* hook);
};
