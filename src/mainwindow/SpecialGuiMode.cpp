#include "mainwindow/SpecialGuiMode.h"

#include "mainwindow/GUI_Handler.h"

void SpecialGuiMode::Load()
{
    if (m_users.read && m_users.read(Key) == HoleJobValue)
        m_handler.SetSpecialGuiMode(HoleJobMode);
}

bool SpecialGuiMode::EnterHoleJobMode()
{
    // Superusers and administrators read any special mode as 1, so for them
    // every hole job records the mode again.
    const int level = m_users.userLevel ? m_users.userLevel() : 0;
    if (m_handler.GetSpecialGuiMode(level) == HoleJobMode)
        return false;
    m_handler.SetSpecialGuiMode(HoleJobMode);
    if (m_users.write)
        m_users.write(Key, HoleJobValue);
    return true;
}
