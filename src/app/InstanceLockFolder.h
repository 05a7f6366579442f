#pragma once

#include <string>

// Where the one-instance-per-user lock lives: $XDG_RUNTIME_DIR/dodizor2,
// else the parameter folder. Never the home folder, which may be shared
// between machines.
std::string InstanceLockFolder();
