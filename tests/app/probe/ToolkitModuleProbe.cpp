// A toolkit module as any local user can have the program load (GTK_MODULES,
// GTK3_MODULES, GTK_PATH): as it is loaded it tries a raw packet socket and
// appends what happened, with the capabilities it runs with, to the file
// DZ_PROBE_REPORT names.

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <linux/if_ether.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The value of one "Name:\tvalue" line of /proc/self/status.
void StatusField(const char* name, char* value, size_t size)
{
    std::snprintf(value, size, "?");
    FILE* status = std::fopen("/proc/self/status", "r");
    if (status == nullptr)
        return;
    char line[256];
    const size_t length = std::strlen(name);
    while (std::fgets(line, sizeof line, status) != nullptr)
        if (std::strncmp(line, name, length) == 0 && line[length] == ':') {
            std::snprintf(value, size, "%s", line + length + 1 + std::strspn(line + length + 1, " \t"));
            value[std::strcspn(value, "\n")] = 0;
        }
    std::fclose(status);
}

__attribute__((constructor)) void TryRawSocket()
{
    const char* report = std::getenv("DZ_PROBE_REPORT");
    if (report == nullptr)
        return;
    const int fd = socket(AF_PACKET, SOCK_RAW, htons(ETH_P_ALL));
    const int error = fd < 0 ? errno : 0;
    if (fd >= 0)
        close(fd);
    Dl_info self{};
    dladdr(reinterpret_cast<void*>(&TryRawSocket), &self);
    char effective[64], permitted[64];
    StatusField("CapEff", effective, sizeof effective);
    StatusField("CapPrm", permitted, sizeof permitted);
    FILE* out = std::fopen(report, "a");
    if (out == nullptr)
        return;
    std::fprintf(out, "%s socket=%d errno=%d CapEff=%s CapPrm=%s\n", self.dli_fname ? self.dli_fname : "?",
                 fd >= 0 ? 1 : 0, error, effective, permitted);
    std::fclose(out);
}

} // namespace

// The toolkit calls this once the module is loaded; the probe has run by then.
extern "C" __attribute__((visibility("default"))) void gtk_module_init(int*, char***)
{}
