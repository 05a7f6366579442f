/*
 * Holds hidapi's entry points as pointers bound by name at run time, in one shared instance that
 * Get() builds on its first call and HidapiDevice calls through.
 */
#pragma once

#include "platform/SharedLibrary.h"

#include <hidapi/hidapi.h>

// hidapi's functions, loaded when the first hand-wheel is looked for.
struct HidapiLibrary {
    SharedLibrary library{"libhidapi-hidraw.so.0"};
    // Types come from hidapi's header, so calls are checked against its prototypes; null until
    // bound.
    decltype(&::hid_init) hid_init = nullptr;
    decltype(&::hid_enumerate) hid_enumerate = nullptr;
    decltype(&::hid_free_enumeration) hid_free_enumeration = nullptr;
    decltype(&::hid_open_path) hid_open_path = nullptr;
    decltype(&::hid_close) hid_close = nullptr;
    decltype(&::hid_read_timeout) hid_read_timeout = nullptr;
    decltype(&::hid_send_feature_report) hid_send_feature_report = nullptr;

    HidapiLibrary()
    {
        library.Bind(hid_init, "hid_init");
        library.Bind(hid_enumerate, "hid_enumerate");
        library.Bind(hid_free_enumeration, "hid_free_enumeration");
        library.Bind(hid_open_path, "hid_open_path");
        library.Bind(hid_close, "hid_close");
        library.Bind(hid_read_timeout, "hid_read_timeout");
        library.Bind(hid_send_feature_report, "hid_send_feature_report");
        // Must follow the binding, because hid_init is itself one of the bound pointers.
        if (library.Usable())
            hid_init();
    }

    static const HidapiLibrary& Get()
    {
        // A local static is constructed once, even when threads make the first call together.
        static const HidapiLibrary api;
        return api;
    }
};
