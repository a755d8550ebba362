/*
 * Drives PINGER through datagrams and timeout checks with a hand-moved clock and a runner that
 * records script commands instead of running them. It checks the events, status, temperature
 * state, input values and command text that result. A table of scenarios lists each step with the
 * events its scripts must raise and the status after it. The other tests cover arrival times,
 * temperature limits, input ordering and quoting. Every test owns a ScopedPingerSeams, so the fake
 * clock, the recording runner and the script name "S" are installed before the pinger is built and
 * restored afterwards.
 */
#include "pinger.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <ostream>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "pinger_test_support.h"

namespace {

using Events = std::vector<std::string>;

// Joins event names into one bracketed string, so a failed comparison prints both sequences in
// full: {"Alive", "Timer"} gives "[Alive,Timer]" and an empty list gives "[]".
std::string Join(const Events& events)
{
    std::string s;
    for (const std::string& e : events)
        s += (s.empty() ? "" : ",") + e;
    return "[" + s + "]";
}

// Fixture whose seams member swaps in the fake clock and the recording runner for the whole test.
class PingerTest : public ::testing::Test {
protected:
    ScopedPingerSeams seams;
};

// ---------------------------------------------------------------------------
// Datagram sequences and the events they raise.

struct Step {
    char kind;       // 'd': datagram, 'c': timeout check, 's': wall-clock step
    double advance;  // seconds that pass before the step; for 's', the seconds the
                     // wall clock is set forward (negative: back) while no time passes
    int dx;          // inputs byte of a datagram
    int acp;         // reading of a datagram (temperature = reading with k 1, b 0)
    Events events;   // events whose scripts run during the step
    int status;      // status after the step
};

struct Scenario {
    // Becomes the test name through ScenarioTestName, so each name must stay unique once its
    // non-alphanumeric characters turn into underscores.
    const char* name;
    // Datagrams between Timer events, counted from the revival: 1 raises Timer with every
    // datagram, and 3 raises it with the first, fourth and seventh; 0 raises none in these
    // scenarios.
    int timerPeriod;
    // Seconds of silence that a check must exceed: with 30 and 60, a check after 31 s raises
    // Warning and one after 61 s raises Dead. With 10 and 10 the pinger goes straight to Dead.
    long warningTimeout;
    long errorTimeout;
    std::vector<Step> steps;
};

constexpr int L = PINGER::STATUS_LIVE;
constexpr int W = PINGER::STATUS_WARNING;
constexpr int D = PINGER::STATUS_DEAD;
// Indexed by status, so it assumes Live, Warning and Dead are 0, 1 and 2 in that order.
const char* const kStatusNames[] = {"Live", "Warning", "Dead"};

// Each scenario starts from a pinger never heard from, which is Dead. The first two datagrams
// after a revival only store their values: the reading 200 exceeds the maximum of 40 without a
// script, and only the third datagram raises MaxTempOk. In the whole-seconds scenario the datagram
// comes at 0.9 s and the checks come at 30.9 s and 31.0 s; only the second check crosses into a
// new second, so it counts as 31 s of silence.
const Scenario kScenarios[] = {
    {"first datagram revives and takes the inputs silently", 0, 30, 60,
     {{'d', 1, 0xFF, 20, {"Alive"}, L}}},
    {"changes of the first two datagrams run no script", 0, 30, 60,
     {{'d', 1, 0x00, 20, {"Alive"}, L},
      {'d', 1, 0x01, 200, {}, L},
      {'d', 1, 0x03, 20, {"MaxTempOk", "Bit1"}, L},
      {'d', 1, 0x00, 20, {"Bit0", "Bit1"}, L}}},
    {"timer every datagram", 1, 30, 60,
     {{'d', 1, 0, 20, {"Alive", "Timer"}, L},
      {'d', 1, 0, 20, {"Timer"}, L},
      {'d', 1, 0, 20, {"Timer"}, L}}},
    {"timer every third datagram counted from the revival", 3, 30, 60,
     {{'d', 1, 0, 20, {"Alive", "Timer"}, L},
      {'d', 1, 0, 20, {}, L},
      {'d', 1, 0, 20, {}, L},
      {'d', 1, 0, 20, {"Timer"}, L},
      {'d', 1, 0, 20, {}, L},
      {'d', 1, 0, 20, {}, L},
      {'d', 1, 0, 20, {"Timer"}, L}}},
    {"events of one datagram: temperature, timer, inputs in bit order", 1, 30, 60,
     {{'d', 1, 0x00, 20, {"Alive", "Timer"}, L},
      {'d', 1, 0x00, 20, {"Timer"}, L},
      {'d', 1, 0x85, 250, {"MaxTempError", "Timer", "Bit0", "Bit2", "Bit7"}, L}}},
    {"never heard from: no timeout event", 0, 30, 60,
     {{'c', 1000, 0, 0, {}, D}}},
    {"warning after 31 s, dead after 61 s", 0, 30, 60,
     {{'d', 1, 0, 20, {"Alive"}, L},
      {'d', 1, 0, 20, {}, L},
      {'c', 30, 0, 0, {}, L},
      {'c', 1, 0, 0, {"Warning"}, W},
      {'c', 29, 0, 0, {}, W},
      {'c', 1, 0, 0, {"Dead"}, D},
      {'c', 100, 0, 0, {}, D}}},
    {"first check after 70 s of silence: dead without warning", 0, 30, 60,
     {{'d', 1, 0, 20, {"Alive"}, L},
      {'c', 70, 0, 0, {"Dead"}, D}}},
    {"error timeout not above warning timeout: straight to dead", 0, 10, 10,
     {{'d', 1, 0, 20, {"Alive"}, L},
      {'c', 11, 0, 0, {"Dead"}, D}}},
    {"revival after dead restarts the history and the timer", 2, 30, 60,
     {{'d', 1, 0x00, 20, {"Alive", "Timer"}, L},
      {'d', 1, 0x00, 20, {}, L},
      {'d', 1, 0x00, 20, {"Timer"}, L},
      {'c', 61, 0, 0, {"Dead"}, D},
      {'d', 1, 0x0F, 20, {"Alive", "Timer"}, L},
      {'d', 1, 0x00, 20, {}, L},
      {'d', 1, 0x01, 20, {"Timer", "Bit0"}, L}}},
    {"revival from warning", 0, 30, 60,
     {{'d', 1, 0, 20, {"Alive"}, L},
      {'c', 31, 0, 0, {"Warning"}, W},
      {'d', 1, 0x02, 20, {"Alive"}, L},
      {'d', 1, 0x00, 20, {}, L},
      {'d', 1, 0x02, 20, {"Bit1"}, L}}},
    {"silence counts whole seconds of the wall clock", 0, 30, 60,
     {{'d', 0.9, 0, 20, {"Alive"}, L},
      {'c', 30, 0, 0, {}, L},
      {'c', 0.1, 0, 0, {"Warning"}, W}}},
    // A step of the wall clock (NTP, date, a resumed VM) neither raises a timeout
    // nor delays one: silence is the time that really passed.
    {"wall clock set an hour forward between datagrams", 0, 30, 60,
     {{'d', 1, 0, 20, {"Alive"}, L},
      {'s', 3600, 0, 0, {}, L},
      {'c', 0, 0, 0, {}, L},
      {'d', 1, 0, 20, {}, L},
      {'c', 30, 0, 0, {}, L},
      {'c', 1, 0, 0, {"Warning"}, W},
      {'c', 29, 0, 0, {}, W},
      {'c', 1, 0, 0, {"Dead"}, D}}},
    {"wall clock set an hour back between datagrams", 0, 30, 60,
     {{'d', 1, 0, 20, {"Alive"}, L},
      {'s', -3600, 0, 0, {}, L},
      {'d', 1, 0, 20, {}, L},
      {'c', 30, 0, 0, {}, L},
      {'c', 1, 0, 0, {"Warning"}, W},
      {'c', 29, 0, 0, {}, W},
      {'c', 1, 0, 0, {"Dead"}, D}}},
    {"wall clock set an hour forward between checks", 0, 30, 60,
     {{'d', 1, 0, 20, {"Alive"}, L},
      {'d', 1, 0, 20, {}, L},
      {'c', 10, 0, 0, {}, L},
      {'s', 3600, 0, 0, {}, L},
      {'c', 0, 0, 0, {}, L},
      {'c', 20, 0, 0, {}, L},
      {'c', 1, 0, 0, {"Warning"}, W},
      {'s', 3600, 0, 0, {}, W},
      {'c', 29, 0, 0, {}, W},
      {'c', 1, 0, 0, {"Dead"}, D}}},
    {"wall clock set an hour back between checks", 0, 30, 60,
     {{'d', 1, 0, 20, {"Alive"}, L},
      {'d', 1, 0, 20, {}, L},
      {'c', 10, 0, 0, {}, L},
      {'s', -3600, 0, 0, {}, L},
      {'c', 21, 0, 0, {"Warning"}, W},
      {'s', -3600, 0, 0, {}, W},
      {'c', 30, 0, 0, {"Dead"}, D},
      {'d', 1, 0, 20, {"Alive"}, L}}},
    {"wall clock set back while dead: the next datagram revives", 0, 30, 60,
     {{'d', 1, 0, 20, {"Alive"}, L},
      {'c', 61, 0, 0, {"Dead"}, D},
      {'s', -3600, 0, 0, {}, D},
      {'d', 1, 0, 20, {"Alive"}, L},
      {'c', 31, 0, 0, {"Warning"}, W}}},
};

void PrintTo(const Scenario& scenario, std::ostream* os) { *os << scenario.name; }

// gtest accepts only letters, digits and underscores in a name, so "warning after 31 s, dead after
// 61 s" becomes "warning_after_31_s__dead_after_61_s". The cast keeps isalnum from receiving a
// negative char.
std::string ScenarioTestName(const ::testing::TestParamInfo<Scenario>& info)
{
    std::string name;
    for (const char* c = info.param.name; *c != '\0'; ++c)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
}

class PingerScenarioTest : public ::testing::TestWithParam<Scenario> {
protected:
    ScopedPingerSeams seams;
};

TEST_P(PingerScenarioTest, RaisesTheExpectedEvents)
{
    const Scenario& scenario = GetParam();
    // Limits of 10 and 40 with k 1 and b 0 make the reading 20 used in most steps normal, while
    // 200 and 250 are too high.
    PingerParams params = MakeParams("10.0.0.7");
    params.timerPeriod = scenario.timerPeriod;
    params.temperature.minTemp = 10;
    params.temperature.maxTemp = 40;
    // A space and a $ go into every command, so comparing against the runner's expected text also
    // checks the quoting.
    params.address = "Main st 1";
    params.description = "rack $4";
    params.bits[4].order = 6;  // inputs that change no event name of the table
    params.bits[6].order = 4;
    // A normal value of 1 for input 3 changes the state and state name that each script shows for
    // that input, which the expected commands check.
    params.bits[3].normalValue = 1;
    params.bits[6].name_0 = "open";
    params.bits[6].name_1 = "shut";
    // A second argument of 0 leaves off the " > /dev/null" that QuietCommandDiscardsTheOutput gets
    // with 1.
    PINGER pinger(params, 0);
    // Set after construction, because building a PINGER resets the timeouts to 30 and 60 (see
    // ConstructionResetsTheTimeouts).
    PINGER::SetTimeouts(scenario.warningTimeout, scenario.errorTimeout);
    // From here on, each recorded command also records in expected what it must be for this pinger
    // at the moment the runner is called.
    seams.runner.watched = &pinger;

    for (size_t i = 0; i < scenario.steps.size(); ++i) {
        const Step& step = scenario.steps[i];
        SCOPED_TRACE(std::string(scenario.name) + ", step " + std::to_string(i));
        if (step.kind == 's') {
            // Moves only the wall clock; the monotonic clock, and with it the real time passed,
            // stays put.
            seams.clock.StepWall(step.advance);
        } else {
            // Real time passes on both clocks before the datagram or check, so silence and arrival
            // intervals grow by step.advance.
            seams.clock.Advance(step.advance);
            if (step.kind == 'd')
                pinger.Update(static_cast<char>(step.dx), step.acp, 2);
            else
                pinger.Update();
        }
        // Every script shows the pinger as it is while the script runs.
        EXPECT_EQ(seams.runner.expected, seams.runner.commands);
        seams.runner.expected.clear();
        EXPECT_EQ(Join(step.events), Join(seams.runner.TakeEvents()));
        EXPECT_EQ(step.status, pinger.GetStatus());
        EXPECT_EQ(kStatusNames[step.status], pinger.GetStatusName());
    }
}

INSTANTIATE_TEST_SUITE_P(Sequences, PingerScenarioTest, ::testing::ValuesIn(kScenarios),
                         ScenarioTestName);

// ---------------------------------------------------------------------------
// State before and after the first datagrams.

TEST_F(PingerTest, StateBeforeAnyDatagram)
{
    PingerParams params = MakeParams("10.0.0.7");
    params.address = "here";
    params.description = "there";
    params.temperature.k = 0.5;
    params.temperature.b = 1;
    const PINGER pinger(params, 0);

    EXPECT_EQ(Ip("10.0.0.7"), pinger.GetIP());
    EXPECT_EQ("pinger", pinger.GetName());
    EXPECT_EQ("here", pinger.GetAddress());
    EXPECT_EQ("there", pinger.GetDescr());
    EXPECT_EQ("Dead", pinger.GetStatusName());
    EXPECT_EQ(PINGER::STATUS_DEAD, pinger.GetStatus());
    // State 3 means the temperature has not been evaluated, and IsTempStatusOk treats it as not
    // ok; a disabled temperature reports 0 instead.
    EXPECT_EQ(3, pinger.GetTempStatus());
    EXPECT_FALSE(pinger.IsTempStatusOk());
    // Before any datagram the reading is 170, so with k 0.5 and b 1 the temperature is 0.5 * 170 +
    // 1 = 86.
    EXPECT_EQ(170, pinger.GetACP());
    EXPECT_DOUBLE_EQ(86.0, pinger.GetTemp());
    EXPECT_EQ(0, pinger.GetDX());
    EXPECT_EQ(0, pinger.GetVersion());
    // No arrival time is recorded yet, so the last update time and the mean interval are both
    // zero.
    EXPECT_EQ(0, pinger.GetLastUpdateTime());
    EXPECT_EQ(0.0, pinger.GetAvrgUpdateTime());
    EXPECT_FALSE(pinger.IsPacketRecvd());

    params.temperature.disabled = true;
    const PINGER disabled(params, 0);
    EXPECT_EQ(0, disabled.GetTempStatus());
    EXPECT_TRUE(disabled.GetTempDisabled());
}

TEST_F(PingerTest, FirstDatagramTakesValuesButKeepsOneArrivalTime)
{
    PingerParams params = MakeParams("10.0.0.7");
    params.temperature.maxTemp = 30;
    PINGER pinger(params, 0);
    // Reading 36 exceeds the maximum of 30, yet the first datagram raises only Alive.
    pinger.Update(static_cast<char>(0xA5), 36, 1);

    EXPECT_EQ(Join({"Alive"}), Join(seams.runner.TakeEvents()));
    EXPECT_EQ("Live", pinger.GetStatusName());
    EXPECT_TRUE(pinger.IsPacketRecvd());
    EXPECT_EQ(1, pinger.GetVersion());
    EXPECT_EQ(36, pinger.GetACP());
    EXPECT_EQ(0xA5, pinger.GetDX());
    EXPECT_DOUBLE_EQ(36.0, pinger.GetTemp());
    EXPECT_EQ(2, pinger.GetTempStatus());  // left state 3, but ran no script
    for (int n = 0; n < 8; ++n)
        EXPECT_EQ(((0xA5 >> n) & 1) != 0, pinger.GetBit(n).GetValue()) << "input " << n;
    EXPECT_EQ(0, pinger.GetLastUpdateTime());
    EXPECT_EQ(0.0, pinger.GetAvrgUpdateTime());
}

TEST_F(PingerTest, NegativeInputsByteIsTakenAsItsEightBits)
{
    PINGER pinger(MakeParams("10.0.0.7"), 0);
    pinger.Update(static_cast<char>(-1), 0, 2);
    // The inputs byte arrives as a char, and -1 must read as 0xFF rather than a sign-extended
    // value.
    EXPECT_EQ(255, pinger.GetDX());
}

TEST_F(PingerTest, ArrivalHistoryKeepsTheLastElevenTimes)
{
    PINGER pinger(MakeParams("10.0.0.7"), 0);
    // First datagram at 1000.25 s and second at 1001.000001 s: the interval is 0.750001 s, while
    // GetLastUpdateTime reports whole seconds, 1001.
    seams.clock.SetMicros(int64_t{1000} * 1000000 + 250000);
    pinger.Update(0, 20, 2);
    seams.clock.SetMicros(int64_t{1001} * 1000000 + 1);
    pinger.Update(0, 20, 2);
    EXPECT_EQ(1001, pinger.GetLastUpdateTime());
    EXPECT_DOUBLE_EQ(0.750001, pinger.GetAvrgUpdateTime());

    // Twelve datagrams: the first, one 100 s later, then ten a second apart. Only
    // the last eleven (ten intervals of 1 s) count.
    PINGER history(MakeParams("10.0.0.8"), 0);
    // Arrival times are 5000, 5100, then 5101 to 5110 s. Dropping 5000 removes the 100 s gap, so
    // the mean is 1.0 rather than 110 / 11 = 10.
    seams.clock.SetMicros(int64_t{5000} * 1000000);
    history.Update(0, 20, 2);
    seams.clock.Advance(100);
    history.Update(0, 20, 2);
    for (int i = 0; i < 10; ++i) {
        seams.clock.Advance(1);
        history.Update(0, 20, 2);
    }
    EXPECT_DOUBLE_EQ(1.0, history.GetAvrgUpdateTime());
    EXPECT_EQ(5110, history.GetLastUpdateTime());
}

TEST_F(PingerTest, RevivalRestartsTheAverage)
{
    PINGER pinger(MakeParams("10.0.0.7"), 0);
    pinger.Update(0, 20, 2);
    // Two arrivals 5 s apart give a mean of 5.0; after 61 s of silence the check declares the
    // pinger Dead.
    seams.clock.Advance(5);
    pinger.Update(0, 20, 2);
    EXPECT_DOUBLE_EQ(5.0, pinger.GetAvrgUpdateTime());
    seams.clock.Advance(61);
    pinger.Update();
    EXPECT_EQ("Dead", pinger.GetStatusName());
    // The reviving datagram starts a new history with one arrival, so the mean and the last time
    // fall back to zero.
    pinger.Update(0, 20, 2);
    EXPECT_EQ(0.0, pinger.GetAvrgUpdateTime());
    EXPECT_EQ(0, pinger.GetLastUpdateTime());
}

TEST_F(PingerTest, WallClockStepsMoveTheDateButNotTheInterval)
{
    // Datagrams 2 s apart, the wall clock stepped by an hour before some of them.
    static const struct {
        double step;
        double avrg;  // mean interval after the datagram
    } kCases[] = {{0, 0.0}, {0, 2.0}, {3600, 2.0}, {-3600, 2.0}, {-3600, 2.0}, {0.5, 2.0}};
    PINGER pinger(MakeParams("10.0.0.7"), 0);
    for (size_t i = 0; i < sizeof kCases / sizeof kCases[0]; ++i) {
        SCOPED_TRACE("datagram " + std::to_string(i) + ", step " + std::to_string(kCases[i].step));
        seams.clock.StepWall(kCases[i].step);
        seams.clock.Advance(2);
        pinger.Update(0, 20, 2);
        EXPECT_DOUBLE_EQ(kCases[i].avrg, pinger.GetAvrgUpdateTime());
        EXPECT_EQ(i == 0 ? 0 : seams.clock.GetTime(), pinger.GetLastUpdateTime());
    }
}

// ---------------------------------------------------------------------------
// Temperature state machine.

TEST_F(PingerTest, TemperatureLimitsWithHysteresis)
{
    PingerParams params = MakeParams("10.0.0.7");
    params.temperature.minTemp = 10;
    params.temperature.maxTemp = 40;
    params.temperature.hysteresisTemp = 2;
    PINGER pinger(params, 0);

    // Two datagrams within the limits, so that temperature scripts run afterwards.
    pinger.SetKB(0, 25);
    pinger.Update(0, 1, 2);
    pinger.Update(0, 1, 2);
    seams.runner.TakeEvents();
    ASSERT_EQ(0, pinger.GetTempStatus());

    // Limits are 10 and 40 with hysteresis 2. Going above 40 raises MaxTempError, which clears
    // only at 40 - 2 = 38 or below, so 38.5 stays in state 2. Going below 10 raises MinTempError,
    // which clears at 10 + 2 = 12. One error can jump straight to the other, as in 9.0, 41.0, 5.0.
    static const struct {
        double temp;
        const char* event;  // "" when none
        int state;
    } cases[] = {
        {40.0, "", 0},  {40.1, "MaxTempError", 2}, {38.5, "", 2},  {38.0, "MaxTempOk", 0},
        {9.9, "MinTempError", 1}, {11.9, "", 1}, {12.0, "MinTempOk", 0}, {10.0, "", 0},
        {9.0, "MinTempError", 1}, {41.0, "MaxTempError", 2}, {5.0, "MinTempError", 1},
    };
    for (const auto& c : cases) {
        pinger.SetKB(0, c.temp);
        pinger.Update(0, 1, 2);
        const Events expected = *c.event ? Events{c.event} : Events{};
        EXPECT_EQ(Join(expected), Join(seams.runner.TakeEvents())) << "temperature " << c.temp;
        EXPECT_EQ(c.state, pinger.GetTempStatus()) << "temperature " << c.temp;
        EXPECT_EQ(c.state == 0, pinger.IsTempStatusOk()) << "temperature " << c.temp;
    }
}

TEST_F(PingerTest, NotANumberOnlyLeavesTheUnevaluatedState)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    PingerParams params = MakeParams("10.0.0.7");
    params.temperature.minTemp = 10;
    params.temperature.maxTemp = 40;
    PINGER pinger(params, 0);

    // A NaN k makes the temperature NaN; from the unevaluated state 3 this still moves to state 0.
    pinger.SetKB(nan, 0);
    pinger.Update(0, 1, 2);
    EXPECT_EQ(0, pinger.GetTempStatus());
    EXPECT_TRUE(std::isnan(pinger.GetTemp()));

    pinger.SetKB(0, 50);
    pinger.Update(0, 1, 2);
    pinger.Update(0, 1, 2);
    ASSERT_EQ(2, pinger.GetTempStatus());
    seams.runner.TakeEvents();
    // From state 2, a NaN temperature changes nothing and runs no script.
    pinger.SetKB(nan, 0);
    pinger.Update(0, 1, 2);
    EXPECT_EQ(2, pinger.GetTempStatus());
    EXPECT_EQ(Join({}), Join(seams.runner.TakeEvents()));

    // Limits can change at run time: 150 now lies inside 100..200, so the next datagram clears the
    // error with MaxTempOk.
    pinger.SetMinTemp(100);
    pinger.SetMaxTemp(200);
    pinger.SetKB(0, 150);
    pinger.Update(0, 1, 2);
    EXPECT_EQ(Join({"MaxTempOk"}), Join(seams.runner.TakeEvents()));
    EXPECT_EQ(0, pinger.GetTempStatus());
}

TEST_F(PingerTest, DisabledTemperatureStillRunsItsMachine)
{
    PingerParams params = MakeParams("10.0.0.7");
    params.temperature.maxTemp = 40;
    params.temperature.disabled = true;
    PINGER pinger(params, 0);
    pinger.Update(0, 20, 2);
    pinger.Update(0, 20, 2);
    seams.runner.TakeEvents();
    pinger.Update(0, 50, 2);
    EXPECT_EQ(Join({"MaxTempError"}), Join(seams.runner.TakeEvents()));
    // While disabled, GetTempStatus reports 0, but IsTempStatusOk still reflects the error that
    // was raised.
    EXPECT_EQ(0, pinger.GetTempStatus());
    EXPECT_FALSE(pinger.IsTempStatusOk());
}

// ---------------------------------------------------------------------------
// Inputs.

TEST_F(PingerTest, OrderPermutationNamesEventsAndDisplayPositions)
{
    PingerParams params = MakeParams("10.0.0.7");
    // Position p shows bits[bits[p].order]: position 0 shows bits[2], position 1 shows bits[0],
    // position 2 shows bits[1], and positions from 3 on show their own input.
    params.bits[0].order = 2;
    params.bits[1].order = 0;
    params.bits[2].order = 1;
    for (size_t n = 0; n < 8; ++n) {
        params.bits[n].name = "in" + std::to_string(n);
        params.bits[n].name_0 = "bad" + std::to_string(n);
        params.bits[n].name_1 = "ok" + std::to_string(n);
    }
    PINGER pinger(params, 0);
    EXPECT_EQ("in2", pinger.GetBit(0).GetName());
    EXPECT_EQ("in0", pinger.GetBit(1).GetName());
    EXPECT_EQ("in1", pinger.GetBit(2).GetName());
    EXPECT_EQ("in3", pinger.GetBit(3).GetName());

    pinger.Update(0, 20, 2);
    pinger.Update(0, 20, 2);
    seams.runner.commands.clear();
    // Datagram bit 0 goes to bits[0], whose order 2 names the event Bit2.
    pinger.Update(0x01, 20, 2);  // datagram bit 0 changes
    ASSERT_EQ(1u, seams.runner.commands.size());
    const std::string& cmd = seams.runner.commands[0];
    EXPECT_EQ(0u, cmd.find("S Bit2 10.0.0.7 ")) << cmd;
    // Position 0 shows bits[2] (normal), position 1 bits[0] (now abnormal).
    EXPECT_NE(std::string::npos, cmd.find(R"("" "" 1 "ok2" 0 "bad0" 1 "ok1" 1 "ok3" )")) << cmd;
}

TEST_F(PingerTest, DisabledInputIsNeitherStoredNorReportedUntilRevival)
{
    PingerParams params = MakeParams("10.0.0.7");
    params.bits[3].disabled = true;
    PINGER pinger(params, 0);
    pinger.Update(0, 20, 2);
    pinger.Update(0, 20, 2);
    seams.runner.TakeEvents();

    // The change of disabled input 3 raises no event and is not stored, though GetDX shows the raw
    // byte.
    pinger.Update(0x08, 20, 2);
    EXPECT_EQ(Join({}), Join(seams.runner.TakeEvents()));
    EXPECT_FALSE(pinger.GetBit(3).GetValue());
    EXPECT_EQ(0x08, pinger.GetDX());

    // Its position in the arguments keeps the stored value.
    pinger.Update(0x09, 20, 2);
    ASSERT_EQ(1u, seams.runner.commands.size());
    EXPECT_NE(std::string::npos,
              seams.runner.commands[0].find(R"(S Bit0 10.0.0.7 "" "" 0 "0" 1 "1" 1 "1" 1 "1" 1 "1" )"))
        << seams.runner.commands[0];
    seams.runner.commands.clear();

    // 61 s of silence makes the pinger Dead, so the next datagram is a revival.
    seams.clock.Advance(61);
    pinger.Update();
    pinger.Update(0x08, 20, 2);  // revival stores it silently
    EXPECT_TRUE(pinger.GetBit(3).GetValue());
}

TEST_F(PingerTest, PositionsOutsideTheRangeGiveTheFirst)
{
    PingerParams params = MakeParams("10.0.0.7");
    params.bits[0].order = 5;
    params.bits[5].order = 0;
    params.bits[5].name = "five";
    const PINGER pinger(params, 0);
    // Positions 8 and -1 fall back to position 0, which shows bits[5] through bits[0].order.
    EXPECT_EQ(&pinger.GetBit(0), &pinger.GetBit(8));
    EXPECT_EQ(&pinger.GetBit(0), &pinger.GetBit(-1));
    EXPECT_EQ("five", pinger.GetBit(-1).GetName());
}

TEST_F(PingerTest, RecordWithBadOrdersOrTooFewInputsIsSafe)
{
    PingerParams params = MakeParams("10.0.0.7");
    params.bits[4].order = 99;
    params.bits[6].order = -3;
    // Resizing drops bits[6] with its -3 and keeps bits[4] with order 99. The test requires only
    // that every position and datagram can be processed and that GetDX still reports all eight
    // bits.
    params.bits.resize(5);
    PINGER pinger(params, 0);
    for (int p = 0; p < 8; ++p)
        (void)pinger.GetBit(p).GetValue();
    pinger.Update(0, 20, 2);
    pinger.Update(0, 20, 2);
    pinger.Update(static_cast<char>(0xFF), 20, 2);
    EXPECT_EQ(0xFF, pinger.GetDX());
}

// ---------------------------------------------------------------------------
// The script command.

PingerParams CommandParams()
{
    PingerParams params = MakeParams("10.0.0.7");
    params.address = "Main st 1";
    params.description = "rack 4";
    // name_0 names a value other than normal and name_1 names the normal value; input 7 is normal
    // at 1, the others at 0.
    const char* other[] = {"open", "0", "0", "0", "0", "0", "0", "alarm"};
    const char* normal[] = {"closed", "1", "1", "1", "1", "1", "1", "quiet"};
    for (size_t n = 0; n < 8; ++n) {
        params.bits[n].name_0 = other[n];
        params.bits[n].name_1 = normal[n];
    }
    params.bits[7].normalValue = 1;
    return params;
}

TEST_F(PingerTest, AliveCommandText)
{
    PINGER pinger(CommandParams(), 0);
    // Input 0 is 1 against its normal 0, giving state 0 named open. Input 7 is 0 against its
    // normal 1, giving state 0 named alarm. Reading 36 prints as 36.0.
    pinger.Update(0x01, 36, 1);
    ASSERT_EQ(1u, seams.runner.commands.size());
    EXPECT_EQ("S Alive 10.0.0.7 \"Main st 1\" \"rack 4\" "
              "0 \"open\" 1 \"1\" 1 \"1\" 1 \"1\" 1 \"1\" 1 \"1\" 1 \"1\" 0 \"alarm\" \"36.0\"",
              seams.runner.commands[0]);
}

TEST_F(PingerTest, QuietCommandDiscardsTheOutput)
{
    PINGER pinger(CommandParams(), 1);
    // Temperature is 0.5 * 21 - 3 = 7.5; inputs 0x80 make input 7 equal its normal 1, so every
    // position shows state 1.
    pinger.SetKB(0.5, -3);
    pinger.Update(static_cast<char>(0x80), 21, 2);
    ASSERT_EQ(1u, seams.runner.commands.size());
    EXPECT_EQ("S Alive 10.0.0.7 \"Main st 1\" \"rack 4\" "
              "1 \"closed\" 1 \"1\" 1 \"1\" 1 \"1\" 1 \"1\" 1 \"1\" 1 \"1\" 1 \"quiet\" \"7.5\""
              " > /dev/null",
              seams.runner.commands[0]);
}

TEST_F(PingerTest, ConfiguredTextsAreQuotedForTheShell)
{
    PingerParams params = CommandParams();
    // Double quote, backslash, $ and backtick each get a backslash inside the double quotes, so a
    // text such as $(touch x) reaches the shell as plain text.
    params.address = "a\"b\\c$d`e";
    params.description = "";
    params.bits[0].name_1 = "$(touch x)";
    PINGER pinger(params, 0);
    pinger.Update(0, 36, 1);
    ASSERT_EQ(1u, seams.runner.commands.size());
    const std::string expected = R"X(S Alive 10.0.0.7 "a\"b\\c\$d\`e" "" 1 "\$(touch x)" 1 "1" )X";
    EXPECT_EQ(0u, seams.runner.commands[0].find(expected)) << seams.runner.commands[0];
}

TEST_F(PingerTest, TemperatureOfAnyMagnitudeIsPassedInFull)
{
    PINGER pinger(CommandParams(), 0);
    // k = -DBL_MAX with reading 1 gives a temperature whose %.1f text runs past 300 characters,
    // and the command must end with all of it.
    pinger.SetKB(-std::numeric_limits<double>::max(), 0);
    pinger.Update(0, 1, 2);
    ASSERT_EQ(1u, seams.runner.commands.size());
    char expected[400];
    snprintf(expected, sizeof expected, "\"%.1f\"", -std::numeric_limits<double>::max());
    ASSERT_GT(strlen(expected), 300u);
    const std::string& cmd = seams.runner.commands[0];
    ASSERT_GE(cmd.size(), strlen(expected));
    EXPECT_EQ(expected, cmd.substr(cmd.size() - strlen(expected))) << cmd;
}

// The temperature and Timer scripts of a datagram show its temperature with the
// inputs as they were; each input script shows the inputs changed so far.
TEST_F(PingerTest, ScriptsSeeTheNewTemperatureAndTheInputsChangedSoFar)
{
    PingerParams params = CommandParams();
    params.temperature.maxTemp = 40;
    params.timerPeriod = 1;
    PINGER pinger(params, 0);
    pinger.Update(0, 36, 2);
    pinger.Update(0, 36, 2);
    seams.runner.commands.clear();
    // Reading 50 exceeds the maximum of 40 and inputs 0 and 1 change, all in one datagram after
    // the two silent ones.
    pinger.Update(0x03, 50, 2);

    const std::string head = " 10.0.0.7 \"Main st 1\" \"rack 4\" ";
    const std::string rest = "1 \"1\" 1 \"1\" 1 \"1\" 1 \"1\" 1 \"1\" 0 \"alarm\" \"50.0\"";
    const std::vector<std::string> expected = {
        "S MaxTempError" + head + "1 \"closed\" 1 \"1\" " + rest,
        "S Timer" + head + "1 \"closed\" 1 \"1\" " + rest,
        "S Bit0" + head + "0 \"open\" 1 \"1\" " + rest,
        "S Bit1" + head + "0 \"open\" 0 \"0\" " + rest,
    };
    EXPECT_EQ(expected, seams.runner.commands);
}

TEST_F(PingerTest, WarningRebuildsArgumentsAndDeadReusesThem)
{
    PINGER pinger(CommandParams(), 0);
    pinger.Update(0, 36, 1);
    seams.clock.Advance(31);
    // 31 s of silence raises Warning; 30 s more reaches 61 s and raises Dead.
    pinger.Update();
    seams.clock.Advance(30);
    pinger.Update();
    ASSERT_EQ(3u, seams.runner.commands.size());
    const std::string tail = seams.runner.commands[0].substr(std::string("S Alive").size());
    EXPECT_EQ("S Warning" + tail, seams.runner.commands[1]);
    EXPECT_EQ("S Dead" + tail, seams.runner.commands[2]);
}

// Random configurations and datagram sequences: whatever the events, each script
// shows the pinger exactly as it is while that script runs (the temperature and
// Timer scripts the inputs before this datagram's changes, each input script the
// inputs changed so far, Dead the state that Warning or the last datagram left).
TEST_F(PingerTest, EveryScriptShowsThePingerAsItIsWhileItRuns)
{
    // The seed is printed and can be fixed through KORVELIN_TEST_SEED, so a failing sequence can
    // be replayed.
    unsigned seed = std::random_device{}();
    if (const char* env = std::getenv("KORVELIN_TEST_SEED"))
        seed = static_cast<unsigned>(std::strtoul(env, nullptr, 10));
    std::cout << "seed " << seed << " (set KORVELIN_TEST_SEED to repeat)\n";
    std::mt19937 rng(seed);
    // Quotes, backslashes, backticks and a command substitution exercise the quoting in every
    // script.
    const char* const texts[] = {"", "ok", "open \"door\"", "$(touch PWNED)", "a\\b`c`", "x y"};
    const auto text = [&] { return texts[rng() % (sizeof texts / sizeof texts[0])]; };

    size_t scripts = 0;
    for (int round = 0; round < 40; ++round) {
        PingerParams params = MakeParams("10.0.0.7");
        params.address = text();
        params.description = text();
        params.timerPeriod = static_cast<int>(rng() % 4);
        params.temperature.minTemp = 10 + rng() % 10;
        params.temperature.maxTemp = 30 + rng() % 10;
        params.temperature.hysteresisTemp = rng() % 4;
        params.temperature.k = rng() % 2 ? 0.25 : 1.0;
        params.temperature.b = static_cast<double>(rng() % 21) - 10;
        params.temperature.disabled = rng() % 4 == 0;
        std::vector<int> orders = {0, 1, 2, 3, 4, 5, 6, 7};
        std::shuffle(orders.begin(), orders.end(), rng);
        for (size_t n = 0; n < 8; ++n) {
            params.bits[n].order = orders[n];
            params.bits[n].normalValue = static_cast<int>(rng() % 2);
            params.bits[n].disabled = rng() % 5 == 0;
            params.bits[n].name_0 = text();
            params.bits[n].name_1 = text();
        }
        const int quiet = static_cast<int>(rng() % 2);
        PINGER pinger(params, quiet);
        seams.runner.watched = &pinger;
        // A pinger built quiet must append the discard redirection to every command.
        seams.runner.watchedQuiet = quiet != 0;

        int dx = 0;
        for (int step = 0; step < 60; ++step) {
            const unsigned r = rng() % 100;
            // About 5% of steps wait 65 s, past the error timeout; 10% wait 35 s, past the warning
            // timeout; the rest wait 0.5 to 3.5 s.
            seams.clock.Advance(r < 5 ? 65 : r < 15 ? 35 : 0.5 + rng() % 4);
            std::string what;
            if (rng() % 4 == 0) {
                pinger.Update();
                what = "timeout check";
            } else {
                // One step in three XORs a random byte into the inputs; the others flip a single
                // input.
                dx ^= rng() % 3 == 0 ? static_cast<int>(rng() % 256) : 1 << (rng() % 8);
                const int format = 1 + static_cast<int>(rng() % 2);
                const int acp = format == 1 ? 36 : static_cast<int>(rng() % 60);
                pinger.Update(static_cast<char>(dx), acp, format);
                what = "datagram " + std::to_string(dx) + "/" + std::to_string(acp);
            }
            ASSERT_EQ(seams.runner.expected, seams.runner.commands)
                << "seed " << seed << ", round " << round << ", step " << step << ": " << what;
            scripts += seams.runner.commands.size();
            seams.runner.expected.clear();
            seams.runner.commands.clear();
        }
    }
    // Guards against a run that compared almost nothing: across 40 rounds of 60 steps, more than
    // 1000 scripts must have been checked.
    EXPECT_GT(scripts, 1000u) << "seed " << seed;
}

TEST_F(PingerTest, NonForcedCommandNeedsTwoArrivalTimes)
{
    PINGER pinger(MakeParams("10.0.0.7"), 0);
    // With only the construction time known, a non-forced command is dropped, a forced one runs,
    // and a null command runs nothing.
    pinger.ExecuteCommand("x", false);  // construction time only
    pinger.ExecuteCommand("y", true);
    pinger.ExecuteCommand(nullptr, true);
    EXPECT_EQ(std::vector<std::string>{"y"}, seams.runner.commands);
}

TEST_F(PingerTest, CopiesAreIndependent)
{
    PINGER original(MakeParams("10.0.0.7"), 0);
    std::vector<PINGER> list;
    list.push_back(original);
    list[0].Update(0x0F, 20, 2);
    EXPECT_EQ(0, original.GetDX());
    EXPECT_EQ("Dead", original.GetStatusName());
    EXPECT_EQ("Live", list[0].GetStatusName());
    EXPECT_TRUE(original == list[0]);
    EXPECT_FALSE(original < list[0]);
    list[0].SetIP(Ip("10.0.0.8"));
    EXPECT_TRUE(original < list[0]);
}

TEST_F(PingerTest, ConstructionResetsTheTimeouts)
{
    // The timeouts 5 and 7 s are set before construction; a check 8 s after the datagram raises
    // nothing, because the constructor brought back 30 and 60.
    PINGER::SetTimeouts(5, 7);
    PINGER first(MakeParams("10.0.0.7"), 0);
    first.Update(0, 20, 2);
    seams.runner.commands.clear();
    seams.clock.Advance(8);
    first.Update();
    EXPECT_TRUE(seams.runner.commands.empty());  // 30/60 again
}

}  // namespace
