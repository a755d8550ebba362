#include "example_pingers.h"

#include <cstdlib>
#include <ctime>

namespace {

BitParam Input(const char* name, const char* normalText, const char* otherText, int order, int normalValue)
{
    BitParam bit;
    bit.name = name;
    bit.name_1 = normalText;
    bit.name_0 = otherText;
    bit.order = order;
    bit.normalValue = normalValue;
    return bit;
}

// Inputs from `first` on are disabled.
void DisableFrom(PingerParams& params, int first)
{
    for (int n = first; n < PingerParams::kBitCount; ++n) {
        params.bits[n].order = n;
        params.bits[n].disabled = true;
    }
}

PingerParams BoilerRoom()
{
    PingerParams p = MakeParams("10.0.0.1");
    p.name = "Boiler room";
    p.address = "Building A, basement";
    p.description = "Boilers & pumps";
    p.temperature.k = 0.5;
    p.temperature.minTemp = 5;
    p.temperature.maxTemp = 30;
    p.bits[0] = Input("Door", "closed", "open", 0, 0);
    p.bits[1] = Input("Smoke", "quiet", "ALARM", 1, 0);
    p.bits[2] = Input("Mains", "on", "off", 2, 0);
    DisableFrom(p, 3);
    return p;
}

PingerParams PumpHouse()
{
    PingerParams p = MakeParams("10.0.0.2");
    p.name = "Pump house";
    p.address = "Yard";
    p.description = "Well pump";
    p.bits[0] = Input("Pump", "running", "stopped", 0, 1);
    p.bits[1] = Input("", "water ok", "water low", 1, 0);
    DisableFrom(p, 2);
    return p;
}

PingerParams Gate()
{
    PingerParams p = MakeParams("10.0.0.3");
    p.name = "Gate";
    p.address = "North gate";
    p.description = "";
    p.bits[0] = Input("Barrier", "down", "up", 0, 0);
    DisableFrom(p, 1);
    return p;
}

}  // namespace

void UseUtc()
{
    setenv("TZ", "UTC", 1);
    tzset();
}

ExamplePingers::ExamplePingers()
{
    UseUtc();
    pingers.emplace_back(BoilerRoom(), 0);
    pingers.emplace_back(PumpHouse(), 0);
    pingers.emplace_back(Gate(), 0);
    PINGER::SetTimeouts(10, 20);
    // Every 2 seconds for 20 seconds the boiler room sends (format 2, reading 47, so
    // 23.5 degrees; its door opens in the last one); the pump house sends (format 1,
    // pump running) only in the first two turns; the gate never sends. The writer's
    // timeout check follows every turn.
    for (int turn = 1; turn <= 10; ++turn) {
        seams.clock.Advance(2);
        pingers[0].Update(static_cast<char>(turn == 10 ? 0x01 : 0x00), 47, 2);
        if (turn <= 2)
            pingers[1].Update(0x01, 0, 1);
        for (PINGER& p : pingers)
            p.Update();
    }
}

void ConfigureExampleHtmler(HTMLER& htmler, const std::string& tplFile, const std::string& pageFile)
{
    htmler.SetHTMLUpdatePeriod(5);
    htmler.SetHTMLEncoding("utf-8");
    htmler.SetFileName(pageFile);
    htmler.SetTplFileName(tplFile);
}
