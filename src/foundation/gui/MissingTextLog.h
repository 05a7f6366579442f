#pragma once

#include <wx/log.h>

#include <mutex>
#include <set>
#include <string>

// Records every text the language catalogue was asked for and did not hold,
// so a walk through the windows in another language shows what the
// extraction missed. The toolkit reports such lookups as "i18n" trace
// records; while an object of this class lives it stands in front of the
// active log target, keeps those records and hands every other one on.
// Lookups inside a wxLogNull scope are not reported by the toolkit.
class MissingTextLog : public wxLog {
public:
    MissingTextLog();
    ~MissingTextLog() override;
    MissingTextLog(const MissingTextLog&) = delete;
    MissingTextLog& operator=(const MissingTextLog&) = delete;

    // The texts missed so far (records of other threads once the main loop
    // has flushed them), sorted.
    std::set<std::string> Missing() const;
    void Clear();
    // Writes them one a line; false when the file cannot be written.
    bool Write(const std::string& path) const;

    // The looked-up text of a trace line, or empty when the line is no miss.
    static std::string MissedText(const std::string& line);

protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info) override;

private:
    wxLog* m_next = nullptr;
    wxLogLevel m_level = wxLOG_Info;
    mutable std::mutex m_lock;
    std::set<std::string> m_missing;
};
