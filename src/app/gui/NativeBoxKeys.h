#pragma once

class KeyFilter;

// The toolkit's own boxes (message boxes, file choosers) are dialogs of the
// desktop's toolkit that no window of ours stands for: the keys typed there
// never reach the application's event filter. While one is open, this shows
// the key filter every Esc pressed in it, as in any modal box. Lives on the
// GUI thread, from the toolkit's start on.
class NativeBoxKeys {
public:
    explicit NativeBoxKeys(KeyFilter& filter);
    ~NativeBoxKeys();
    NativeBoxKeys(const NativeBoxKeys&) = delete;
    NativeBoxKeys& operator=(const NativeBoxKeys&) = delete;

private:
    KeyFilter& m_filter;
    unsigned m_signal = 0;
    unsigned long m_hook = 0;
};
