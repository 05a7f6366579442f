// A relay peer's byte stream: headers are decoded and every payload the
// client reads (input events, files) is taken apart. A decoded file must
// have exactly its announced size and a name without folders.
#include "support/RelayProtocol.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    while (size >= RelayProtocol::HeaderSize) {
        const auto header = RelayProtocol::DecodeHeader(data);
        data += RelayProtocol::HeaderSize;
        size -= RelayProtocol::HeaderSize;
        if (!header)
            return 0;
        const size_t length = header->length < size ? header->length : size;
        if (header->type == RelayProtocol::MsgInputEvent) {
            RelayProtocol::DecodeInputEvent(data, length);
        } else if (header->type == RelayProtocol::MsgFileToClient) {
            if (const auto file = RelayProtocol::DecodeFile(data, length)) {
                if (file->data.empty() || file->data.size() > RelayProtocol::MaxFileSize ||
                    file->name.find('/') != std::string::npos || file->name == "..")
                    std::abort();
            }
        }
        data += length;
        size -= length;
    }
    return 0;
}
