#pragma once

// Whether a window of another program holds the keyboard on the desktop
// (false where it cannot be told): the main window must not take it then.
bool AnotherProgramHasTheKeyboard();
