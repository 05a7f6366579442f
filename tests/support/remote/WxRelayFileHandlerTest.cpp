#include "support/gui/WxRelayFileHandler.h"

#include "support/RelayFilePrompts.h"
#include "support/TempFolder.h"
#include "support/gui/GuiTest.h"

#include <fstream>
#include <iterator>
#include <memory>
#include <thread>
#include <vector>

namespace {

class SavingPrompts : public RelayFilePrompts {
public:
    std::string target;
    std::vector<std::string> notices;
    std::optional<std::string> ChooseSaveTarget(const std::string&) override { return target; }
    std::optional<std::string> ChooseFileToSend() override { return target; }
    void Notify(const std::string& text) override { notices.push_back(text); }
};

class WxRelayFileHandlerTest : public GuiTest {};

TEST_F(WxRelayFileHandlerTest, ReceiveThreadCallsRunOnTheGuiThreadWhileTheHandlerLives)
{
    TempFolder folder;
    ASSERT_TRUE(folder.Create("dz_relayhandler_"));
    SavingPrompts prompts;
    prompts.target = folder.Path() + "/got.txt";
    auto handler = std::make_unique<WxRelayFileHandler>(&prompts);

    // Queued from another thread: nothing happens until the GUI runs it.
    std::thread receiver([&] {
        handler->FileReceived(RelayProtocol::File{"got.txt", {'o', 'k'}});
        handler->FileRequested();
    });
    receiver.join();
    EXPECT_TRUE(prompts.notices.empty());
    FlushGui();
    std::ifstream in(prompts.target, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), "ok");
    ASSERT_EQ(prompts.notices.size(), 2u);
    EXPECT_EQ(prompts.notices[0], "Datei gespeichert:\n" + prompts.target);
    EXPECT_EQ(prompts.notices[1], "Datei nicht gesendet: not connected") << "no stream holds a connection";

    // A call still queued when the handler goes is dropped.
    handler->FileReceived(RelayProtocol::File{"late.txt", {'x'}});
    handler.reset();
    FlushGui();
    EXPECT_EQ(prompts.notices.size(), 2u);
}

} // namespace
