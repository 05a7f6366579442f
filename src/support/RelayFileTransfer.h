#pragma once

#include "support/RelayProtocol.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class RelayFilePrompts;

// The viewer's file traffic as the operator sees it: a received file is
// saved where the operator chooses (over an existing file only once
// confirmed); a file the operator picks, asked for by the viewer or sent on
// the operator's own accord, is read and handed to the connection. GUI thread.
class RelayFileTransfer {
public:
    using Send = std::function<bool(const std::string& name, const std::vector<uint8_t>& data, std::string& error)>;

    explicit RelayFileTransfer(RelayFilePrompts& prompts) : m_prompts(prompts) {}

    // True when the file was written completely. A place in the macro or the
    // parameter folder is refused and asked again.
    bool SaveReceived(const RelayProtocol::File& file);
    // True when the chosen file went out.
    bool SendChosen(const Send& send);

private:
    RelayFilePrompts& m_prompts;
};
