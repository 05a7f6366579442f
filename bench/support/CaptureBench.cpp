// Remote-support stream at full HD: composing the program's windows into one
// 1920 x 1080 frame, packing it (LZ4 window blob) and sending it through the
// TLS relay connection to a local relay that reads as fast as it can. Prints
// the time of each stage, the frame rate reached at a 100 ms capture period
// and how many captures the sender replaced before sending (it never queues
// more than one).
#include "foundation/Clock.h"
#include "support/CaptureComposer.h"
#include "support/RelayConnection.h"
#include "support/RelayProtocol.h"
#include "support/RelaySender.h"

#include "support/https/HttpsTestServer.h"
#include "support/relay/RelaySimulator.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

using Steady = std::chrono::steady_clock;

double MsSince(Steady::time_point start)
{
    return std::chrono::duration<double, std::milli>(Steady::now() - start).count();
}

// Two windows side by side; content moves with n so every frame differs.
std::vector<CaptureComposer::Window> Windows(int n)
{
    std::vector<CaptureComposer::Window> windows(2);
    for (int w = 0; w < 2; ++w) {
        CaptureComposer::Window& win = windows[static_cast<size_t>(w)];
        win.x = w * 960;
        win.width = 960;
        win.height = 1080;
        win.stride = win.width * 4;
        win.pixels.resize(static_cast<size_t>(win.stride) * static_cast<size_t>(win.height));
        for (int y = 0; y < win.height; ++y)
            for (int x = 0; x < win.width; ++x) {
                uint8_t* p = &win.pixels[static_cast<size_t>(y * win.stride + x * 4)];
                // Flat panels with some text-like noise, like a dialog.
                const bool ink = ((x / 7 + y / 13 + n) % 11) == 0 && (y % 40) < 14;
                p[0] = ink ? 20 : static_cast<uint8_t>(220 - w * 30);
                p[1] = ink ? 20 : 220;
                p[2] = ink ? 20 : static_cast<uint8_t>(220 + w * 20);
                p[3] = 0;
            }
    }
    return windows;
}

} // namespace

int main()
{
    Certificates certs;
    RelaySimulator relay;
    if (!certs.Make() || !relay.Start(certs.Cert("good"), certs.Key("good"))) {
        std::fprintf(stderr, "no local relay\n");
        return 1;
    }
    std::atomic<int> received{0};
    std::atomic<bool> stop{false};
    std::thread viewer([&] {
        if (!relay.Accept() || relay.ReadType() != RelayProtocol::MsgHello)
            return;
        relay.Send(RelayProtocol::MsgViewerReady);
        RelaySimulator::Frame frame;
        while (!stop && relay.Read(frame))
            if (frame.header.type == RelayProtocol::MsgWindowsBlob)
                ++received;
    });

    RelayConnection connection({"127.0.0.1", relay.Port(), certs.Ca(), "token", "bench"}, Clock::System(), nullptr,
                               nullptr);
    RelaySender sender(connection, Clock::System());
    sender.Start();

    constexpr int Frames = 50;
    double composeMs = 0;
    double packMs = 0;
    size_t packedBytes = 0;
    const auto start = Steady::now();
    for (int n = 0; n < Frames; ++n) {
        const auto due = start + std::chrono::milliseconds(100 * n);
        std::this_thread::sleep_until(due);
        const std::vector<CaptureComposer::Window> windows = Windows(n);
        auto t = Steady::now();
        CaptureFrame frame = CaptureComposer::Compose(windows);
        composeMs += MsSince(t);
        t = Steady::now();
        packedBytes += RelayProtocol::WindowBlob(frame.x, frame.y, frame.width, frame.height, frame.rgb.data()).size();
        packMs += MsSince(t);
        sender.Submit(std::move(frame));
    }
    // Until the last frame is out (a replaced frame never comes).
    const auto submitted = Steady::now();
    while (sender.SentCount() < static_cast<uint32_t>(Frames) && MsSince(submitted) < 2000)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The first frame goes at 0 ms: Frames frames span (Frames - 1) periods plus the last send.
    const double seconds = (MsSince(start) + 100.0) / 1000.0;
    sender.Stop();
    stop = true;
    connection.Disconnect();
    viewer.join();

    const uint32_t sent = sender.SentCount();
    std::printf("frames submitted %d, sent %u, replaced before sending %d\n", Frames, sent,
                Frames - static_cast<int>(sent));
    std::printf("compose %.2f ms, pack %.2f ms (%.0f kB a frame) per frame\n", composeMs / Frames, packMs / Frames,
                static_cast<double>(packedBytes) / Frames / 1024.0);
    std::printf("rate %.1f frames/s (goal at least 10)\n", sent / seconds);
    // Every capture sent: the stream kept up with the 100 ms period.
    return sent == static_cast<uint32_t>(Frames) ? 0 : 2;
}
