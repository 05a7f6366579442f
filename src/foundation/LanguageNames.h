#pragma once

#include <string>

// The name a language has in itself, as language lists show it, so an
// operator finds their language whatever language the program speaks now.
// A catalogue is named in English ("German.mo"); one this table does not
// know is shown by its file name.
inline std::string LanguageOwnName(const std::string& catalog)
{
    static const struct {
        const char* catalog;
        const char* own;
    } kNames[] = {
        {"German", "Deutsch"},       {"English", "English"},  {"French", "Français"}, {"Italian", "Italiano"},
        {"Spanish", "Español"},      {"Dutch", "Nederlands"}, {"Polish", "Polski"},   {"Czech", "Čeština"},
        {"Portuguese", "Português"}, {"Danish", "Dansk"},     {"Swedish", "Svenska"}, {"Hungarian", "Magyar"},
        {"Russian", "Русский"},      {"Turkish", "Türkçe"},   {"Chinese", "中文"},    {"Japanese", "日本語"},
    };
    for (const auto& n : kNames)
        if (catalog == n.catalog)
            return n.own;
    return catalog;
}
