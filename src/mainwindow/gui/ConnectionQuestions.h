#pragma once

#include "mainwindow/ModulePrompts.h"

class wxWindow;

// The operator's questions of the module search as dialogs over the main
// window. The search asks from its worker: each question runs on the GUI
// thread while the worker waits for the answer.
class ConnectionQuestions {
public:
    // parent must outlive every search that asks through these.
    static ModulePrompts::Questions Make(wxWindow* parent);
};
