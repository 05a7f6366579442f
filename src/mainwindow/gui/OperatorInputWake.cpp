/*
 * Registers itself as a global wxWidgets event filter for its lifetime and calls a callback
 * whenever an event's type is in a fixed list of input types. The filter only observes: each event
 * goes on to its normal handling afterwards. One action can wake more than once, since a click on
 * a button may bring a press, a release and a command, so the callback has to bear repeated calls.
 */
#include "mainwindow/gui/OperatorInputWake.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/event.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/radiobut.h>
#include <wx/slider.h>
#include <wx/spinbutt.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>
#include <wx/tglbtn.h>

#include <utility>

OperatorInputWake::OperatorInputWake(std::function<void()> wake) : m_wake(std::move(wake))
{
    wxEvtHandler::AddFilter(this);
}

OperatorInputWake::~OperatorInputWake()
{
    // The toolkit keeps only a plain pointer to the filter, so it has to be taken out before the
    // object goes.
    wxEvtHandler::RemoveFilter(this);
}

int OperatorInputWake::FilterEvent(wxEvent& event)
{
    if (m_wake && IsOperatorInput(event.GetEventType()))
        m_wake();
    // Event_Skip means "carry on as usual"; another result would end the processing of the event
    // here.
    return Event_Skip;
}

bool OperatorInputWake::IsOperatorInput(wxEventType type)
{
    // The wxEVT_ values are variables set at run time, not constants, so they cannot be case
    // labels and are searched in a table.
    static const wxEventType inputs[] = {wxEVT_KEY_DOWN,
                                         wxEVT_KEY_UP,
                                         wxEVT_CHAR_HOOK,
                                         wxEVT_LEFT_DOWN,
                                         wxEVT_LEFT_UP,
                                         wxEVT_RIGHT_DOWN,
                                         wxEVT_RIGHT_UP,
                                         wxEVT_MIDDLE_DOWN,
                                         wxEVT_MIDDLE_UP,
                                         wxEVT_MOUSEWHEEL,
                                         wxEVT_BUTTON,
                                         wxEVT_TOGGLEBUTTON,
                                         wxEVT_MENU,
                                         wxEVT_CHOICE,
                                         wxEVT_CHECKBOX,
                                         wxEVT_RADIOBUTTON,
                                         wxEVT_COMBOBOX,
                                         wxEVT_TEXT_ENTER,
                                         wxEVT_SLIDER,
                                         wxEVT_SPINCTRL,
                                         wxEVT_SPINCTRLDOUBLE,
                                         wxEVT_SPIN,
                                         wxEVT_LIST_ITEM_SELECTED,
                                         wxEVT_LIST_ITEM_ACTIVATED,
                                         wxEVT_NOTEBOOK_PAGE_CHANGED};
    for (const wxEventType input : inputs)
        if (type == input)
            return true;
    return false;
}
