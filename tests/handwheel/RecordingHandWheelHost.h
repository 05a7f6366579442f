/*
 * Stands in for the machine side of a hand wheel so that tests can see what was asked of it.
 * Actions append a text to one list in call order, queries answer from public fields that a test
 * sets beforehand, and the override setters store a limited value that the getters hand back. A
 * test drives the code under test, then takes the list and compares it. Nothing here locks, so the
 * calls and the checks must not overlap on different threads.
 */
#pragma once

#include "handwheel/HandWheelHost.h"

#include <set>
#include <string>
#include <vector>

// Main window double: records every machine action, answers the checks and
// keeps the overrides it is given (clamped like the main window does).
class RecordingHandWheelHost final : public HandWheelHost {
public:
    // The override setters, the queries and SetHandWheelSource leave no entry here; a test sees
    // their effect in the fields below.
    std::vector<std::string> calls;
    bool homingOk = true;
    bool handwheelModeOk = true;
    bool startEnabled = true;
    double feedOverride = 100, spindleOverride = 100;
    double currentFeed = 0, currentSpindle = 0;
    double jogStep = 0.1, jogSpeed = 500;
    AxisVector workPosition;
    int source = -1;
    std::set<int> deniedChannels; // channels the user may not jog

    // Channel and level are only recorded, as in "settings 2 1"; the same jogStep and jogSpeed
    // answer for every channel.
    bool GetHandwheelJogSettings(double& step, double& speed, int channel, int level) override
    {
        calls.push_back("settings " + std::to_string(channel) + " " + std::to_string(level));
        step = jogStep;
        speed = jogSpeed;
        return true;
    }
    // The request is recorded even when handwheelModeOk makes it fail.
    bool HandwheelMode(bool on) override
    {
        calls.push_back(on ? "wheel mode on" : "wheel mode off");
        return handwheelModeOk;
    }
    bool MayJog(int channel) override { return deniedChannels.count(channel) == 0; }
    bool CheckHoming() override { return homingOk; }
    bool IsStartEnabled() const override { return startEnabled; }
    void OnStartButton() override { calls.push_back("start"); }
    void OnStopButton() override { calls.push_back("stop"); }
    void Homing(int axis) override { calls.push_back("homing " + std::to_string(axis)); }
    void OnParkPosButton() override { calls.push_back("park"); }
    void MoveToZeroPos() override { calls.push_back("origin"); }
    void InvokeUserMacro(int number) override { calls.push_back("macro " + std::to_string(number)); }
    void ToggleMFunction(int m) override { calls.push_back("M" + std::to_string(m)); }
    void UnlockDoor() override { calls.push_back("door"); }
    void ResetAxis(int channel) override { calls.push_back("zero " + std::to_string(channel)); }
    double GetFeedOverride() const override { return feedOverride; }
    void SetFeedOverride(double percent) override { feedOverride = Clamp(percent); }
    double GetSpindleOverride() const override { return spindleOverride; }
    void SetSpindleOverride(double percent) override { spindleOverride = Clamp(percent); }
    double GetCurrentFeed() const override { return currentFeed; }
    double GetCurrentSpindleSpeed() const override { return currentSpindle; }
    AxisVector GetWorkPosition() const override { return workPosition; }
    void SelectJogSpeed(int index) override { calls.push_back("jog speed " + std::to_string(index)); }
    void SetHandWheelSource(int s) override { source = s; }

    // Swapping leaves the member empty, so each call returns only what came since the previous
    // one.
    std::vector<std::string> TakeCalls()
    {
        std::vector<std::string> taken;
        taken.swap(calls);
        return taken;
    }

private:
    // Limits to 0 to 150: -5 becomes 0 and 180 becomes 150.
    static double Clamp(double p) { return p < 0 ? 0 : p > 150 ? 150 : p; }
};
