#pragma once

#include "support/RelayProtocol.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class RelayFilePrompts;

// The viewer's file requests as the operator sees them: a received file is
// saved where the operator chooses, a requested one is read from the file
// the operator picks and handed to the connection. GUI thread.
class RelayFileTransfer {
public:
    using Send = std::function<bool(const std::string& name, const std::vector<uint8_t>& data, std::string& error)>;

    explicit RelayFileTransfer(RelayFilePrompts& prompts) : m_prompts(prompts) {}

    // True when the file was written completely.
    bool SaveReceived(const RelayProtocol::File& file);
    // True when the chosen file went to send.
    bool SendChosen(const Send& send);

private:
    RelayFilePrompts& m_prompts;
};
