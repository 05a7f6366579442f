#pragma once

#include <optional>
#include <string>

// The operator's side of the viewer's file traffic, on the GUI thread.
class RelayFilePrompts {
public:
    virtual ~RelayFilePrompts() = default;
    // Where to save a file the viewer sent; none when the operator cancels.
    virtual std::optional<std::string> ChooseSaveTarget(const std::string& suggestedName) = 0;
    // Whether an existing file at path may be replaced.
    virtual bool ConfirmReplace(const std::string& path) = 0;
    // Which file to send to the viewer; none when the operator cancels.
    virtual std::optional<std::string> ChooseFileToSend() = 0;
    virtual void Notify(const std::string& text) = 0;
};
