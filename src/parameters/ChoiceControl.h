#pragma once

#include <string>

// The list of a choice control as the configuration code sees it; the GUI
// binds a real control behind it.
class ChoiceControl {
public:
    virtual ~ChoiceControl() = default;
    virtual int GetCount() const = 0;
    virtual void Clear() = 0;
    virtual void Append(const std::string& text) = 0;
    virtual void Insert(const std::string& text, int pos) = 0;
    virtual void Delete(int pos) = 0;
    virtual int GetSelection() const = 0;   // -1 when nothing is selected
    virtual void SetSelection(int pos) = 0; // -1 selects nothing
    virtual std::string GetString(int pos) const = 0;
};
