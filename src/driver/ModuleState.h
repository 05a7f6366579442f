#pragma once

// States of a module's command channel.
enum ModuleState : int {
    STAT_FREE = 0,
    STAT_CONNECTED = 1,
    STAT_UPDATE = 2,
    STAT_RESCOM = 3,
    STAT_BROKEN = -1,
    STAT_DOWN = -2,
};

const char* ModuleStateName(int state);
