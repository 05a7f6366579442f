/*
 * Feeds positions and machine values to up to four coordinate panels, one for each page. Make
 * creates the panels, ApplyLayout sets their rows for the machine, SelectPage picks the one whose
 * positions are written, and Refresh then runs repeatedly. The values last written are cached, so
 * an unchanged feed, speed, torch value or load costs no redraw; ApplyLayout sets some of these
 * caches to NaN to force a new write.
 */
#include "mainwindow/gui/FrameCoordPanels.h"

#include "mainwindow/MachineLayout.h"
#include "parameters/AxisMapping.h"
#include "parameters/AxisParameters.h"
#include "parameters/GeneralSettings.h"

#include <wx/sizer.h>

namespace {

// A cached value is written again when it differs; NaN never equals.
bool Take(double& shown, double value)
{
    if (shown == value)
        return false;
    shown = value;
    return true;
}

constexpr int Plasma = 5;

} // namespace

FrameCoordPanels::FrameCoordPanels(Handlers handlers) : m_handlers(std::move(handlers))
{}

CoordDisplay& FrameCoordPanels::Make(Page page, wxWindow* parent, wxSizer* box)
{
    auto& panel = m_panels[static_cast<std::size_t>(page)];
    const CoordDisplay::ChannelAction& button = page == DiagnosticsPage ? m_handlers.home : m_handlers.zero;
    panel = std::make_unique<CoordDisplay>(parent, page, button, m_handlers.typed);
    box->Add(panel->Sizer(), wxSizerFlags().Expand().Border(wxTOP, 2));
    // The Program page is the current one until SelectPage names another.
    if (page == ProgramPage)
        m_current = panel.get();
    return *panel;
}

void FrameCoordPanels::ApplyLayout(const AxisMapping& axes, const AxisParameters& params,
                                   const GeneralSettings& general, bool hasLoadInput)
{
    m_isPlasma = general.MachineType == Plasma;
    m_hasLoadInput = hasLoadInput;
    for (int page = 0; page < Pages; ++page) {
        CoordDisplay* panel = Panel(page);
        // A page whose panel has not been made is skipped here and in the other loops.
        if (!panel)
            continue;
        const auto which = static_cast<MachineLayout::Panel>(page);
        panel->Create(
            [&](int c) {
                return MachineLayout::ShowsAxisRow(which, axes.IsChannelUsed(c), axes.IsDisplayChannel(c),
                                                   params.Axis[static_cast<std::size_t>(c)].HandwheelAxis);
            },
            axes, general.DisplayInch, general.MachineType);
        if (page == ProgramPage || page == JogPage) {
            // The speed row and the torch row exclude each other: with DisplayS on, machine type 5
            // gives false and true, another type true and false.
            panel->ShowSections(general.DisplayF, general.DisplayS && !m_isPlasma, m_isPlasma, hasLoadInput);
        }
    }
    MarkForced(general);
    // Rows that came or went, and the feed in the unit now set, are written
    // anew at the next refresh.
    m_shownFeed = std::numeric_limits<double>::quiet_NaN();
    m_shownAux = std::numeric_limits<double>::quiet_NaN();
    m_shownLoad = std::numeric_limits<double>::quiet_NaN();
}

void FrameCoordPanels::SelectPage(int page)
{
    // A page outside the range, or one without a panel, leaves no current panel, and Refresh then
    // writes nothing.
    m_current = Panel(page);
}

CoordDisplay* FrameCoordPanels::Panel(int page) const
{
    // The range is tested before the cast, which would turn -1 into a huge index.
    return page >= 0 && page < Pages ? m_panels[static_cast<std::size_t>(page)].get() : nullptr;
}

bool FrameCoordPanels::Refresh(const Values& values)
{
    // Leaving before the first Take keeps the caches as they were, so a change seen now is still
    // written once a page is selected.
    if (!m_current)
        return false;
    const bool moved = m_current->UpdateValues(values.work);
    CoordDisplay* const withSections[] = {Panel(ProgramPage), Panel(JogPage)};
    auto toBoth = [&](void (CoordDisplay::*set)(double), double value) {
        for (CoordDisplay* panel : withSections)
            if (panel)
                (panel->*set)(value);
    };
    // Take stores the value as it compares: a feed going from 0 to 1200 is written once, and the
    // next refresh with 1200 writes nothing.
    if (Take(m_shownFeed, values.feed))
        toBoth(&CoordDisplay::SetFeed, values.feed);
    if (Take(m_shownSpindle, values.spindle))
        toBoth(&CoordDisplay::SetSpindleSpeed, values.spindle);
    // Take stands last because it stores: run earlier, it would record a value that no panel was
    // given.
    if (m_isPlasma && values.aux && Take(m_shownAux, *values.aux))
        toBoth(&CoordDisplay::SetAuxValue, *values.aux);
    if (m_hasLoadInput && values.load && Take(m_shownLoad, *values.load))
        toBoth(&CoordDisplay::SetSpindleLoad, *values.load);
    // Reports positions only; a changed feed or load does not count.
    return moved;
}

void FrameCoordPanels::SetOffsetState(int state)
{
    for (auto& panel : m_panels)
        if (panel)
            panel->SetOffsetState(state);
}

void FrameCoordPanels::MarkForced(const GeneralSettings& general)
{
    for (CoordDisplay* panel : {Panel(ProgramPage), Panel(JogPage)})
        if (panel) {
            panel->MarkFeedForced(general.DoReplaceF);
            panel->MarkSpindleForced(general.DoReplaceS);
        }
}

void FrameCoordPanels::UpdateLeds(const std::function<bool(int input)>& readInput)
{
    // The null test matters: with no current panel and no Diagnostics panel, the two null pointers
    // would compare equal.
    if (m_current && m_current == Panel(DiagnosticsPage))
        m_current->UpdateLeds(readInput);
}
