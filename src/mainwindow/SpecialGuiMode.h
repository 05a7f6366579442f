#pragma once

#include <functional>
#include <string>

class GUI_Handler;

// The hole-job display mode of the presentation handler. The users file's
// "SpecialGUIMode" reading "HorseShoe" turns it on at start; the first
// hole-job import turns it on and records it there.
class SpecialGuiMode {
public:
    static constexpr const char* Key = "SpecialGUIMode";
    static constexpr const char* HoleJobValue = "HorseShoe";
    static constexpr int HoleJobMode = 2;

    struct UsersFile {
        std::function<std::string(const std::string& key)> read;
        // Sets the key and writes the file.
        std::function<bool(const std::string& key, const std::string& value)> write;
        std::function<int()> userLevel;
    };

    SpecialGuiMode(GUI_Handler& handler, UsersFile users) : m_handler(handler), m_users(std::move(users)) {}

    // At start: the recorded mode becomes the handler's.
    void Load();
    // After a hole-job import. True when the mode was switched on now (the
    // window then puts its stored geometry back); when it already reads on,
    // nothing is written.
    bool EnterHoleJobMode();

private:
    GUI_Handler& m_handler;
    UsersFile m_users;
};
