#pragma once

#include <clocale>
#include <string>

// Switches LC_NUMERIC for one test and back; Ok() is false when the locale
// is not installed.
class LocaleScope {
public:
    explicit LocaleScope(const char* name)
    {
        const char* old = std::setlocale(LC_NUMERIC, nullptr);
        m_old = old ? old : "C";
        m_ok = std::setlocale(LC_NUMERIC, name) != nullptr;
    }
    ~LocaleScope() { std::setlocale(LC_NUMERIC, m_old.c_str()); }
    LocaleScope(const LocaleScope&) = delete;
    LocaleScope& operator=(const LocaleScope&) = delete;
    bool Ok() const { return m_ok; }

private:
    std::string m_old;
    bool m_ok = false;
};
