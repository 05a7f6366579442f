#pragma once

// The geometry side of a window, as the stored window positions need it.
// The GUI adapts its windows to it; tests use a plain fake.
class WindowPlacement {
public:
    virtual ~WindowPlacement() = default;
    virtual bool IsShownOnScreen() const = 0;
    virtual bool IsMaximised() const = 0;
    virtual void GetRect(int& x, int& y, int& width, int& height) const = 0;
    virtual void Move(int x, int y) = 0;
    virtual void SetSize(int width, int height) = 0;
    virtual void Maximise() = 0;
};
