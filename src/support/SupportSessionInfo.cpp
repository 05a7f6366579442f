#include "support/SupportSessionInfo.h"

#include <cstdio>

void SupportSessionInfo::SetModule(const std::string& displayName, const MacAddress& mac)
{
    if (!mac.IsValid()) {
        moduleId.clear();
        moduleName.clear();
        moduleType = NoHardware;
        return;
    }
    char id[16];
    std::snprintf(id, sizeof id, "#%02X%02X%02X%02X", mac.addr[2], mac.addr[3], mac.addr[4], mac.addr[5]);
    moduleId = id;
    moduleName = displayName.empty() ? moduleId : displayName;
    // The model is the name's first word; a name-less module has none.
    moduleType = displayName.empty() ? "" : displayName.substr(0, displayName.find(' '));
}

nlohmann::json SupportSessionInfo::ToJson() const
{
    // A text that is not UTF-8 would make the request fail as a whole.
    auto text = [](const std::string& s) {
        return nlohmann::json::parse(nlohmann::json(s).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    };
    return {{"Brandnames", text(brandNames)},      {"Client_Address", text(customerAddress)},
            {"Client_Email", text(customerEmail)}, {"Client_Name", text(customerName)},
            {"dodizor_version", text(version)},    {"main_modul_Name", text(moduleName)},
            {"main_modul_Type", text(moduleType)}, {"main_modul_id", text(moduleId)}};
}
