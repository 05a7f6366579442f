#pragma once

// The program's own consistency check: when condition is false the message
// is logged and reported, and the process ends. Never returns on failure.
void Assert(bool condition, const char* message);

// Called with the message before the process ends (the GUI shows it); the
// handler must not return to the failing code by other means than returning.
using AssertHandler = void (*)(const char* message);
AssertHandler SetAssertHandler(AssertHandler handler);
