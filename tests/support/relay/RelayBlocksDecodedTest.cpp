// The LZ4 blocks the program writes to the relay, unpacked by another
// implementation (python3-lz4) from the frames as they came over TLS.

#include "support/RelayConnection.h"
#include "support/RelaySender.h"

#include "foundation/FakeClock.h"
#include "support/TempFolder.h"
#include "support/https/HttpsTestServer.h"

#include "RelaySimulator.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <future>
#include <iterator>
#include <random>

namespace {

using P = RelayProtocol;

// The first Python that has the lz4 module (Debian's python3-lz4 is for the system's Python).
std::string PythonWithLz4()
{
    // The first python3 on the path may be one without the module, such as a virtual
    // environment's, so the system's own is tried next. A failed import exits with an error, which
    // Sh reports as false.
    for (const char* python : {"python3", "/usr/bin/python3"})
        if (Sh(std::string(python) + " -c 'import lz4.block'"))
            return python;
    return "";
}

// A missing file reads as no bytes, so an output the decoder did not write fails the comparison.
std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The fixed seed gives the same bytes on each run. The spread sets how well they pack: 256 is
// noise, while 3 leaves only the values 0, 1 and 2.
std::vector<uint8_t> Random(size_t size, unsigned seed, unsigned spread = 256)
{
    std::mt19937 random(seed);
    std::vector<uint8_t> data(size);
    for (auto& b : data)
        b = static_cast<uint8_t>(random() % spread);
    return data;
}

class RelayBlocksDecodedTest : public CertificatesTest {
protected:
    void SetUp() override
    {
        CertificatesTest::SetUp();
        // A failed ASSERT in the base SetUp returns only from that method, so it has to be asked
        // for here.
        if (HasFatalFailure())
            return;
        m_python = PythonWithLz4();
        if (m_python.empty())
            GTEST_SKIP() << "no python3 with the lz4 module (Debian: python3-lz4)";
        ASSERT_TRUE(m_relay.Start(s_certs->Cert("good"), s_certs->Key("good")));
        ASSERT_TRUE(m_dir.Create("dz_relay_lz4_"));
    }
    RelayConnection::Endpoint Endpoint() const
    {
        // The name must be one the "good" certificate covers, and the port is known only after
        // m_relay.Start.
        return {"localhost", m_relay.Port(), s_certs->Ca(), "session-token", "machine-7"};
    }
    // Keeps the frame as it came; returns its file.
    std::string Keep(const RelaySimulator::Frame& frame)
    {
        const std::string path = m_dir.Path() + "/frame" + std::to_string(m_kept++);
        // The temporary stream closes at the end of the statement, so the file is complete before
        // the decoder opens it.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(frame.wire.data()), static_cast<std::streamsize>(frame.wire.size()));
        return path;
    }
    // Runs the other decoder over the frames; its complaint, empty when it took them all.
    std::string Decode(const std::vector<std::string>& frames)
    {
        // The script leaves its results beside each frame, the unpacked bytes in ".out" and a
        // file's name in ".name".
        std::string command = m_python + " " + DZ_TEST_DATA_DIR + "/lz4_frames.py";
        for (const std::string& f : frames)
            command += " " + f;
        // Error output joins the normal output, so a Python traceback ends up in the failure
        // message.
        FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
        if (!pipe)
            return "python did not start";
        std::string out;
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe))
            out += buffer;
        const int status = ::pclose(pipe);
        return status == 0 ? "" : "exit " + std::to_string(status) + ": " + out;
    }

    std::string m_python;
    RelaySimulator m_relay;
    FakeClock m_clock;
    TempFolder m_dir;
    int m_kept = 0;
};

TEST_F(RelayBlocksDecodedTest, WindowImagesFromTheSenderUnpackToTheirPixels)
{
    struct Case {
        const char* what;
        int32_t width;
        int32_t height;
        std::vector<uint8_t> rgb;
    };
    // The cases run from 3 bytes to 1280 * 720 * 3 = 2764800, and from one repeated value to noise
    // that does not shrink.
    std::vector<Case> cases = {
        {"one pixel", 1, 1, {10, 20, 30}},
        {"flat grey", 64, 48, std::vector<uint8_t>(64 * 48 * 3, 0x80)},
        {"noise: the block is larger than the pixels", 97, 61, Random(97 * 61 * 3, 1)},
        {"few colours", 1280, 720, Random(1280 * 720 * 3, 2, 3)},
    };
    RelayConnection connection(Endpoint(), m_clock, nullptr, nullptr);
    RelaySender sender(connection, m_clock);
    // Accept runs on its own thread because connecting needs both ends at work at the same time.
    auto accepted = std::async(std::launch::async, [this] { return m_relay.Accept(); });
    ASSERT_TRUE(sender.Start());
    ASSERT_TRUE(accepted.get());
    ASSERT_EQ(m_relay.ReadType(), P::MsgHello);
    // The viewer is announced before the first image is submitted.
    ASSERT_TRUE(m_relay.Send(P::MsgViewerReady));

    std::vector<std::string> frames;
    for (const Case& c : cases) {
        // Each image is awaited before the next is submitted, so frames[i] belongs to cases[i].
        sender.Submit(CaptureFrame{5, 7, c.width, c.height, c.rgb});
        RelaySimulator::Frame frame;
        // Messages of other types may come in between and are passed over.
        do
            ASSERT_TRUE(m_relay.Read(frame)) << c.what;
        while (frame.header.type != P::MsgWindowsBlob);
        frames.push_back(Keep(frame));
    }
    sender.Stop();
    ASSERT_EQ(Decode(frames), "");
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(ReadBytes(frames[i] + ".out"), cases[i].rgb) << cases[i].what;
}

TEST_F(RelayBlocksDecodedTest, FilesToTheViewerUnpackToTheirBytes)
{
    // Text with many repeats, like a real NC program, which gives the packer matches to find.
    std::string program;
    for (int i = 0; i < 2000; ++i)
        program += "G1 X" + std::to_string(i % 97) + " Y" + std::to_string(i % 89) + " F1200\n";
    // The name is what the viewer should see: the last part of the path, or the path itself when
    // it has no folder.
    const struct {
        std::string path;
        std::string name;
        std::vector<uint8_t> data;
    } cases[] = {
        {"/home/op/nc/part.nc", "part.nc", {program.begin(), program.end()}},
        {"one.txt", "one.txt", {'x'}},
        {"/tmp/zeros.bin", "zeros.bin", std::vector<uint8_t>(1 << 20, 0)},
        {"noise.bin", "noise.bin", Random(300000, 3)},
    };
    RelayConnection connection(Endpoint(), m_clock, nullptr, nullptr);
    auto accepted = std::async(std::launch::async, [this] { return m_relay.Accept(); });
    std::string error;
    // Connects on this thread while the relay accepts on the other.
    ASSERT_TRUE(connection.ConnectAndHello(error)) << error;
    ASSERT_TRUE(accepted.get());
    ASSERT_EQ(m_relay.ReadType(), P::MsgHello);

    std::vector<std::string> frames;
    for (const auto& c : cases) {
        ASSERT_TRUE(connection.SendFile(c.path, c.data, error)) << c.name << ": " << error;
        RelaySimulator::Frame frame;
        ASSERT_TRUE(m_relay.Read(frame));
        ASSERT_EQ(frame.header.type, P::MsgFileToViewer);
        frames.push_back(Keep(frame));
    }
    ASSERT_EQ(Decode(frames), "");
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(ReadBytes(frames[i] + ".out"), cases[i].data) << cases[i].name;
        const std::vector<uint8_t> name = ReadBytes(frames[i] + ".name");
        EXPECT_EQ(std::string(name.begin(), name.end()), cases[i].name);
    }
}

// The decoder is no rubber stamp: a damaged block is refused.
TEST_F(RelayBlocksDecodedTest, TheDecoderRefusesADamagedBlock)
{
    const auto payload = P::EncodeFile("a.bin", Random(5000, 4));
    ASSERT_TRUE(payload);
    RelaySimulator::Frame frame;
    const auto head = P::EncodeHeader(P::MsgFileToViewer, static_cast<uint32_t>(payload->size()), 1, 0);
    // Makes sure there are nine block bytes to cut off behind the file header and the five bytes
    // of "a.bin"; a shorter payload would make the sizes below wrap around.
    ASSERT_GT(payload->size(), P::FileHeaderSize + 5 + 9);
    frame.wire.assign(head.begin(), head.end());
    // The block's end cut off, the sizes fixed up to match.
    frame.wire.insert(frame.wire.end(), payload->begin(), payload->end() - 9);
    const uint32_t length = static_cast<uint32_t>(payload->size() - 9);
    const uint32_t packed = static_cast<uint32_t>(payload->size() - P::FileHeaderSize - 5 - 9);
    // Both sizes are written low byte first: a length of 0x1234 puts 0x34 at offset 8 and 0x12 at
    // offset 9. With the sizes consistent, the refusal must come from the block and not from a
    // wrong length.
    for (int i = 0; i < 4; ++i) {
        frame.wire[8 + i] = static_cast<uint8_t>(length >> (8 * i));
        frame.wire[P::HeaderSize + 4 + i] = static_cast<uint8_t>(packed >> (8 * i));
    }
    EXPECT_NE(Decode({Keep(frame)}), "");
}

} // namespace
