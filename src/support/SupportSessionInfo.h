#pragma once

#include "foundation/MacAddress.h"

#include <nlohmann/json.hpp>

#include <string>

// What a remote-support session tells the server about the installation:
// the program's version, the controller module and the customer.
struct SupportSessionInfo {
    static constexpr const char* NoHardware = "no Hardware connected";

    std::string version;
    std::string moduleId;   // "#" and the module's last four MAC bytes
    std::string moduleName; // its display name ("<name> #XXXXXXXX")
    std::string moduleType = NoHardware;
    std::string customerName;
    std::string customerAddress;
    std::string customerEmail;
    std::string brandNames;

    // The controller module by its display name and MAC; without a valid MAC
    // there is none: id and name empty, the type says so.
    void SetModule(const std::string& displayName, const MacAddress& mac);
    // Eight members, every value a string (text that is not UTF-8 is replaced).
    nlohmann::json ToJson() const;
};
