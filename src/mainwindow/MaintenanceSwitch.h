#pragma once

#include <functional>

class BackEnd;
class GUI_Handler;
class OperatorInputGate;

// Maintenance mode from the main window's "Maintenance" toggle: on only for
// a user with the right who confirms the warning; the back-end is told only
// when the mode really changes.
class MaintenanceSwitch {
public:
    static constexpr int Right = 13100000;

    struct Parts {
        GUI_Handler& handler;
        OperatorInputGate& inputs;
        std::function<bool(int right)> checkRightWithMessage;
        // The warning: true for OK with its confirmation ticked.
        std::function<bool()> confirm;
        std::function<BackEnd*()> machine; // none without a machine
        std::function<void()> enableJogging;
    };

    explicit MaintenanceSwitch(Parts parts) : m_parts(std::move(parts)) {}

    // The toggle asks for on or off.
    void Toggle(bool on);
    // The toggles show m; the back-end hears of it when it differs from the mode in force.
    void Set(bool on);
    bool IsOn() const { return m_on; }

private:
    Parts m_parts;
    bool m_on = false;
};
