/*
 * Fixed rules for the notebook pages and soft limits, without state of their own.
 */
#include "mainwindow/FramePages.h"

int FramePages::RightOf(int page)
{
    switch (page) {
    case JogSetup:
        return RightScreenSetup;
    case Diagnostics:
        return RightScreenDiagnose;
    case Custom:
        return RightScreenCustom;
    default:
        return 0;
    }
}

bool FramePages::RestoresSoftLimits(int page)
{
    return page == Program || page == Custom;
}

FramePages::SoftLimits FramePages::Switch(bool on, bool enforced, bool mayChange)
{
    SoftLimits s;
    // Locked also means on: asking for off without the right still gives effective true.
    s.locked = enforced || !mayChange;
    s.effective = on || s.locked;
    return s;
}
