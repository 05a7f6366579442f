// A Modbus RTU server for the network tests: several slave addresses, each
// with holding registers from libmodbus mapping tables, on the far end of a
// pseudo-terminal pair whose device name it prints first ("tty /dev/pts/N").
// A request for a register outside a slave's table gets libmodbus's
// exception; a request to an unknown address gets no answer.
//
// Started with: --slave ADDRESS:FIRST:COUNT (one per slave).
// Commands on stdin, one a line, each answered with one "ok ..." line:
//   set ADDRESS REGISTER VALUE, get ADDRESS REGISTER, silent 0|1,
//   stats (requests answered and write requests), quit.

#include <modbus.h>

#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

struct Slave {
    int first = 0;
    int count = 0;
    modbus_mapping_t* table = nullptr;
};

uint16_t Crc16(const uint8_t* data, size_t n)
{
    uint16_t crc = 0xFFFF;
    for (size_t i = 0; i < n; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) != 0 ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : static_cast<uint16_t>(crc >> 1);
    }
    return crc;
}

// The request's bytes: whatever arrives until the line has been quiet for a
// few milliseconds (a master writes its frame at once).
std::vector<uint8_t> ReadFrame(int fd)
{
    std::vector<uint8_t> frame;
    uint8_t buffer[512];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        frame.insert(frame.end(), buffer, buffer + n);
        pollfd more{fd, POLLIN, 0};
        if (poll(&more, 1, 3) <= 0)
            break;
    }
    return frame;
}

} // namespace

int main(int argc, char** argv)
{
    std::map<int, Slave> slaves;
    for (int i = 1; i + 1 < argc; i += 2) {
        Slave s;
        int address = 0;
        if (std::strcmp(argv[i], "--slave") != 0 ||
            std::sscanf(argv[i + 1], "%d:%d:%d", &address, &s.first, &s.count) != 3) {
            std::fprintf(stderr, "usage: %s --slave ADDRESS:FIRST:COUNT ...\n", argv[0]);
            return 2;
        }
        s.table = modbus_mapping_new_start_address(0, 0, 0, 0, static_cast<unsigned>(s.first),
                                                   static_cast<unsigned>(s.count), 0, 0);
        slaves[address] = s;
    }
    int master = -1;
    int slaveEnd = -1;
    char name[128] = {};
    if (openpty(&master, &slaveEnd, name, nullptr, nullptr) != 0) {
        std::perror("openpty");
        return 1;
    }
    // Raw from the start, so nothing is echoed before the master opens it;
    // the far end stays open here so the line never hangs up.
    termios raw{};
    tcgetattr(slaveEnd, &raw);
    cfmakeraw(&raw);
    tcsetattr(slaveEnd, TCSANOW, &raw);
    modbus_t* ctx = modbus_new_rtu("/dev/null", 115200, 'N', 8, 1);
    modbus_set_socket(ctx, master);

    std::printf("tty %s\n", name);
    std::fflush(stdout);

    bool silent = false;
    unsigned long long requests = 0, writes = 0;
    std::string input;
    for (;;) {
        pollfd fds[2] = {{master, POLLIN, 0}, {0, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0)
            break;
        if ((fds[0].revents & POLLIN) != 0) {
            const std::vector<uint8_t> frame = ReadFrame(master);
            if (frame.size() < 4 || silent)
                continue;
            const uint16_t crc = Crc16(frame.data(), frame.size() - 2);
            if (frame[frame.size() - 2] != (crc & 0xFF) || frame[frame.size() - 1] != (crc >> 8))
                continue;
            const auto s = slaves.find(frame[0]);
            if (s == slaves.end())
                continue;
            modbus_set_slave(ctx, frame[0]);
            if (modbus_reply(ctx, frame.data(), static_cast<int>(frame.size()), s->second.table) > 0) {
                ++requests;
                if (frame[1] == 16)
                    ++writes;
            }
        }
        if ((fds[1].revents & (POLLIN | POLLHUP)) == 0)
            continue;
        char chunk[256];
        const ssize_t n = read(0, chunk, sizeof chunk);
        if (n <= 0)
            break;
        input.append(chunk, static_cast<size_t>(n));
        bool quit = false;
        for (size_t end; (end = input.find('\n')) != std::string::npos;) {
            const std::string line = input.substr(0, end);
            input.erase(0, end + 1);
            char word[16] = {};
            int a = 0, b = 0, c = 0;
            const int k = std::sscanf(line.c_str(), "%15s %d %d %d", word, &a, &b, &c);
            const std::string w = word;
            const auto s = slaves.find(a);
            const bool known = s != slaves.end() && b >= s->second.first && b < s->second.first + s->second.count;
            if (w == "quit") {
                quit = true;
            } else if (w == "set" && k == 4 && known) {
                s->second.table->tab_registers[b - s->second.first] = static_cast<uint16_t>(c);
                std::printf("ok set\n");
            } else if (w == "get" && k == 3 && known) {
                std::printf("ok get %u\n", s->second.table->tab_registers[b - s->second.first]);
            } else if (w == "silent" && k == 2) {
                silent = a != 0;
                std::printf("ok silent\n");
            } else if (w == "stats") {
                std::printf("ok stats requests=%llu writes=%llu\n", requests, writes);
            } else {
                std::printf("error %s\n", line.c_str());
            }
            std::fflush(stdout);
        }
        if (quit)
            break;
    }
    modbus_free(ctx);
    for (auto& [address, s] : slaves)
        modbus_mapping_free(s.table);
    close(slaveEnd);
    close(master);
    return 0;
}
