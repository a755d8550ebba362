// korvelin_sender: plays one pinger. Sends status datagrams of either format
// (or malformed ones) over UDP to a korvelin daemon, from a chosen local
// address so that the daemon sees the pinger it expects.

#include <arpa/inet.h>
#include <getopt.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "pinger_datagram.h"

namespace {

// Defaults for every option. ParseArgs fills these in and main picks its mode from them. A value
// of -1 in length or sweepFrom, or 0 in randomCount, means that mode was not asked for.
struct Options {
    int format = 2;
    // Inputs bytes are used in turn by datagram index modulo the list size. The default is a
    // single 0.
    std::vector<uint8_t> inputs{0};
    int reading = 36;
    std::string source;
    std::string dest = "127.0.0.1";
    int port = 4000;
    long count = 1;
    long intervalMs = 1000;
    std::vector<uint8_t> raw;
    bool haveRaw = false;
    long length = -1;
    long sweepFrom = -1;
    long sweepTo = -1;
    long randomCount = 0;
    unsigned long seed = 0;
    bool haveSeed = false;
    bool quiet = false;
};

void Usage(FILE* out)
{
    fprintf(out,
        "usage: korvelin_sender [options]\n"
        "Plays one pinger: sends status datagrams to a korvelin daemon.\n"
        "  -f, --format 1|2       datagram format (default 2)\n"
        "  -i, --inputs LIST      inputs bytes, comma separated, sent in turn and\n"
        "                         repeated (default 0; 0x.. and 0.. forms accepted)\n"
        "  -r, --reading N        sensor reading 0..255, format 2 only (default 36)\n"
        "  -s, --source ADDR      local IPv4 address to send from (default: any)\n"
        "  -d, --dest ADDR        daemon address (default 127.0.0.1)\n"
        "  -p, --port N           daemon port (default 4000)\n"
        "  -c, --count N          datagrams to send; 0: until killed (default 1)\n"
        "  -t, --interval MS      pause between datagrams (default 1000)\n"
        "      --raw HEX          send these bytes instead of a status datagram\n"
        "      --length N         send N random bytes instead\n"
        "      --sweep FROM-TO    send one datagram of random bytes for every length\n"
        "                         FROM..TO except the valid 35 and 74, no pause\n"
        "      --random N         send N datagrams of random length 0..2100 and\n"
        "                         random bytes, no pause\n"
        "      --seed N           seed of the random bytes (default: from the clock;\n"
        "                         printed either way)\n"
        "  -q, --quiet            print nothing\n"
        "  -h, --help             this text\n");
}

// Base 0 lets strtol accept 0x.. as hex, a leading 0 as octal, and anything else as decimal. The
// whole text must be used, so "08" fails: strtol stops at '8'. errno catches overflow. *out is
// left unchanged on failure.
bool ParseLong(const char* text, long min, long max, long* out)
{
    char* end = nullptr;
    errno = 0;
    const long value = strtol(text, &end, 0);
    if (errno != 0 || end == text || *end != '\0' || value < min || value > max)
        return false;
    *out = value;
    return true;
}

// Splits on commas and range-checks each item to 0..255, so "1,0x10,020" gives {1,16,16}. *out is
// replaced only when every item parses.
bool ParseInputs(const char* text, std::vector<uint8_t>* out)
{
    std::vector<uint8_t> values;
    std::string list(text);
    size_t start = 0;
    // Using <= rather than < means a trailing comma still yields one last, empty item. ParseLong
    // rejects it because end == text, so "1," fails.
    while (start <= list.size()) {
        const size_t comma = list.find(',', start);
        const std::string item = list.substr(
            start, comma == std::string::npos ? std::string::npos : comma - start);
        long value = 0;
        if (!ParseLong(item.c_str(), 0, 255, &value))
            return false;
        values.push_back(static_cast<uint8_t>(value));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    *out = std::move(values);
    return !out->empty();
}

bool ParseArgs(int argc, char** argv, Options* opt)
{
    // Long-only option codes start at 256 so that none of them can equal a short option character
    // returned by getopt_long.
    enum { kRaw = 256, kLength, kSweep, kRandom, kSeed };
    static const option longOptions[] = {
        {"format", required_argument, nullptr, 'f'},
        {"inputs", required_argument, nullptr, 'i'},
        {"reading", required_argument, nullptr, 'r'},
        {"source", required_argument, nullptr, 's'},
        {"dest", required_argument, nullptr, 'd'},
        {"port", required_argument, nullptr, 'p'},
        {"count", required_argument, nullptr, 'c'},
        {"interval", required_argument, nullptr, 't'},
        {"raw", required_argument, nullptr, kRaw},
        {"length", required_argument, nullptr, kLength},
        {"sweep", required_argument, nullptr, kSweep},
        {"random", required_argument, nullptr, kRandom},
        {"seed", required_argument, nullptr, kSeed},
        {"quiet", no_argument, nullptr, 'q'},
        {"help", no_argument, nullptr, 'h'},
        {nullptr, 0, nullptr, 0},
    };
    int c;
    long value = 0;
    while ((c = getopt_long(argc, argv, "f:i:r:s:d:p:c:t:qh", longOptions,
                            nullptr)) != -1) {
        bool ok = true;
        switch (c) {
        case 'f':
            ok = ParseLong(optarg, 1, 2, &value);
            opt->format = static_cast<int>(value);
            break;
        case 'i':
            ok = ParseInputs(optarg, &opt->inputs);
            break;
        case 'r':
            ok = ParseLong(optarg, 0, 255, &value);
            opt->reading = static_cast<int>(value);
            break;
        case 's':
            opt->source = optarg;
            break;
        case 'd':
            opt->dest = optarg;
            break;
        case 'p':
            ok = ParseLong(optarg, 1, 65535, &value);
            opt->port = static_cast<int>(value);
            break;
        case 'c':
            ok = ParseLong(optarg, 0, 1000000000, &opt->count);
            break;
        case 't':
            ok = ParseLong(optarg, 0, 86400000, &opt->intervalMs);
            break;
        case kRaw:
            // These bytes are sent in place of the encoded status datagram on every pass of the
            // main loop.
            ok = pinger_datagram::ParseHex(optarg, &opt->raw);
            opt->haveRaw = true;
            break;
        case kLength:
            ok = ParseLong(optarg, 0, 65507, &opt->length);
            break;
        case kSweep: {
            // The text is split at the first dash. "40-30" fails the ordering check, and "-5-10"
            // fails because the part before the dash is empty.
            std::string range(optarg);
            const size_t dash = range.find('-');
            ok = dash != std::string::npos &&
                 ParseLong(range.substr(0, dash).c_str(), 0, 65507, &opt->sweepFrom) &&
                 ParseLong(range.substr(dash + 1).c_str(), 0, 65507, &opt->sweepTo) &&
                 opt->sweepFrom <= opt->sweepTo;
            break;
        }
        case kRandom:
            ok = ParseLong(optarg, 1, 100000000, &opt->randomCount);
            break;
        case kSeed:
            // The seed is limited to 31 bits, the same range as the seed taken from the clock in
            // main. That way a printed seed can be passed back here.
            ok = ParseLong(optarg, 0, 0x7fffffffL, &value);
            opt->seed = static_cast<unsigned long>(value);
            opt->haveSeed = true;
            break;
        case 'q':
            opt->quiet = true;
            break;
        case 'h':
            Usage(stdout);
            exit(0);
        // getopt_long returns '?' for an unknown option or a missing argument, and has already
        // printed its own message.
        default:
            return false;
        }
        if (!ok) {
            fprintf(stderr, "korvelin_sender: bad option value '%s'\n",
                    optarg ? optarg : "");
            return false;
        }
    }
    // Any word left over that is not an option is rejected, because the program takes no
    // positional arguments.
    if (optind != argc) {
        fprintf(stderr, "korvelin_sender: unexpected argument '%s'\n", argv[optind]);
        return false;
    }
    return true;
}

// Binds only the source address. The local port stays 0 from value-initialisation, so the kernel
// picks one. Fills *dest and returns the socket, or closes it and returns -1 on any failure.
int OpenSocket(const Options& opt, sockaddr_in* dest)
{
    const int sock = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (sock < 0) {
        fprintf(stderr, "korvelin_sender: socket: %s\n", strerror(errno));
        return -1;
    }
    if (!opt.source.empty()) {
        sockaddr_in local{};
        local.sin_family = AF_INET;
        if (inet_pton(AF_INET, opt.source.c_str(), &local.sin_addr) != 1) {
            fprintf(stderr, "korvelin_sender: bad source address '%s'\n",
                    opt.source.c_str());
            close(sock);
            return -1;
        }
        if (bind(sock, reinterpret_cast<sockaddr*>(&local), sizeof(local)) < 0) {
            fprintf(stderr, "korvelin_sender: bind %s: %s\n", opt.source.c_str(),
                    strerror(errno));
            close(sock);
            return -1;
        }
    }
    *dest = sockaddr_in{};
    dest->sin_family = AF_INET;
    dest->sin_port = htons(static_cast<uint16_t>(opt.port));
    if (inet_pton(AF_INET, opt.dest.c_str(), &dest->sin_addr) != 1) {
        fprintf(stderr, "korvelin_sender: bad destination address '%s'\n",
                opt.dest.c_str());
        close(sock);
        return -1;
    }
    return sock;
}

// Reports errno and returns false when sendto fails. Every caller then ends main with status 1.
bool Send(int sock, const sockaddr_in& dest, const std::vector<uint8_t>& data)
{
    const ssize_t sent = sendto(sock, data.data(), data.size(), 0,
                                reinterpret_cast<const sockaddr*>(&dest), sizeof(dest));
    if (sent < 0) {
        fprintf(stderr, "korvelin_sender: send of %zu bytes: %s\n", data.size(),
                strerror(errno));
        return false;
    }
    return true;
}

// Length 0 gives an empty vector, which is still sent as a zero-length datagram.
std::vector<uint8_t> RandomBytes(std::mt19937& rng, size_t length)
{
    std::vector<uint8_t> data(length);
    std::uniform_int_distribution<int> byte(0, 255);
    for (uint8_t& b : data)
        b = static_cast<uint8_t>(byte(rng));
    return data;
}

} // namespace

int main(int argc, char** argv)
{
    Options opt;
    if (!ParseArgs(argc, argv, &opt)) {
        Usage(stderr);
        return 2;
    }
    sockaddr_in dest;
    const int sock = OpenSocket(opt, &dest);
    if (sock < 0)
        return 1;

    // wantsRandom only decides whether the seed is printed. The generator is seeded in every mode.
    const bool wantsRandom = opt.length >= 0 || opt.sweepFrom >= 0 || opt.randomCount > 0;
    if (!opt.haveSeed)
        opt.seed = static_cast<unsigned long>(time(nullptr)) & 0x7fffffffUL;
    std::mt19937 rng(static_cast<std::mt19937::result_type>(opt.seed));
    if (wantsRandom && !opt.quiet)
        printf("korvelin_sender: seed %lu\n", opt.seed);

    // Sweep mode wins over random mode, and both win over the status loop. Both ignore count,
    // interval, raw and the format options. Lengths equal to either valid format length are
    // skipped, so every datagram in a sweep has a wrong length.
    if (opt.sweepFrom >= 0) {
        for (long len = opt.sweepFrom; len <= opt.sweepTo; ++len) {
            if (len == static_cast<long>(pinger_datagram::kFormat1Length) ||
                len == static_cast<long>(pinger_datagram::kFormat2Length))
                continue;
            if (!Send(sock, dest, RandomBytes(rng, static_cast<size_t>(len))))
                return 1;
        }
        return 0;
    }
    if (opt.randomCount > 0) {
        // The bounds are inclusive, so 0 and 2100 can both occur.
        std::uniform_int_distribution<int> length(0, 2100);
        for (long i = 0; i < opt.randomCount; ++i) {
            if (!Send(sock, dest, RandomBytes(rng, static_cast<size_t>(length(rng)))))
                return 1;
        }
        return 0;
    }

    // A count of 0 makes the condition always true, so sending goes on until the process is killed
    // or a send fails.
    for (long i = 0; opt.count == 0 || i < opt.count; ++i) {
        // The pause comes only between datagrams, so the first one goes out at once and -c 1 never
        // sleeps.
        if (i > 0 && opt.intervalMs > 0)
            usleep(static_cast<useconds_t>(opt.intervalMs) * 1000);
        std::vector<uint8_t> data;
        // With -i 1,2,3 and -c 5 the inputs sent are 1,2,3,1,2. The byte is picked even when raw
        // or random bytes are sent, but then it is neither used nor printed.
        const uint8_t inputs = opt.inputs[static_cast<size_t>(i) % opt.inputs.size()];
        // Payload precedence is raw bytes, then random bytes of --length, then format 1, then
        // format 2.
        if (opt.haveRaw)
            data = opt.raw;
        else if (opt.length >= 0)
            data = RandomBytes(rng, static_cast<size_t>(opt.length));
        else if (opt.format == 1)
            data = pinger_datagram::EncodeFormat1(inputs);
        else
            data = pinger_datagram::EncodeFormat2(inputs, static_cast<uint8_t>(opt.reading));
        if (!Send(sock, dest, data))
            return 1;
        if (!opt.quiet) {
            if (opt.haveRaw || opt.length >= 0)
                printf("korvelin_sender: %zu bytes to %s:%d\n", data.size(),
                       opt.dest.c_str(), opt.port);
            else
                printf("korvelin_sender: format %d, inputs 0x%02x, reading %d to %s:%d\n",
                       opt.format, inputs, opt.format == 1 ? 36 : opt.reading,
                       opt.dest.c_str(), opt.port);
            // Flushing after each line lets a reader on a pipe see every send as it happens.
            fflush(stdout);
        }
    }
    close(sock);
    return 0;
}
