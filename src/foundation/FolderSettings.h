#pragma once
// Where the configured macro and icon folder texts are kept (the general settings
// implement it and register themselves at start). Each text is either relative to the
// parameter folder or absolute.

#include <string>

class FolderSettings {
public:
    virtual ~FolderSettings() = default;
    virtual std::string GetMacroDir() const = 0;
    virtual void SetMacroDir(const std::string& dir) = 0;
    virtual std::string GetIconDir() const = 0;
    virtual void SetIconDir(const std::string& dir) = 0;

    // The active store; nullptr restores the built-in one (both texts empty at start,
    // that is the parameter folder itself).
    static void SetActive(FolderSettings* settings);
    static FolderSettings& Active();
};
