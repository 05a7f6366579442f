/*
 * Maps the dialog's code to a plan; a code outside 0 to 3 gives a plain start.
 */
#include "mainwindow/RunFromChoice.h"

RunFromChoice::Plan RunFromChoice::Of(int dialogCode)
{
    switch (dialogCode) {
    case 0:
        return {Action::Cancel, false};
    case 1:
        return {Action::Prepare, true};
    case 2:
        return {Action::Prepare, false};
    case 3:
        return {Action::CursorBack, false};
    default:
        return {Action::Start, false};
    }
}
