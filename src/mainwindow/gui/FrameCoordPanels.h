#pragma once

#include "coordinates/gui/CoordDisplay.h"
#include "foundation/AxisVector.h"

#include <array>
#include <functional>
#include <limits>
#include <memory>
#include <optional>

class AxisMapping;
class AxisParameters;
class GeneralSettings;
class wxSizer;
class wxWindow;

// The coordinate read-outs of the main window's four pages: made while the
// pages are built, laid out for the machine's axes and options, and fed
// with positions and machine values. Only the visible page's positions are
// written; feed, speed, torch value and load go to the Program and Jog/Setup
// panels whenever they change. GUI thread only.
class FrameCoordPanels {
public:
    enum Page { ProgramPage = 0, JogPage = 1, DiagnosticsPage = 2, CustomPage = 3, Pages = 4 };
    struct Handlers {
        CoordDisplay::ChannelAction zero;  // axis buttons of the Program, Jog/Setup and Custom pages
        CoordDisplay::ChannelAction home;  // axis buttons of the Diagnostics page
        CoordDisplay::ChannelAction typed; // double click on a position
    };
    struct Values {
        AxisVector work;
        double feed = 0.0;
        double spindle = 0.0;
        std::optional<double> aux;  // plasma cutters only
        std::optional<double> load; // with a spindle load input only
    };

    explicit FrameCoordPanels(Handlers handlers);

    // The panel of a page; its grid goes into box.
    CoordDisplay& Make(Page page, wxWindow* parent, wxSizer* box);
    // Which axes each panel shows and which value rows the Program and
    // Jog/Setup panels carry; again after every configuration change.
    void ApplyLayout(const AxisMapping& axes, const AxisParameters& params, const GeneralSettings& general,
                     bool hasLoadInput);
    // The panel whose positions the refresh writes; none outside 0..3.
    void SelectPage(int page);
    CoordDisplay* Current() { return m_current; }
    CoordDisplay* Panel(int page) const;
    bool IsPlasma() const { return m_isPlasma; }
    bool HasLoadInput() const { return m_hasLoadInput; }

    // Writes what differs from what was written last; true when a position changed.
    bool Refresh(const Values& values);
    // 0 machine coordinates (G53), 1 a work offset, 2 a transformation as well.
    void SetOffsetState(int state);
    // The feed and speed read-outs say when fixed values replace the program's.
    void MarkForced(const GeneralSettings& general);
    // The lamps of the Diagnostics panel, when it is the visible one.
    void UpdateLeds(const std::function<bool(int input)>& readInput);

private:
    Handlers m_handlers;
    std::array<std::unique_ptr<CoordDisplay>, Pages> m_panels;
    CoordDisplay* m_current = nullptr;
    bool m_isPlasma = false;
    bool m_hasLoadInput = false;
    double m_shownFeed = 0.0;
    double m_shownSpindle = 0.0;
    double m_shownAux = std::numeric_limits<double>::quiet_NaN();
    double m_shownLoad = std::numeric_limits<double>::quiet_NaN();
};
