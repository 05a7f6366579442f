#pragma once

#include "app/AppContext.h"
#include "foundation/FakeClock.h"
#include "interpreter/gui/MdiDialog.h"
#include "mainwindow/ActionRights.h"
#include "mainwindow/gui/Dodizor2Frame.h"
#include "parameters/GeneralSettings.h"
#include "parameters/SettingsStore.h"
#include "support/gui/GuiTest.h"

#include <gtest/gtest.h>

#include <wx/listctrl.h>
#include <wx/textctrl.h>

#include <functional>
#include <utility>

// Steps a test takes on a main window with a simulated machine.
namespace FrameSteps {

// The main window shown in demo mode on the simulated machine, whose time
// only the test moves; rights answers the window's rights checks.
inline Dodizor2Frame* OpenDemoFrame(AppContext& context, FakeClock& clock, std::function<bool(int)> rights)
{
    context.Settings().EditGeneralSettings([](GeneralSettings& g) { g.DemoMode = 1; });
    auto* frame = new Dodizor2Frame(nullptr, std::move(rights));
    frame->Show();
    frame->AttachSimulation(clock);
    return frame;
}

// One main-timer tick, with the events before and after it handled.
inline void Tick(Dodizor2Frame* frame)
{
    FlushGui(frame);
    frame->OnTimer1();
    FlushGui(frame);
}

// A line typed into the MDI window and entered.
inline void TypeMdi(Dodizor2Frame* frame, const char* line)
{
    frame->OpenMdi();
    auto* entry = dynamic_cast<wxTextCtrl*>(wxWindow::FindWindowByName("ID_TEXTCTRL1", frame->Mdi()));
    ASSERT_NE(entry, nullptr);
    entry->ChangeValue(line);
    wxCommandEvent enter(wxEVT_TEXT_ENTER, entry->GetId());
    enter.SetEventObject(entry);
    entry->ProcessWindowEvent(enter);
}

// How often the message list tells the operator of a missing right.
inline int Refusals(Dodizor2Frame* frame)
{
    auto* list = dynamic_cast<wxListCtrl*>(wxWindow::FindWindowByName("ID_LISTCTRL2", frame));
    int n = 0;
    for (int i = 0; list && i < list->GetItemCount(); ++i)
        n += list->GetItemText(i).utf8_string() == ActionRights::RefusalText;
    return n;
}

} // namespace FrameSteps
