/*
 * Decides segment by segment what is drawn, and remembers whether one was cut.
 */
#include "toolpath/PreviewCutOff.h"

void PreviewCutOff::SetLineCount(int lines)
{
    m_lineCount = lines;
    m_acc = lines / 2;
}

bool PreviewCutOff::IsCut(int line)
{
    const bool cut = Decide(line);
    m_cutAny = m_cutAny || cut;
    return cut;
}

bool PreviewCutOff::Decide(int line)
{
    switch (m_mode) {
    case 0:
        return line > m_maxLines;
    case 1:
        return m_maxLines / 2 < line && line < m_lineCount - m_maxLines / 2;
    case 2:
        if (m_lineCount < m_maxLines || m_maxLines <= 0)
            return false;
        // With 10 lines and a limit of 4 the sum starts at 5: 9 is cut, 13 draws and leaves 3, 7
        // is cut, 11 draws.
        m_acc += m_maxLines;
        if (m_acc < m_lineCount)
            return true;
        m_acc -= m_lineCount;
        return false;
    default:
        return false;
    }
}
