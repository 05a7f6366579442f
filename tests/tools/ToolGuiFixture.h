#pragma once

#include "ToolFixtures.h"
#include "parameters/GeneralSettings.h"
#include "parameters/SettingsStore.h"
#include "parameters/ToolTable.h"
#include "support/gui/GuiTest.h"
#include "support/gui/NamedControls.h"

#include <wx/checkbox.h>
#include <wx/listctrl.h>
#include <wx/textctrl.h>
#include <wx/window.h>

#include <string>

// A GUI test on a machine kind of its own (the test's context) and a private
// tool table.
class ToolGuiTest : public GuiTest {
protected:
    void SetMachine(int kind, int toolChangeMode = 0)
    {
        TheSettingsStore().EditGeneralSettings([&](GeneralSettings& s) {
            s.MachineType = kind;
            s.ToolChangeMode = toolChangeMode;
        });
    }
    static ToolRecord Tool(int t, int p, const std::string& name, int type = 1, double dia1 = 0)
    {
        return MakeTool(t, p, name, type, dia1);
    }

    ToolTable m_table;
};

using NamedControls::Find;

// Types into a field as the operator does: the text changes with an event.
inline void Type(wxWindow& top, const char* name, const std::string& text)
{
    if (auto* field = Find<wxTextCtrl>(top, name))
        field->SetValue(wxString::FromUTF8(text));
}

inline std::string TextOf(wxWindow& top, const char* name)
{
    auto* field = Find<wxTextCtrl>(top, name);
    return field ? field->GetValue().utf8_string() : std::string();
}

inline std::string Cell(wxListCtrl& list, long row, int column)
{
    return list.GetItemText(row, column).utf8_string();
}

inline int IconOf(wxListCtrl& list, long row)
{
    wxListItem item;
    item.SetId(row);
    item.SetMask(wxLIST_MASK_IMAGE);
    list.GetItem(item);
    return item.GetImage();
}

// A click on a row (or a control-click taking it away) or on a column
// header, marked and reported as the list control does for the operator.
inline void SendListEvent(wxListCtrl& list, wxEventType type, long row)
{
    wxListEvent e(type, list.GetId());
    e.SetEventObject(&list);
    e.m_itemIndex = row;
    list.ProcessWindowEvent(e);
}
inline void ClickRow(wxListCtrl& list, long row)
{
    list.SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    SendListEvent(list, wxEVT_LIST_ITEM_SELECTED, row);
}
inline void Deselect(wxListCtrl& list, long row)
{
    list.SetItemState(row, 0, wxLIST_STATE_SELECTED);
    SendListEvent(list, wxEVT_LIST_ITEM_DESELECTED, row);
}
inline void ClickColumn(wxListCtrl& list, int column)
{
    wxListEvent e(wxEVT_LIST_COL_CLICK, list.GetId());
    e.SetEventObject(&list);
    e.m_col = column;
    list.ProcessWindowEvent(e);
}
