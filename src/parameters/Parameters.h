#pragma once

#include "parameters/LocalVars.h"
#include "parameters/ParaFile.h"
#include "parameters/TableFiles.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

// Live tool use time in minutes (#929). A machine state binds its tool timer
// into itself; other views keep the value with the variables.
class ToolUseTimeSource {
public:
    virtual ~ToolUseTimeSource() = default;
    virtual double GetToolUseTime() = 0;
    virtual void SetToolUseTime(double minutes) = 0;
};

// A view onto the numbered variables #0 to #999, and the typed accessors of
// the parameter files.
//
// #0 to #99 are the view's own locals; #100 to #999 are globals: each view
// caches them, and the process-wide loaded and changed sets say which are
// taken from the variable file and which must be written back. #929 reads the
// live tool use time and #999 is a millisecond stopwatch.
//
// A view may be used by the interpreter's worker and the GUI thread at once:
// the global slots and both sets are atomic, so no setting is lost while a
// save runs.
class Parameters {
public:
    static constexpr int MinGlobal = 100;
    static constexpr int MaxVar = 999;
    static constexpr int NumGlobals = 900;

    Parameters();
    Parameters(const Parameters& other);
    Parameters& operator=(const Parameters& other);
    virtual ~Parameters();

    // --- Variables ---
    double GetVar(int n) const;
    void SetVar(int n, double value);

    static int LetterVarIndex(char letter)
    {
        return letter == 'z' ? SysVar::DrillDepth : static_cast<signed char>(letter) - 'A' + SysVar::LetterA;
    }
    static int LetterIndexVarIndex(char letter, int k);
    // Letter words are read and set per word: the locals they live in are
    // taken here, without the call that also serves the globals.
    double GetLetterVar(char letter) const
    {
        const int n = LetterVarIndex(letter);
        return n >= 0 && n < MinGlobal ? m_localVars.Get(n) : GetVar(n);
    }
    void SetLetterVar(char letter, double value)
    {
        const int n = LetterVarIndex(letter);
        if (n >= 0 && n < MinGlobal)
            m_localVars.Set(n, value);
        else
            SetVar(n, value);
    }
    double GetLetterIndexVar(char letter, int k) const;
    void SetLetterIndexVar(char letter, int k, double value);

    // Copies locals start to end - 1 and every global slot from `source`.
    // From the source this view last took them from, only the global slots
    // that either view changed since are taken again.
    void CopyVars(const Parameters& source, int start, int end);

    void LoadVariables(ParaFile& file);
    void PutLoadedVariables(ParaFile& file);
    void SaveChangedVariables();

    // #999: TheStopwatch().
    static double GetTimerVar();
    static void SetTimerVar(double ms);
    // Where this view reads and writes #929; not owned. Null: the value kept
    // with the variables. A copy keeps the binding, an assignment its own.
    void BindToolUseTime(ToolUseTimeSource* source);

    // Whether global n is loaded / changed (n 100 to 999).
    static bool IsLoaded(int n);
    static bool IsChanged(int n);

    // --- Typed accessors of the parameter files ---
    static bool GetBool(ParaFile& file, const std::string& key, bool& value);
    static void SetBool(ParaFile& file, const std::string& key, bool value);
    static bool GetInt(ParaFile& file, const std::string& key, int32_t& value);
    static void SetInt(ParaFile& file, const std::string& key, int32_t value);
    static bool GetDouble(ParaFile& file, const std::string& key, double& value);
    static void SetDouble(ParaFile& file, const std::string& key, double value);
    static bool GetString(ParaFile& file, const std::string& key, std::string& value);
    static void SetString(ParaFile& file, const std::string& key, const std::string& value);
    static bool GetRawString(ParaFile& file, const std::string& key, std::string& value);
    static void SetRawString(ParaFile& file, const std::string& key, const std::string& value);

    static bool GetIndexedBool(ParaFile& file, const std::string& name, int index, bool& value);
    static bool GetIndexedInt(ParaFile& file, const std::string& name, int index, int32_t& value);
    static bool GetIndexedDouble(ParaFile& file, const std::string& name, int index, double& value);
    static bool GetIndexedString(ParaFile& file, const std::string& name, int index, std::string& value);
    static void SetIndexedInt(ParaFile& file, const std::string& name, int index, int32_t value);
    static void SetIndexedDouble(ParaFile& file, const std::string& name, int index, double value);
    static void SetIndexedString(ParaFile& file, const std::string& name, int index, const std::string& value);
    static void SetIndexedFloat3(ParaFile& file, const std::string& name, const float values[3]);
    static void RemoveIndexedKey(ParaFile& file, const std::string& name, int index);

    static bool GetIoBool(ParaFile& file, bool output, const std::string& name, int index, bool& value);
    static bool GetIoInt(ParaFile& file, bool output, const std::string& name, int index, int32_t& value);
    static bool GetIoDouble(ParaFile& file, bool output, const std::string& name, int index, double& value);
    static bool GetIoString(ParaFile& file, bool output, const std::string& name, int index, std::string& value);
    static void SetIoInt(ParaFile& file, bool output, const std::string& name, int index, int32_t value);
    static void SetIoDouble(ParaFile& file, bool output, const std::string& name, int index, double value);
    static void SetIoString(ParaFile& file, bool output, const std::string& name, int index, const std::string& value);

    // Key "Axis#<axis>" looked up in AxisNames; a missing or unknown name gives 0 and false.
    static bool GetAxisName(ParaFile& file, int axis, int32_t& index);
    static void SetAxisName(ParaFile& file, int axis, int index);

    static std::string MakeIndexedKey(const std::string& name, int index);

    // Loads the twelve table files; false when one of the first six was
    // missing (and has just been created empty): a first start.
    static bool OpenParameterFiles();
    // The table files but `except` that could be neither read nor created,
    // each with why ("Users.txt: it is not a file"), one a line; "" for none.
    static std::string UnloadedFiles(const ParaFile* except = nullptr);
    // Whether `path` names one of the table files of the parameter folder
    // (links and "." or ".." parts resolved).
    static bool IsTableFile(const std::string& path);
    static void SetStartupDone();
    static bool IsStartupDone();
    static int GetOpenCount();

protected:
    LocalVars m_localVars;

private:
    static std::size_t Slot(int n) { return static_cast<std::size_t>(n - MinGlobal); }
    void LogVarAccess(const char* what, int n, double value) const;
    ToolUseTimeSource& ToolUseTime() const;

    ToolUseTimeSource* m_toolUseTime = nullptr;

    static constexpr int ChangeLogSize = 16;
    static constexpr int AllSlots = 0xFFFF;
    // Logs a change of a global slot's value (AllSlots: of any number of them).
    void NoteGlobalChanged(int slot) const;
    // Adds the slots of changes from to to - 1; false when the log no longer holds them all.
    bool ChangedSlots(uint64_t from, uint64_t to, int* slots, int& count) const;

    mutable std::array<std::atomic<double>, NumGlobals> m_globals;
    // Never the same for two views, so a view made where another was is not
    // taken for it.
    const uint64_t m_id;
    // The number of changes so far, and the last ChangeLogSize of them as
    // (number << 16 | slot); ~0 for none.
    mutable std::atomic<uint64_t> m_globalChanges{0};
    mutable std::array<std::atomic<uint64_t>, ChangeLogSize> m_changeLog;
    // Where the two change counts stood when this view last took the globals
    // of a source, by the copying thread.
    struct GlobalsCopy {
        uint64_t sourceId = 0, sourceChanges = 0, ownChanges = 0;
    };
    std::mutex m_copyLock;
    GlobalsCopy m_lastCopy;
};

std::string MakeVarKey(int n);
std::string MakeIoKey(bool output, const std::string& name, int index);
std::string EscapeNewlines(const std::string& text);
std::string UnescapeNewlines(const std::string& text);
