#pragma once

#include "mainwindow/ConnectionPrompts.h"

#include <atomic>
#include <functional>
#include <string>
#include <utility>

class IoMapping;
class SettingsStore;

// The module search of the connection loop on the machine's module list, the
// demo-mode choice in the settings and the operator's answers from the
// questions given (the GUI's dialogs; each may be empty).
class ModulePrompts final : public ConnectionPrompts {
public:
    struct Questions {
        // Whether raw packet access works; why not when it does not.
        std::function<bool(std::string* why)> packetAccess;
        // No packet access: run in demo mode or quit, told why.
        std::function<NetworkCheck(const std::string& why)> networkProblem;
        // "Hardware problem"; none picks demo mode.
        std::function<Answer()> hardwareProblem;
        // The set-up dialog.
        std::function<void()> hardwareDialog;
        // Answers a waiting question as dismissed; later ones are not asked.
        std::function<void()> withdraw;
    };

    ModulePrompts(IoMapping& mapping, SettingsStore& store, Questions questions);
    // Where the signals come from again when dropped modules had cleared them.
    void BindMappingReader(std::function<void(IoMapping&)> read) { m_readMapping = std::move(read); }

    int CheckModulesOpen() override;
    NetworkCheck CheckNetworkProblem() override;
    Answer AskHardwareProblem() override;
    void OpenHardwareDialog() override;
    int GetDemoMode() const override;
    void SetDemoMode(int mode) override;
    void DropModules() override;
    void Withdraw() override;
    bool Withdrawn() const override { return m_withdrawn; }

private:
    IoMapping& m_mapping;
    SettingsStore& m_store;
    Questions m_questions;
    std::function<void(IoMapping&)> m_readMapping;
    std::atomic<bool> m_withdrawn{false};
    bool m_searched = false; // on the search's worker only
};
