#pragma once

#include "mainwindow/ModulePrompts.h"

#include <functional>

class wxWindow;

// The operator's questions of the module search as dialogs over the main
// window. The search asks from its worker: each question runs on the GUI
// thread while the worker waits for the answer.
class ConnectionQuestions {
public:
    // The set-up dialog over the main window; true when a new primary
    // module was applied.
    using SetupDialog = std::function<bool()>;

    // parent must outlive every search that asks through these. Without a
    // set-up dialog the search's request for it is only logged.
    static ModulePrompts::Questions Make(wxWindow* parent, SetupDialog setupDialog = {});
};
