#pragma once

// A parameter-file key bound to one member of a settings record.
template <class Record, class Value> struct SettingKey {
    const char* key;
    Value Record::*value;
};
