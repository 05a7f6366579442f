#pragma once

#include <functional>
#include <string>

// No writer replaces a file the operator did not choose without asking: the
// one check every such writer passes before it writes.
namespace FileReplace {

// Asked when a file is at path; true: replace it.
using Question = std::function<bool(const std::string& path)>;

// True when path may be written: nothing is there yet (not even a dangling
// link), or ask agreed. Without ask a file that is there stays. A folder
// at path is let through: writing there fails with its own reason.
bool MayWrite(const std::string& path, const Question& ask);

} // namespace FileReplace
