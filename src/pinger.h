// The state of one pinger: identity and texts from the configuration, temperature
// calibration and limits, the values of the last datagram, the derived status and
// temperature state, its eight inputs and the arrival times of its last datagrams.
//
// Locking: PINGER has no lock of its own. Every call on a pinger of the daemon's
// pinger list is made with pingersMutex held; the static settings (script name,
// timeouts, clock, script runner) are set before any other thread starts.
// Events run the alarm script synchronously, inside the calls that raise them.
#ifndef KORVELIN_PINGER_H
#define KORVELIN_PINGER_H

#include <sys/time.h>

#include <cstdint>
#include <ctime>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "pinger_bit.h"
#include "pinger_params.h"

class PINGER_CLOCK;
class SCRIPT_RUNNER;

class PINGER {
public:
    // Status codes.
    enum { STATUS_LIVE = 0, STATUS_WARNING = 1, STATUS_DEAD = 2 };
    // Temperature state codes.
    enum { TEMP_OK = 0, TEMP_BELOW_MIN = 1, TEMP_ABOVE_MAX = 2, TEMP_NOT_EVALUATED = 3 };
    // Arrival times kept.
    static constexpr size_t kMaxUpdateTimes = 11;

    // Builds the pinger from `params` (status Dead, temperature state 3, reading 170,
    // inputs 0, one arrival time: now). `quiet` non-zero discards the scripts' standard
    // output. Resets the static timeouts to 30 and 60 seconds.
    PINGER(const PingerParams& params, int quiet);
    ~PINGER();
    PINGER(const PINGER&) = default;
    PINGER& operator=(const PINGER&) = default;

    void SetIP(unsigned int newIp);
    void SetAddress(const std::string& text);
    void SetDescr(const std::string& text);
    void SetMaxTemp(double t);
    void SetMinTemp(double t);
    void SetKB(double newK, double newB);

    // The script command used for every event: `name` followed by one blank. `name`
    // is used as configured (a path, possibly with options).
    static void SetScriptName(const std::string& name);
    // Silence (seconds) after which a Live pinger becomes Warning, and a Live or
    // Warning pinger Dead.
    static void SetTimeouts(long warning, long error);
    static long GetWarningTimeout() { return warningTimeout; }
    // Seams. nullptr installs the real ones (SYSTEM_CLOCK, SHELL_SCRIPT_RUNNER), which
    // are also the defaults. The objects are not owned and must outlive their use.
    static void SetClock(const PINGER_CLOCK* clock);
    static void SetScriptRunner(SCRIPT_RUNNER* runner);

    // Applies one datagram: inputs byte, raw sensor reading, format number (1 or 2).
    void Update(char newDx, int newAcp, int newVersion);
    // Timeout check: raises Warning or Dead after silence.
    void Update();
    // Temperature state machine for temperature `t`.
    void SetNewTempStatus(double t);
    // Status events: run the script (forced), then change the status.
    void Alive() const;
    void Warning() const;
    void Dead() const;

    // Rebuilds the script argument text from the current state. Every script run
    // calls it first; a datagram that runs no script builds no text.
    void PrepareScriptParams() const;
    // Runs `cmd`; unless `force`, only while more than one arrival time is stored.
    // Appends " > /dev/null" when quiet.
    void ExecuteCommand(const char* cmd, bool force) const;
    // Runs the script for a temperature event (not forced); the event name is kept.
    void TemperatureExecuteCommand(std::string event);

    // Const accessors (for the page writer and the SNMP table).
    uint32_t GetIP() const;              // network byte order
    std::string GetAddress() const;
    std::string GetName() const;
    std::string GetDescr() const;
    double GetTemp() const;              // GetACP() * k + b
    int GetTempStatus() const;           // 0 when temperature is disabled
    bool IsTempStatusOk() const;         // temperature state is 0 (disabled flag ignored)
    bool GetTempDisabled() const;
    int GetACP() const;
    int GetDX() const;                   // 0..255
    // The input at display position n (0..7; anything else is taken as 0). The
    // reference stays valid as long as the pinger.
    const PINGER_BIT& GetBit(int n) const;
    // Wall-clock seconds of the newest arrival time when at least two are stored,
    // else 0.
    time_t GetLastUpdateTime() const;
    // Mean interval between the stored arrival times in seconds, measured on the
    // monotonic clock; 0.0 below two.
    double GetAvrgUpdateTime() const;
    int GetVersion() const;
    int GetStatus() const;
    std::string GetStatusName() const;   // "Live", "Warning", "Dead"
    bool IsPacketRecvd() const;
    bool operator<(const PINGER& other) const;   // by address
    bool operator==(const PINGER& other) const;  // addresses equal

private:
    // One arrival: the wall-clock time, shown as a date, and the monotonic time, from
    // which intervals and ages are measured so that a step of the wall clock (NTP,
    // date, a resumed VM) neither raises nor hides a timeout.
    struct ARRIVAL_TIME {
        timeval wall;
        timeval monotonic;
    };

    // Both clocks read now.
    static ARRIVAL_TIME Now();
    // Whole seconds of silence since the newest arrival; `updateTimes` is not empty.
    long SilenceSeconds() const;
    // Index into `bits` of the input at display position p (0..7).
    size_t BitIndexAt(int p) const;
    // Status, Timer and input events: keeps `event` as eventName, then RunScript.
    void RaiseEvent(const std::string& event, bool force) const;
    // Rebuilds scriptParams and runs scriptName + event + scriptParams through
    // ExecuteCommand, when the script runs at all (ScriptRuns).
    void RunScript(const std::string& event, bool force) const;
    // Whether ExecuteCommand runs a script: always when forced, otherwise only while
    // more than one arrival time is stored.
    bool ScriptRuns(bool force) const;

    static std::string scriptName;
    static long warningTimeout;
    static long errorTimeout;

    uint32_t ip;
    std::string address;
    std::string name;
    std::string descr;
    double k;
    double b;
    double maxTemp;
    double minTemp;
    double hysteresisTemp;
    bool tempDisabled;
    int tempStatus = TEMP_NOT_EVALUATED;
    double temp = 0.0;
    int acp = 170;
    int timerPeriod;
    int dx = 0;
    bool packetRecvd = false;
    int quietScripts;
    std::vector<PINGER_BIT> bits;
    std::map<int, int> bitOrder;
    std::list<ARRIVAL_TIME> updateTimes;
    mutable int status = STATUS_DEAD;
    int version = 0;
    mutable std::string scriptParams;  // the text of the last script run
    mutable std::string eventName;
    mutable int packetsSinceAlive = 0;
};

#endif  // KORVELIN_PINGER_H
