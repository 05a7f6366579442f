#include "support/gui/WxRelayFileHandler.h"

#include "foundation/FakeClock.h"
#include "support/RelayConnection.h"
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
    bool ConfirmReplace(const std::string&) override { return false; }
    std::optional<std::string> ChooseFileToSend() override { return target; }
    void Notify(const std::string& text) override { notices.push_back(text); }
};

class WxRelayFileHandlerTest : public GuiTest {};

TEST_F(WxRelayFileHandlerTest, ReceiveThreadCallsRunOnTheGuiThreadWhileTheirConnectionLasts)
{
    TempFolder folder;
    ASSERT_TRUE(folder.Create("dz_relayhandler_"));
    SavingPrompts prompts;
    prompts.target = folder.Path() + "/got.txt";
    auto handler = std::make_unique<WxRelayFileHandler>(&prompts);
    FakeClock clock;
    RelayConnection connection({"localhost", 1, "", "token", "machine"}, clock, nullptr, handler.get());
    handler->SetConnection(&connection);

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
    EXPECT_EQ(prompts.notices[1], "Datei nicht gesendet: send file failed") << "the connection is not open";

    // Calls still queued when their connection ends are dropped, and the
    // operator's own sending finds no connection.
    handler->FileReceived(RelayProtocol::File{"late.txt", {'x'}});
    handler->FileRequested();
    handler->SetConnection(nullptr);
    FlushGui();
    EXPECT_EQ(prompts.notices.size(), 2u);
    handler->SendFileToViewer();
    EXPECT_EQ(prompts.notices.back(), "Datei nicht gesendet: not connected");

    // So are those still queued when the handler goes.
    handler->SetConnection(&connection);
    handler->FileReceived(RelayProtocol::File{"later.txt", {'x'}});
    handler.reset();
    FlushGui();
    EXPECT_EQ(prompts.notices.size(), 3u);
}

} // namespace
