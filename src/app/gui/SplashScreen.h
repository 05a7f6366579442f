#pragma once

#include <wx/splash.h>

// The picture shown in the middle of the screen while the program starts.
// It tells its owner through `open` when it has gone, so that a window the
// operator clicked away is not destroyed a second time.
class SplashScreen : public wxSplashScreen {
public:
    SplashScreen(bool& open, const wxBitmap& picture);
    ~SplashScreen() override;

private:
    void OnClose(wxCloseEvent& event);

    bool& m_open;
};
