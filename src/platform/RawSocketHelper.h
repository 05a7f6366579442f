#pragma once
// Raw packet sockets for a process without cap_net_raw: the helper program,
// which holds the capability and may be run by the members of one group,
// opens them and hands them over. Each request starts the helper anew.

#include <string>

namespace RawSocketHelper {

// The helper this process starts: set by a tool or a test, else beside the
// installed program (<prefix>/lib/dodizor2) or the build's own.
std::string Path();
void SetPath(const std::string& path);

// A socket of the link's EtherType bound to the adapter, or -1 with the reason.
int Open(const std::string& adapter, std::string* error);
// Whether the helper can open such sockets for this process at all.
bool Probe(std::string* error);

} // namespace RawSocketHelper
