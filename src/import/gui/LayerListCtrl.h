#pragma once

#include <wx/listctrl.h>

class PostProcessor;

// The import dialog's table of layers with segments and their machining values.
class LayerListCtrl : public wxListCtrl {
public:
    LayerListCtrl(wxWindow* parent, wxWindowID id, PostProcessor& pp, const wxPoint& pos = wxDefaultPosition,
                  const wxSize& size = wxDefaultSize, long style = wxLC_REPORT, const wxString& name = "ID_LISTCTRL");

    void Fill();
    bool GetSelectedLayerName(wxString& name) const;

    int m_selectedRow = -1;

private:
    void AddColumn(int index, const wxString& heading, int widthDialogUnits);

    PostProcessor& m_pp;
};
