#pragma once

class GeneralSettings;

// Arc OK of a plasma torch that has no input wired for it: the arc is taken
// as burning while the arc voltage read back from the controller lies within
// "ThcMinVolt".."ThcMaxVolt". Only with "ThcUseLimits" on a plasma machine.
class ArcOkWindow {
public:
    static bool Applies(const GeneralSettings& settings);
    static bool Contains(const GeneralSettings& settings, double volts);
};
