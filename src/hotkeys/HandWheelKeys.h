/*
 * Declares the calls a hand-set logic must answer; the hot-key catalogue makes the key calls at
 * the press only, except OnEnableKey, which also gets the release as pressed == false.
 */
#pragma once

// The network hand-set logic as the hot-key actions reach it.
class HandWheelKeys {
public:
    virtual ~HandWheelKeys() = default;
    virtual void SetEnabled(bool on) = 0;
    virtual void OnDoorKey() = 0;
    virtual void OnCoolantKey() = 0;
    virtual void OnAxisKey() = 0;
    virtual void OnZeroKey() = 0;
    virtual void OnSpeedKey() = 0;
    virtual void OnStartKey() = 0;
    virtual void OnFeedKey() = 0;
    virtual void OnSpindleKey() = 0;
    virtual void OnEnableKey(bool pressed) = 0;
    virtual void OnPanicKey() = 0;
    virtual void OnOriginKey() = 0;
    virtual void OnParkKey() = 0;
    virtual void OnMeasureKey() = 0;
    virtual void OnHomeKey() = 0;
};
