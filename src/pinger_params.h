// Configuration records of one pinger, filled by the settings reader and copied
// into a PINGER at start-up. Plain values: copying is member by member.
#ifndef KORVELIN_PINGER_PARAMS_H
#define KORVELIN_PINGER_PARAMS_H

#include <cstdint>
#include <string>
#include <vector>

// Temperature settings: temperature = reading * k + b, compared with the two limits.
struct PingerTemp {
    double minTemp = 0.0;        // lower limit, degrees
    double maxTemp = 255.0;      // upper limit, degrees
    double hysteresisTemp = 0.0; // applied when a limit violation ends
    double k = 1.0;              // scale
    double b = 0.0;              // offset
    bool disabled = false;       // temperature state reported as 0 when set
};

// One digital input.
struct BitParam {
    std::string name;          // input name
    std::string name_0 = "0";  // text of the abnormal state (value != normalValue)
    std::string name_1 = "1";  // text of the normal state
    int order = 0;             // display order 0..7; a permutation within one pinger
    bool disabled = false;     // changes are neither stored nor reported
    int normalValue = 0;       // 0 or 1
};

// One pinger. `bits` holds exactly eight entries: index N is datagram bit N.
struct PingerParams {
    static constexpr int kBitCount = 8;

    std::string name;
    uint32_t ip = 0;             // IPv4 address, network byte order
    std::string address;         // where the pinger is
    std::string description;
    PingerTemp temperature;
    std::vector<BitParam> bits = std::vector<BitParam>(kBitCount);
    int timerPeriod = 0;         // a Timer event every this many datagrams; 0: none
};

#endif  // KORVELIN_PINGER_PARAMS_H
