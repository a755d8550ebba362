// libFuzzer target: a stream of received datagrams through PACKET_PARSER::Parse.
//
// The input is a sequence of records, each one received datagram:
//   byte 0: bits 0-1 choose the sender (three configured pingers, or a stranger),
//           bit 2 runs the timeout check of every pinger after the datagram;
//   byte 1: seconds the clock advances before the datagram;
//   byte 2: datagram length L (the parser takes 35 and 74), then L bytes (fewer
//           when the input ends first).
// Every input starts from fresh pingers on a hand-driven clock; the alarm script
// commands are built and dropped, never run.
#include <arpa/inet.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "alarm_script.h"
#include "packet_parser.h"
#include "pinger.h"
#include "pinger_clock.h"
#include "pinger_params.h"

namespace {

class FuzzClock : public PINGER_CLOCK {
public:
    timeval GetTimeOfDay() const override {
        timeval tv{};
        tv.tv_sec = seconds;
        return tv;
    }
    timeval GetMonotonic() const override { return GetTimeOfDay(); }
    time_t seconds = 1700000000;
};

class DroppingRunner : public SCRIPT_RUNNER {
public:
    void Run(const std::string& command) override { length += command.size(); }
    size_t length = 0;
};

PingerParams Params(const char* dotted, bool temperatureDisabled) {
    PingerParams params;
    params.ip = inet_addr(dotted);
    params.name = dotted;
    params.timerPeriod = 3;
    params.temperature.minTemp = 10;
    params.temperature.maxTemp = 40;
    params.temperature.hysteresisTemp = 2;
    params.temperature.k = 0.5;
    params.temperature.disabled = temperatureDisabled;
    for (size_t n = 0; n < params.bits.size(); ++n) {
        params.bits[n].order = static_cast<int>(params.bits.size() - 1 - n);
        params.bits[n].normalValue = static_cast<int>(n & 1);
        params.bits[n].disabled = n == 5;
    }
    return params;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FuzzClock clock;
    static DroppingRunner runner;
    clock.seconds = 1700000000;
    PINGER::SetClock(&clock);
    PINGER::SetScriptRunner(&runner);
    PINGER::SetScriptName("alarm");

    static const char* const senders[] = {"10.0.0.1", "10.0.0.2", "10.0.0.1", "192.0.2.99"};
    std::vector<PINGER> pingers;
    pingers.emplace_back(Params(senders[0], false), 1);
    pingers.emplace_back(Params(senders[1], true), 0);
    pingers.emplace_back(Params("10.0.0.3", false), 0);
    PINGER::SetTimeouts(10, 20);
    PACKET_PARSER parser(&pingers);
    PINGER::SetTimeouts(10, 20);

    size_t i = 0;
    while (i + 3 <= size) {
        const uint8_t flags = data[i];
        clock.seconds += data[i + 1];
        size_t length = data[i + 2];
        i += 3;
        if (length > size - i) length = size - i;
        parser.Parse(inet_addr(senders[flags & 3]), reinterpret_cast<const char*>(data + i),
                     static_cast<int>(length));
        i += length;
        if (flags & 4)
            for (PINGER& p : pingers) p.Update();
    }
    return 0;
}
