#pragma once
// A private set of folders for starting the real program: its own XDG
// folders and a seeded parameter folder (language answered), so it starts
// straight to the main window. Removed with all it holds when it goes.

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <vector>

extern char** environ;

class ProgramFolders {
public:
    static constexpr const char* DontShowStartNotices = "doNotAnoy_01=1\r\ndoNotAnoy_02=1\r\n";

    explicit ProgramFolders(const std::string& name)
        : m_root(std::filesystem::temp_directory_path() / ("dz_app_" + name + "_" + std::to_string(getpid())))
    {
        std::filesystem::remove_all(m_root);
        const std::filesystem::path config = m_root / "config/dodizor2";
        std::filesystem::create_directories(config);
        std::filesystem::create_directories(m_root / "run");
        for (const char* file : {"VariableTable.txt", "ToolTable.txt", "MappingTable.txt", "Users.txt"})
            std::ofstream(config / file) << "";
        // The start's safety notice and rights hint were read and ticked away.
        std::ofstream(config / "GuiSettings.txt") << DontShowStartNotices;
        // A decided demo machine: an undecided one opens the hardware set-up at start.
        std::ofstream(config / "ParameterTable.txt") << "Language=English\r\nDemoMode=1\r\n";
    }
    ~ProgramFolders() { std::filesystem::remove_all(m_root); }
    ProgramFolders(const ProgramFolders&) = delete;
    ProgramFolders& operator=(const ProgramFolders&) = delete;

    // This process's environment with HOME and the XDG folders pointing here.
    std::vector<std::string> Environment() const
    {
        static const char* const own[] = {
            "HOME=", "XDG_CONFIG_HOME=", "XDG_DATA_HOME=", "XDG_STATE_HOME=", "XDG_CACHE_HOME=", "XDG_RUNTIME_DIR="};
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            bool replaced = false;
            for (const char* prefix : own)
                replaced = replaced || entry.rfind(prefix, 0) == 0;
            if (!replaced)
                env.push_back(entry);
        }
        env.push_back("HOME=" + m_root.string());
        env.push_back("XDG_CONFIG_HOME=" + (m_root / "config").string());
        env.push_back("XDG_DATA_HOME=" + (m_root / "data").string());
        env.push_back("XDG_STATE_HOME=" + (m_root / "state").string());
        env.push_back("XDG_CACHE_HOME=" + (m_root / "cache").string());
        env.push_back("XDG_RUNTIME_DIR=" + (m_root / "run").string());
        return env;
    }

    // Starts the program without arguments, its output to a file when one is
    // named; 0 when it could not be started.
    pid_t Start(const std::string& exe, const std::string& output = "") const
    {
        std::vector<std::string> env = Environment();
        std::vector<char*> envp;
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        char* argv[] = {const_cast<char*>(exe.c_str()), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (!output.empty()) {
            posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            posix_spawn_file_actions_adddup2(&actions, 1, 2);
        }
        pid_t pid = 0;
        const int failed = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, envp.data());
        posix_spawn_file_actions_destroy(&actions);
        return failed != 0 ? 0 : pid;
    }

    std::filesystem::path Log() const { return m_root / "data/dodizor2/log.txt"; }
    std::filesystem::path Root() const { return m_root; }

    // Appends lines ("Key=value\r\n") to one of the program's table files.
    void AddToConfig(const std::string& file, const std::string& lines) const
    {
        std::ofstream(m_root / "config/dodizor2" / file, std::ios::app) << lines;
    }

private:
    std::filesystem::path m_root;
};
