#pragma once

#include "support/RelayProtocol.h"

#include <cstddef>
#include <string>

class RelayConnection;

// What the relay's receive thread hands on of the viewer's file traffic.
// All calls come from the receive thread; an implementation queues them
// to the GUI thread and must never wait for the operator there.
class RelayFileHandler {
public:
    virtual ~RelayFileHandler() = default;
    // A checked file: cleaned name, 1 to 50 MiB of data. The next file is
    // handed on only once the connection's FileHandled hears this one is
    // dealt with.
    virtual void FileReceived(RelayProtocol::File file) = 0;
    // A file refused unpacked: `waiting` files already wait behind the one
    // with the handler. The operator is to be told.
    virtual void FileRefused(const std::string& name, size_t waiting) = 0;
    // The viewer asks for a file from the operator.
    virtual void FileRequested() = 0;
    // The connection that calls this handler and takes the operator's file;
    // null once it is about to go.
    virtual void SetConnection(RelayConnection* connection) { (void)connection; }
};
