#include "pinger.h"

#include <climits>

#include "alarm_script.h"
#include "common.h"
#include "pinger_clock.h"

std::string PINGER::scriptName;
long PINGER::warningTimeout = 30;
long PINGER::errorTimeout = 60;

namespace {

const PINGER_CLOCK* installedClock = nullptr;
SCRIPT_RUNNER* installedRunner = nullptr;

// The real seams are never destroyed: the writer thread may still raise events
// while the process ends.
const PINGER_CLOCK* Clock()
{
    static const PINGER_CLOCK* const systemClock = new SYSTEM_CLOCK;
    return installedClock != nullptr ? installedClock : systemClock;
}

SCRIPT_RUNNER* Runner()
{
    static SCRIPT_RUNNER* const shellRunner = new SHELL_SCRIPT_RUNNER;
    return installedRunner != nullptr ? installedRunner : shellRunner;
}

}  // namespace

PINGER::PINGER(const PingerParams& params, int quiet)
    : ip(params.ip),
      address(params.address),
      name(params.name),
      descr(params.description),
      k(params.temperature.k),
      b(params.temperature.b),
      maxTemp(params.temperature.maxTemp),
      minTemp(params.temperature.minTemp),
      hysteresisTemp(params.temperature.hysteresisTemp),
      tempDisabled(params.temperature.disabled),
      timerPeriod(params.timerPeriod),
      quietScripts(quiet)
{
    warningTimeout = 30;
    errorTimeout = 60;

    // A record with fewer than eight inputs (the settings reader never makes one)
    // gets default inputs for the missing ones rather than out-of-range reads later.
    const BitParam defaultBit;
    bits.reserve(PingerParams::kBitCount);
    for (int n = 0; n < PingerParams::kBitCount; ++n) {
        const size_t i = static_cast<size_t>(n);
        const BitParam& param = i < params.bits.size() ? params.bits[i] : defaultBit;
        bitOrder[n] = param.order;
        PINGER_BIT bit(param.normalValue != 0);
        bit.SetStateNames(param.name_0, param.name_1);
        bit.SetName(param.name);
        bit.SetDisabled(param.disabled);
        bits.push_back(bit);
    }
    updateTimes.push_back(Now());
}

PINGER::~PINGER() = default;

void PINGER::SetIP(unsigned int newIp) { ip = newIp; }
void PINGER::SetAddress(const std::string& text) { address = text; }
void PINGER::SetDescr(const std::string& text) { descr = text; }
void PINGER::SetMaxTemp(double t) { maxTemp = t; }
void PINGER::SetMinTemp(double t) { minTemp = t; }

void PINGER::SetKB(double newK, double newB)
{
    k = newK;
    b = newB;
}

void PINGER::SetScriptName(const std::string& newName) { scriptName = newName + " "; }

void PINGER::SetTimeouts(long warning, long error)
{
    warningTimeout = warning;
    errorTimeout = error;
}

void PINGER::SetClock(const PINGER_CLOCK* clock) { installedClock = clock; }

void PINGER::SetScriptRunner(SCRIPT_RUNNER* runner) { installedRunner = runner; }

void PINGER::Update(char newDx, int newAcp, int newVersion)
{
    packetRecvd = true;
    version = newVersion;
    const double t = newAcp * k + b;
    acp = newAcp;
    temp = t;
    dx = static_cast<unsigned char>(newDx);

    if (status != STATUS_LIVE) {
        // A revived pinger starts a new history and takes its inputs silently.
        updateTimes.clear();
        for (int n = 0; n < PingerParams::kBitCount; ++n)
            bits[static_cast<size_t>(n)].SetValue(((dx >> n) & 1) != 0);
        Alive();
    }

    SetNewTempStatus(t);

    if (timerPeriod != 0 && packetsSinceAlive % timerPeriod == 0)
        RaiseEvent("Timer", true);

    // An empty history means this datagram revived the pinger, which has already
    // taken all eight inputs silently above.
    if (!updateTimes.empty()) {
        for (int n = 0; n < PingerParams::kBitCount; ++n) {
            PINGER_BIT& bit = bits[static_cast<size_t>(n)];
            const bool v = ((dx >> n) & 1) != 0;
            if (bit.GetValue() != v && !bit.GetDisabled()) {
                bit.SetValue(v);
                RaiseEvent("Bit" + std::to_string(bitOrder[n]), false);
            }
        }
    }

    updateTimes.push_front(Now());
    if (updateTimes.size() > kMaxUpdateTimes)
        updateTimes.pop_back();

    // Only the count modulo the timer period matters; fold it before it overflows.
    if (packetsSinceAlive == INT_MAX)
        packetsSinceAlive = timerPeriod > 0 ? packetsSinceAlive % timerPeriod : 0;
    ++packetsSinceAlive;
}

void PINGER::Update()
{
    if (updateTimes.empty())
        return;
    if (SilenceSeconds() > errorTimeout && (status == STATUS_LIVE || status == STATUS_WARNING)) {
        Dead();
        return;
    }
    if (SilenceSeconds() > warningTimeout && status == STATUS_LIVE)
        Warning();
}

PINGER::ARRIVAL_TIME PINGER::Now()
{
    const PINGER_CLOCK* clock = Clock();
    return ARRIVAL_TIME{clock->GetTimeOfDay(), clock->GetMonotonic()};
}

long PINGER::SilenceSeconds() const
{
    // "Now" is the newest arrival's wall-clock time advanced by the monotonic time
    // elapsed since then. Without a step of the wall clock that is the wall-clock time,
    // so the whole-second boundaries fall where they always did; with a step, the
    // silence is still the time that really passed.
    const ARRIVAL_TIME& newest = updateTimes.front();
    const int64_t elapsed = Micros(Clock()->GetMonotonic()) - Micros(newest.monotonic);
    const int64_t now = Micros(newest.wall) + elapsed;
    const int64_t nowSeconds = now / 1000000 - (now % 1000000 < 0 ? 1 : 0);
    return static_cast<long>(nowSeconds - static_cast<int64_t>(newest.wall.tv_sec));
}

void PINGER::SetNewTempStatus(double t)
{
    // NaN fails every comparison: state 3 becomes 0 silently, others stay.
    const char* event = nullptr;
    switch (tempStatus) {
    case TEMP_NOT_EVALUATED:
    case TEMP_OK:
        if (t > maxTemp) {
            tempStatus = TEMP_ABOVE_MAX;
            event = "MaxTempError";
        } else if (t < minTemp) {
            tempStatus = TEMP_BELOW_MIN;
            event = "MinTempError";
        } else {
            tempStatus = TEMP_OK;
        }
        break;
    case TEMP_BELOW_MIN:
        if (t > maxTemp) {
            tempStatus = TEMP_ABOVE_MAX;
            event = "MaxTempError";
        } else if (t >= minTemp + hysteresisTemp) {
            tempStatus = TEMP_OK;
            event = "MinTempOk";
        }
        break;
    case TEMP_ABOVE_MAX:
        if (t < minTemp) {
            tempStatus = TEMP_BELOW_MIN;
            event = "MinTempError";
        } else if (t <= maxTemp - hysteresisTemp) {
            tempStatus = TEMP_OK;
            event = "MaxTempOk";
        }
        break;
    default:
        break;
    }
    if (event != nullptr)
        TemperatureExecuteCommand(event);
}

void PINGER::Alive() const
{
    RaiseEvent("Alive", true);
    status = STATUS_LIVE;
    packetsSinceAlive = 0;
}

void PINGER::Warning() const
{
    RaiseEvent("Warning", true);
    status = STATUS_WARNING;
}

void PINGER::Dead() const
{
    RaiseEvent("Dead", true);
    status = STATUS_DEAD;
}

void PINGER::PrepareScriptParams() const
{
    std::string params = " ";
    params += inet_ntostr(ip);
    params += " " + QuoteScriptArg(address) + " " + QuoteScriptArg(descr) + " ";
    for (int p = 0; p < PingerParams::kBitCount; ++p) {
        const PINGER_BIT& bit = bits[BitIndexAt(p)];
        params += bit.GetState() ? "1" : "0";
        params += " " + QuoteScriptArg(bit.GetStateName()) + " ";
    }
    // strprintf keeps 1023 characters: enough for "%.1f" of any double.
    std::string temperature;
    strprintf(&temperature, "%.1f", temp);
    params += QuoteScriptArg(temperature);
    scriptParams = params;
}

void PINGER::ExecuteCommand(const char* cmd, bool force) const
{
    if (cmd == nullptr)
        return;
    if (!ScriptRuns(force))
        return;
    std::string command = cmd;
    if (quietScripts != 0)
        command += " > /dev/null";
    Runner()->Run(command);
}

void PINGER::TemperatureExecuteCommand(std::string event)
{
    RunScript(event, false);
}

void PINGER::RaiseEvent(const std::string& event, bool force) const
{
    eventName = event;
    RunScript(event, force);
}

void PINGER::RunScript(const std::string& event, bool force) const
{
    // The argument text is built only for a script that runs, from the pinger as it
    // is now. That is what a rebuild before every event showed: Alive and Warning
    // rebuilt it first; a datagram rebuilt it after the revival (so its temperature
    // and Timer scripts see the new temperature and the inputs before this
    // datagram's changes) and again after each input change; and Dead reused the
    // last text, which nothing had changed since.
    if (!ScriptRuns(force))
        return;
    PrepareScriptParams();
    const std::string command = scriptName + event + scriptParams;
    ExecuteCommand(command.c_str(), force);
}

bool PINGER::ScriptRuns(bool force) const { return force || updateTimes.size() > 1; }

size_t PINGER::BitIndexAt(int p) const
{
    if (p < 0 || p >= PingerParams::kBitCount)
        p = 0;
    const auto it = bitOrder.find(p);
    if (it == bitOrder.end() || it->second < 0 || static_cast<size_t>(it->second) >= bits.size())
        return 0;
    return static_cast<size_t>(it->second);
}

uint32_t PINGER::GetIP() const { return ip; }
std::string PINGER::GetAddress() const { return address; }
std::string PINGER::GetName() const { return name; }
std::string PINGER::GetDescr() const { return descr; }
double PINGER::GetTemp() const { return acp * k + b; }
int PINGER::GetTempStatus() const { return tempDisabled ? TEMP_OK : tempStatus; }
bool PINGER::IsTempStatusOk() const { return tempStatus == TEMP_OK; }
bool PINGER::GetTempDisabled() const { return tempDisabled; }
int PINGER::GetACP() const { return acp; }
int PINGER::GetDX() const { return dx; }
const PINGER_BIT& PINGER::GetBit(int n) const { return bits[BitIndexAt(n)]; }

time_t PINGER::GetLastUpdateTime() const
{
    return updateTimes.size() >= 2 ? updateTimes.front().wall.tv_sec : 0;
}

double PINGER::GetAvrgUpdateTime() const
{
    const size_t count = updateTimes.size();
    if (count < 2)
        return 0.0;
    const int64_t micros =
        Micros(updateTimes.front().monotonic) - Micros(updateTimes.back().monotonic);
    return static_cast<double>(micros) / (static_cast<double>(count - 1) * 1000000.0);
}

int PINGER::GetVersion() const { return version; }
int PINGER::GetStatus() const { return status; }

std::string PINGER::GetStatusName() const
{
    switch (status) {
    case STATUS_LIVE:
        return "Live";
    case STATUS_WARNING:
        return "Warning";
    default:
        return "Dead";
    }
}

bool PINGER::IsPacketRecvd() const { return packetRecvd; }
bool PINGER::operator<(const PINGER& other) const { return ip < other.ip; }
bool PINGER::operator==(const PINGER& other) const { return ip == other.ip; }
