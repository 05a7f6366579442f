#pragma once

#include <ctime>
#include <string>
#include <string_view>

// Reading a program file for the text display and the header of a new one.
class ProgramText {
public:
    enum class Status { Loaded, Missing, Unreadable };
    struct File {
        Status status;
        std::string text; // UTF-8, LF line ends
    };

    // A missing file is an empty new program; one that exists but cannot be
    // read must not pass for empty, or saving would overwrite it with nothing.
    static File Read(const std::string& path);

    // UTF-8 (a UTF-8 byte-order mark is dropped) when the bytes are valid
    // UTF-8, else Latin-1; CR LF becomes LF. Text behind a UTF-16 or UTF-32
    // byte-order mark is converted as a whole.
    static std::string Decode(std::string_view bytes);
    // True when the bytes start with a UTF-16 or UTF-32 byte-order mark: such
    // a text cannot be split into lines before it is converted.
    static bool HasWideMark(std::string_view bytes);
    // The UTF-8 of a text that starts with a UTF-16 or UTF-32 mark, without
    // the mark; units that are no character become U+FFFD.
    static std::string WideToUtf8(std::string_view bytes);
    static bool IsValidUtf8(std::string_view bytes);

    // Local "HH:MM:SS" and "YYYY-MM-DD" of a time, for a new program's header.
    struct Stamp {
        std::string time, date;
    };
    static Stamp LocalStamp(std::time_t now);
    // The three lines a new program starts with, each ended by a carriage
    // return: who made it, when, and "%".
    static std::string NewProgramHeader(const std::string& appName, std::time_t now);
};
