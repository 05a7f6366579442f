#pragma once

#include <string>

// Where an importer tells the operator what went wrong (a message box on
// screen); the texts come translated.
class ImportNotifier {
public:
    virtual ~ImportNotifier() = default;
    virtual void Message(const std::string& text) = 0;
};
