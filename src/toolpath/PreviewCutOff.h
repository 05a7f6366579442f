#pragma once

// Thins out the drawing of long programs: mode 0 stops drawing past
// maxLines, mode 1 leaves out the middle, mode 2 draws every k-th segment.
// Cut segments still count in the time estimate.
class PreviewCutOff {
public:
    PreviewCutOff(int mode, int maxLines) : m_mode(mode), m_maxLines(maxLines) {}

    void SetLineCount(int lines);
    // Called once per segment that reaches drawing.
    bool IsCut(int line);
    // A segment was left out: the drawing is not the whole program.
    bool CutAny() const { return m_cutAny; }
    int MaxLines() const { return m_maxLines; }

private:
    bool Decide(int line);

    int m_mode;
    int m_maxLines;
    int m_lineCount = 0;
    long long m_acc = 0;
    bool m_cutAny = false;
};
