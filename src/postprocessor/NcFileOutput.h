#pragma once

#include <string>
#include <string_view>

// Puts a finished program text into its file without ever leaving a partial
// file behind: a new file is written next to the target and renamed over it;
// appended text is cut off again when it cannot be written whole.
class NcFileOutput {
public:
    // On failure returns false with the reason in error.
    [[nodiscard]] static bool Write(const std::string& path, const std::string& text, bool append, std::string& error);
};

// The same for a program written piece by piece: the pieces go into a new
// file beside the target (or onto its end), and only Commit makes them stay;
// without it they are taken away again.
class NcFileStream {
public:
    NcFileStream(std::string path, bool append);
    ~NcFileStream();
    NcFileStream(const NcFileStream&) = delete;
    NcFileStream& operator=(const NcFileStream&) = delete;

    // Whether a program can be put at path: a new file can be made beside
    // it (none is left behind); error says why not.
    static bool CanCreate(const std::string& path, std::string& error);

    // False once a piece could not be written (Commit then says why).
    bool Put(std::string_view text);
    // On failure returns false with the reason in error; nothing stays then.
    [[nodiscard]] bool Commit(std::string& error);

private:
    bool Open();
    void Discard();

    std::string m_path;
    bool m_append;
    std::string m_temp;
    int m_fd = -1;
    bool m_opened = false;
    bool m_created = false;
    bool m_appending = false; // the target is open for appending
    long long m_oldLength = 0;
    std::string m_error;
};
