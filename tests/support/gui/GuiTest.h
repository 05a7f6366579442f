#pragma once

#include "app/AppContext.h"
#include "support/gui/ModalDialogScript.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/frame.h>

// True when the harness main started the wx application (a display exists).
bool GuiAvailable();

// Processes pending events and X traffic until the queue is empty, a bounded
// number of rounds; repaints what is invalid.
void FlushGui(wxWindow* window = nullptr);

// FlushGui until done() holds; false only when it still does not after the
// limit, which is there to end a broken run, not to time the toolkit.
bool FlushGuiUntil(const std::function<bool()>& done, wxWindow* window = nullptr,
                   std::chrono::seconds limit = std::chrono::seconds(60));

// Error-level wx log records and failed wx assertions since the last Take.
std::vector<std::string> TakeGuiErrors();

// The modal-dialog script every GUI test shares.
ModalDialogScript& Dialogs();

// Base of every GUI test: skips without a display, fails on a leftover
// expected dialog or an error-level wx log record, and offers a shown frame
// as parent that goes at the end of the test.
class GuiTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A shown 800x600 frame with a panel, made on first use.
    wxFrame* Frame();
    wxWindow* Panel();
    // The test's own application context, so settings, GUI record and tools
    // start fresh in every test.
    AppContext& Context() { return *m_context; }

private:
    wxFrame* m_frame = nullptr;
    wxWindow* m_panel = nullptr;
    std::unique_ptr<AppContext> m_context;
};
