#pragma once

class ConnectionPrompts;

// Tries the modules until one answers, the operator picks demo mode or
// the set-up dialog, or chooses to quit because no network adapter works.
class ConnectionLoop {
public:
    // Withdrawn: the questions were withdrawn; nothing was decided or stored.
    enum class Result { Connected, Decided, Quit, Withdrawn };
    // interactive false: the set-up dialog opens first (the hardware menu).
    static Result Run(ConnectionPrompts& prompts, bool interactive);
};
