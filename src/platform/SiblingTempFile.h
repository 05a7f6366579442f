#pragma once

#include <sys/types.h>

#include <string>

// Creates a new, empty file next to `target` (same folder, so a rename can
// replace the target) under a random hidden name, with O_EXCL and
// O_NOFOLLOW: whatever already lies there, a planted link included, is never
// opened. `mode` is filtered by the umask. Returns the descriptor (write-only,
// close-on-exec) and sets `tempPath`, or -1 with errno set.
int CreateSiblingTempFile(const std::string& target, mode_t mode, std::string& tempPath);
