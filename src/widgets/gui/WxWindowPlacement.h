/*
 * Lets code that knows only the WindowPlacement interface read and change the place of a
 * wxTopLevelWindow.
 */
#pragma once

#include "parameters/WindowPlacement.h"

class wxTopLevelWindow;

// A top-level window as the stored window positions see it.
class WxWindowPlacement : public WindowPlacement {
public:
    explicit WxWindowPlacement(wxTopLevelWindow& window) : m_window(window) {}

    bool IsShownOnScreen() const override;
    bool IsMaximised() const override;
    void GetRect(int& x, int& y, int& width, int& height) const override;
    void Move(int x, int y) override;
    void SetSize(int width, int height) override;
    void Maximise() override;

private:
    // A reference, not owned: the window must outlive this object.
    wxTopLevelWindow& m_window;
};
