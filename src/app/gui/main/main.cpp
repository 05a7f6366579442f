/*
 * Generates the program's entry point, which creates and runs the application object.
 */
#include "app/gui/Dodizor2App.h"

wxIMPLEMENT_APP(Dodizor2App);
