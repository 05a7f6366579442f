/*
 * Mirrors the picture's lifetime in the caller's flag, true from construction and false from close
 * or destruction, so the flag must outlive the window.
 */
#include "app/gui/SplashScreen.h"

SplashScreen::SplashScreen(bool& open, const wxBitmap& picture)
    : wxSplashScreen(picture, wxSPLASH_CENTRE_ON_SCREEN | wxSPLASH_NO_TIMEOUT, 0, nullptr, wxID_ANY, wxDefaultPosition,
                     wxDefaultSize, wxSIMPLE_BORDER | wxSTAY_ON_TOP | wxFRAME_NO_TASKBAR),
      m_open(open)
{
    m_open = true;
    Bind(wxEVT_CLOSE_WINDOW, &SplashScreen::OnClose, this);
}

SplashScreen::~SplashScreen()
{
    m_open = false;
}

void SplashScreen::OnClose(wxCloseEvent&)
{
    m_open = false;
    Destroy();
}
