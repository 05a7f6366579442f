#pragma once

// The main window's notebook pages: the right each page needs and what
// showing it does to the soft limits, and the soft-limit switch itself.
class FramePages {
public:
    enum Page { Program = 0, JogSetup = 1, Diagnostics = 2, Custom = 3 };
    static constexpr int RightScreenSetup = 10060100;
    static constexpr int RightScreenDiagnose = 10060200;
    static constexpr int RightScreenCustom = 10060300;
    static constexpr int RightSoftLimits = 13020000;

    // The right a page needs; 0 for none.
    static int RightOf(int page);
    // Leaving the set-up pages for the Program or Custom page switches soft limits back on.
    static bool RestoresSoftLimits(int page);

    struct SoftLimits {
        bool locked = false;   // the operator may not switch them
        bool effective = true; // what the machine checks
    };
    // Enforced by the settings or without the right, soft limits stay on whatever was asked.
    static SoftLimits Switch(bool on, bool enforced, bool mayChange);
};
