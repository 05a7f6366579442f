#pragma once

#include "foundation/CallBackHook.h"
#include "widgets/gui/ProgressDialog.h"

// The progress hook of long operations, shown in a progress window over the
// owner. CheckBreak may be called on the GUI thread (it moves the gauge and
// handles pending events) or on a worker (the value is posted to the GUI
// thread). After Abort every accepted call throws the user break (-100).
// The owner destroys it after the operation; workers must have stopped
// calling it by then.
class ProgressUpdate : public CallBackHook, public ProgressDialog {
public:
    ProgressUpdate(int maximum, wxWindow* owner, Clock& clock);

    // A value above the maximum is ignored entirely.
    int CheckBreak(int value) override;
    int GetPosition() const { return m_position.load(); }

private:
    int m_maximum;
    std::atomic<int> m_position{0};
};
