#pragma once

#include "support/RelayImage.h"

#include <string>
#include <vector>

// The relay connection as the sender thread uses it.
class RelayLink {
public:
    virtual ~RelayLink() = default;
    // Ends any previous connection, connects and says hello.
    virtual bool ConnectAndHello(std::string& error) = 0;
    virtual bool IsConnected() const = 0;
    // Waits until the viewer is ready, then sends the images in order.
    // False, with error unchanged, when the connection ends or stops first.
    virtual bool SendImages(const std::vector<RelayImage>& images, std::string& error) = 0;
    virtual void Disconnect() = 0;
    // Any thread: blocked sends, receives and waits return at once.
    virtual void Abort() = 0;
    // Why no connection can be made any more (in English, for the
    // catalogue); empty while a reconnect may still work. Any thread.
    virtual std::string Failure() const { return {}; }
};
