// The segment editor on screen: the preview shows the drawing where the
// scale puts it, the selected segment in its colour, and follows pan and zoom
// drags; the list shows its six columns.
#include "import/DXF_Parser.h"
#include "import/gui/BasicDrawPane.h"
#include "import/gui/SegmentListCtrl.h"
#include "import/gui/dxfDrawPanel.h"

#include "DxfTestFiles.h"
#include "support/gui/GuiTest.h"
#include "support/gui/Screenshot.h"
#include "widgets/gui/myTextCtrl.h"

#include <wx/checkbox.h>
#include <wx/textctrl.h>

#include <algorithm>

namespace {

// Pixels of a segment's colour, also where a scaled or slanted line is
// blended with the white background: the selected green keeps its full green
// channel, the normal one does not.
enum class Pen { Normal, Selected };

bool Is(Pen pen, unsigned char r, unsigned char g, unsigned char b)
{
    const int lift = g - std::max(r, b);
    if (pen == Pen::Selected)
        return g >= 250 && lift > 40;
    return g < 250 && lift > 30;
}

// Share (0..1) of the rectangle's pixels drawn with the pen.
double Share(const wxImage& image, const wxRect& area, Pen pen)
{
    const wxRect r = area.Intersect(wxRect(0, 0, image.GetWidth(), image.GetHeight()));
    if (r.IsEmpty())
        return 0;
    int hits = 0;
    for (int y = r.GetTop(); y <= r.GetBottom(); ++y)
        for (int x = r.GetLeft(); x <= r.GetRight(); ++x)
            hits += Is(pen, image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)) ? 1 : 0;
    return static_cast<double>(hits) / (r.GetWidth() * r.GetHeight());
}

void EditorMouse(wxWindow* w, wxEventType type, int x, int y, bool left = false, bool right = false)
{
    wxMouseEvent e(type);
    e.SetEventObject(w);
    e.SetPosition(wxPoint(x, y));
    e.m_leftDown = left;
    e.m_rightDown = right;
    w->ProcessWindowEvent(e);
}

class SegmentEditorGui : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        // A 100 x 50 square on one layer, a slanted line on another:
        // extents 200 x 100 from the origin.
        ASSERT_TRUE(m_parser.ReadDxf(DxfTestFiles::Path("segments_r12.dxf")));
        m_parser.GetPostProcessor().CalcExtents();
    }

    // The pane's scale: pixels per drawing unit at zoom 1.
    static double Scale(BasicDrawPane* pane)
    {
        const wxSize size = pane->GetClientSize();
        return SegmentPreview::Scale(size.x, size.y, 200, 100);
    }

    DXF_Parser m_parser{DxfTestFiles::Path("segments_r12.dxf")};
};

TEST_F(SegmentEditorGui, PreviewSelectionPanAndZoom)
{
    dxfDrawPanel dialog(Frame(), m_parser.GetPostProcessor());
    dialog.Show();
    FlushGui(&dialog);
    BasicDrawPane* pane = dialog.Pane();
    ASSERT_EQ(dialog.List()->GetItemCount(), 2);
    const double s = Scale(pane);
    ASSERT_GT(s, 1.5);
    const int right = static_cast<int>(100 * s), bottom = static_cast<int>(50 * s);

    wxImage shot = SaveScreenshot(&dialog, "SegmentEditor_dialog");
    shot = CaptureWindow(pane);
    // The square's top edge runs along the pane's top row; its far corner
    // is where the scale puts it; between square and line the pane is empty.
    EXPECT_GT(Share(shot, wxRect(5, 0, right - 10, 2), Pen::Normal), 0.3);
    EXPECT_GT(Share(shot, wxRect(right - 1, 5, 3, bottom - 10), Pen::Normal), 0.2);
    EXPECT_EQ(Share(shot, wxRect(right + 10, bottom + 10, static_cast<int>(40 * s), 20), Pen::Normal), 0.0);
    EXPECT_EQ(Share(shot, wxRect(0, 0, shot.GetWidth(), shot.GetHeight()), Pen::Selected), 0.0);

    // Selecting the line's row draws it in the selection colour.
    wxListEvent select(wxEVT_LIST_ITEM_SELECTED, dialog.List()->GetId());
    select.m_itemIndex = 1;
    select.SetEventObject(dialog.List());
    dialog.List()->ProcessWindowEvent(select);
    FlushGui(&dialog);
    EXPECT_TRUE(dialog.m_enabledCheck->GetValue());
    EXPECT_FALSE(dialog.m_powerText->IsEnabled());
    shot = SaveScreenshot(pane, "SegmentEditor_selected");
    const int lx = static_cast<int>(175 * s), ly = static_cast<int>(50 * s);
    EXPECT_GT(Share(shot, wxRect(lx - 6, ly - 6, 12, 12), Pen::Selected), 0.0);
    EXPECT_EQ(Share(shot, wxRect(lx - 6, ly - 6, 12, 12), Pen::Normal), 0.0);
    EXPECT_GT(Share(shot, wxRect(5, 0, right - 10, 2), Pen::Normal), 0.3);

    // Dragging with the left button pans: motion asks for one repaint at a time.
    EditorMouse(pane, wxEVT_LEFT_DOWN, 10, 10, true);
    EditorMouse(pane, wxEVT_MOTION, 20, 15, true);
    EXPECT_TRUE(pane->RepaintPending());
    EditorMouse(pane, wxEVT_MOTION, 40, 30, true);
    EditorMouse(pane, wxEVT_LEFT_UP, 40, 30);
    EXPECT_DOUBLE_EQ(dialog.Editor().Preview().PanX(), 30);
    EXPECT_DOUBLE_EQ(dialog.Editor().Preview().PanY(), 20);
    FlushGui(&dialog);
    EXPECT_FALSE(pane->RepaintPending());
    shot = SaveScreenshot(pane, "SegmentEditor_panned");
    EXPECT_EQ(Share(shot, wxRect(40, 0, right - 20, 10), Pen::Normal), 0.0);
    EXPECT_GT(Share(shot, wxRect(40, 19, right - 20, 3), Pen::Normal), 0.3);

    // Dragging the right button down by 10 pixels zooms by 10 %.
    dialog.ResetPanZoom();
    EditorMouse(pane, wxEVT_RIGHT_DOWN, 50, 50, false, true);
    EditorMouse(pane, wxEVT_MOTION, 50, 60, false, true);
    EditorMouse(pane, wxEVT_RIGHT_UP, 50, 60);
    EXPECT_DOUBLE_EQ(dialog.Editor().Preview().Zoom(), 1.1);
    FlushGui(&dialog);
    shot = SaveScreenshot(pane, "SegmentEditor_zoomed");
    const int zoomedRight = static_cast<int>(1.1 * right);
    EXPECT_GT(Share(shot, wxRect(zoomedRight - 1, 5, 3, bottom - 10), Pen::Normal), 0.2);
    EXPECT_EQ(Share(shot, wxRect(right - 1, 5, 3, bottom - 10), Pen::Normal), 0.0);
}

TEST_F(SegmentEditorGui, OwnValuesAndTheListColumns)
{
    dxfDrawPanel dialog(Frame(), m_parser.GetPostProcessor());
    dialog.Show();
    FlushGui(&dialog);
    SegmentListCtrl* list = dialog.List();
    ASSERT_EQ(list->GetColumnCount(), 6);
    const char* headers[] = {"On", "Layername", "LayerNr.", "Segment", "Z-depth", "Feed"};
    for (int c = 0; c < 6; ++c) {
        wxListItem item;
        item.SetMask(wxLIST_MASK_TEXT);
        ASSERT_TRUE(list->GetColumn(c, item));
        EXPECT_EQ(item.GetText(), headers[c]);
    }
    EXPECT_EQ(list->GetItemText(1, 1), "Slant");
    EXPECT_EQ(list->GetItemText(1, 2), "1");
    SaveScreenshot(list, "SegmentEditor_list");

    wxListEvent select(wxEVT_LIST_ITEM_SELECTED, list->GetId());
    select.m_itemIndex = 0;
    select.SetEventObject(list);
    list->ProcessWindowEvent(select);
    dialog.m_ownValuesCheck->SetValue(true);
    wxCommandEvent click(wxEVT_CHECKBOX, dialog.m_ownValuesCheck->GetId());
    click.SetEventObject(dialog.m_ownValuesCheck);
    click.SetInt(1);
    dialog.m_ownValuesCheck->ProcessWindowEvent(click);
    EXPECT_TRUE(dialog.m_feedText->IsEnabled());
    EXPECT_EQ(dialog.m_feedText->GetValue(), "0.0");
    dialog.m_feedText->ChangeValue("750");
    wxCommandEvent enter(wxEVT_TEXT_ENTER, dialog.m_feedText->GetId());
    enter.SetEventObject(dialog.m_feedText);
    dialog.m_feedText->ProcessWindowEvent(enter);
    const auto& seg = m_parser.GetPostProcessor().m_layers[0].m_segments[0];
    EXPECT_TRUE(seg.m_ownValues);
    EXPECT_DOUBLE_EQ(seg.Own().m_feed, 750);
}

} // namespace
