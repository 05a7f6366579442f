#include "support/gui/WxRelayFileHandler.h"

#include "foundation/FakeClock.h"
#include "foundation/MessageListStore.h"
#include "support/RelayConnection.h"
#include "support/RelayFilePrompts.h"
#include "support/TempFolder.h"
#include "support/gui/GuiTest.h"

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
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
    EXPECT_EQ(prompts.notices[0], "File saved:\n" + prompts.target);
    EXPECT_EQ(prompts.notices[1], "File not sent: send file failed") << "the connection is not open";

    // Calls still queued when their connection ends are dropped, and the
    // operator's own sending finds no connection.
    handler->FileReceived(RelayProtocol::File{"late.txt", {'x'}});
    handler->FileRequested();
    handler->SetConnection(nullptr);
    FlushGui();
    EXPECT_EQ(prompts.notices.size(), 2u);
    handler->SendFileToViewer();
    EXPECT_EQ(prompts.notices.back(), "File not sent: not connected");

    // So are those still queued when the handler goes.
    handler->SetConnection(&connection);
    handler->FileReceived(RelayProtocol::File{"later.txt", {'x'}});
    handler.reset();
    FlushGui();
    EXPECT_EQ(prompts.notices.size(), 3u);
}

// A supporter who floods the connection with files while others wait: the
// refusals of one batch are told together, the first few by name and the
// rest counted, in the session's messages and the message list alike; a
// refusal after the batch is told on its own; one of an ended connection
// is not told to the next.
TEST_F(WxRelayFileHandlerTest, RefusedFilesAreToldNamedThenCounted)
{
    MessageListStore list;
    SetMessageListStore(&list);
    WxRelayFileHandler handler;
    std::vector<std::string> session;
    handler.SetSessionMessages([&](const std::string& text) { session.push_back(text); });
    FakeClock clock;
    RelayConnection connection({"localhost", 1, "", "token", "machine"}, clock, nullptr, &handler);
    handler.SetConnection(&connection);
    const auto refusal = [](const std::string& name) {
        return "The supporter's file " + name +
               " was refused: too many files wait for the save dialog (2). Ask the supporter to send it again once "
               "they are saved.";
    };

    const size_t flood = WxRelayFileHandler::MaxRefusedNamed + 3;
    std::thread receiver([&] {
        for (size_t n = 0; n < flood; ++n)
            handler.FileRefused("f" + std::to_string(n) + ".nc", 2);
    });
    receiver.join();
    EXPECT_TRUE(session.empty()) << "told off the GUI thread";
    FlushGui();
    std::vector<std::string> expected;
    for (size_t n = 0; n < WxRelayFileHandler::MaxRefusedNamed; ++n)
        expected.push_back(refusal("f" + std::to_string(n) + ".nc"));
    expected.push_back("Further files from the supporter refused: 3.");
    EXPECT_EQ(session, expected);

    handler.FileRefused("again.nc", 2);
    FlushGui();
    expected.push_back(refusal("again.nc"));
    EXPECT_EQ(session, expected);
    EXPECT_EQ(list.Lines(), expected);

    handler.FileRefused("ended.nc", 2);
    handler.SetConnection(nullptr);
    handler.SetConnection(&connection);
    handler.FileRefused("next.nc", 2);
    FlushGui();
    expected.push_back(refusal("next.nc"));
    EXPECT_EQ(session, expected);
    handler.SetConnection(nullptr);
    SetMessageListStore(nullptr);
}

} // namespace
