#pragma once

#include <functional>
#include <string>

// The message of a support request: who asks, which controller, and the
// operator's description of the problem last and unchanged.
class SupportRequestText {
public:
    struct Sender {
        std::string userName;
        std::string address;
        std::string email;
        std::string info;
        std::string moduleAddress;
        std::string moduleName;
        std::string brandNames;
    };
    using Translate = std::function<std::string(const char* english)>;

    static std::string Compose(const Sender& sender, const std::string& description, const Translate& translate);
};
