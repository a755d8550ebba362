#ifndef KORVELIN_SETTINGS_H
#define KORVELIN_SETTINGS_H

#include <set>
#include <string>
#include <vector>

#include "common_settings.h"
#include "pinger_params.h"

class ConfDocumentNode;

// The daemon's configuration file, read once at start-up.
//
// ReadSettings() loads the file through a case-insensitive ConfDocument,
// stores the seven top-level settings and one PingerParams per <Pinger>
// section, and destroys the document before it returns: nothing of the
// document survives the call. On failure it returns -1 and GetStrError()
// holds exactly one reason; it prints nothing itself (the document writes
// its own diagnostics, prefixed "CONFDOC: ", to standard error).
//
// Not thread-safe; main reads it before any other thread exists.
class SETTINGS : public COMMON_SETTINGS {
public:
    // Stores the path as given; reads nothing.
    explicit SETTINGS(const std::string& configFileName);
    virtual ~SETTINGS();

    // 0 on success, -1 with the reason in strError. Meant to run once: it
    // appends the records it reads without clearing earlier ones.
    virtual int ReadSettings();

    const std::string& GetScriptName() const { return scriptName; }
    // Always empty: Log_name is not an accepted key.
    const std::string& GetLogName() const { return logName; }
    const std::string& GetHTMLEncoding() const { return htmlEncoding; }
    const std::string& GetTplFileName() const { return tplFileName; }
    const std::string& GetOutputFileName() const { return outputFileName; }
    int GetPingWarningTimeout() const { return pingWarningTimeout; }
    int GetPingTimeout() const { return pingTimeout; }
    int GetUpdateWebPagePeriod() const { return updateWebPagePeriod; }
    int GetPingerCount() const { return static_cast<int>(pingerParams.size()); }

    // Copies record i (file order, from 0) into *out and returns 0. For an
    // index outside the records sets strError to "Requested incorrect
    // pinger", leaves *out untouched and returns -1.
    int GetPingerParams(int i, PingerParams* out) const;

    // Writes the settings to standard output (a debugging aid).
    void Print() const;

private:
    // Readers of a <Pinger> section and its subsections. Each takes the
    // first child of its section (null when there is none) and walks the
    // siblings; 0 on success, -1 with the reason in strError.
    int ParsePingerParams(const ConfDocumentNode* node, PingerParams* params,
                          int* bitsCount, std::string ip);
    int ParsePingerTemperature(const ConfDocumentNode* node, PingerTemp* temp);
    int ParseBitParams(const ConfDocumentNode* node, BitParam* param);
    // A yes/no key named `display` in messages: 0 with *flag set, or -1 with
    // "'<display>' parameter value missed" (no value) or "Parameter
    // '<display>' has incorrect value" in strError.
    int ParseFlag(const char* display, const char* value, bool* flag);

    int ReadPingerSection(const ConfDocumentNode* node);

    std::string configFileName;
    std::string scriptName;
    std::string logName;
    std::string htmlEncoding;
    std::string tplFileName;
    std::string outputFileName;
    int pingWarningTimeout = 0;
    int pingTimeout = 0;
    int updateWebPagePeriod = 0;
    std::vector<PingerParams> pingerParams;
    // Order values of the bit sections of the <Pinger> section being read.
    std::set<int> bitOrders;
    // Inputs described by the bit sections of the <Pinger> section being
    // read (bit N set for a BitN section).
    unsigned bitsSeen = 0;
};

#endif
