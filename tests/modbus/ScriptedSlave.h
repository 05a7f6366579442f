#pragma once

#include "modbus/ModbusLink.h"

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <vector>

// A module with Modbus slaves behind it, answering each batch the way the
// module does: every entry's reply is written over the entry. Registers that
// are not mapped answer with an exception.
class ScriptedSlave final : public ModbusLink {
public:
    bool HasModule() override { return present; }
    bool Send(const uint8_t* data, int size) override;
    int ReadReply(uint8_t* destination, int maximum) override;

    // Holding registers per (slave, register).
    std::map<std::pair<int, int>, uint16_t> registers;
    bool present = true;
    bool refuseSend = false;
    bool silent = false;
    // Slaves that do not answer: the module marks their entries unanswered.
    std::set<int> dead;
    // Like the module: a batch sent while a reply waits is dropped.
    bool oneBuffer = false;
    // Applied to the reply before it is handed out (tests that corrupt it).
    std::function<void(std::vector<uint8_t>&)> tamper;

    std::vector<std::vector<uint8_t>> sent;
    std::vector<std::pair<int, int>> written;

private:
    void Answer(const uint8_t* request, int length, uint8_t* out);

    std::vector<uint8_t> m_reply;
    bool m_hasReply = false;
};
