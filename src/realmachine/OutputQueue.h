#pragma once

// Where outputs switched in step with the motion go: the primary motion
// controller's queue, behind the last position sent.
class OutputQueue {
public:
    virtual ~OutputQueue() = default;
    // An output bit of the primary controller, switched when its queue gets here.
    virtual void QueueOutput(int bit, bool on) = 0;
    // Returns once the controller has executed its whole queue.
    virtual void WaitForQueue() = 0;
};
