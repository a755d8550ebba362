/*
 * Fills SETTINGS from a configuration document. ReadSettings walks the top-level nodes and stores
 * four text options and three integer options through member-pointer tables. It hands each Pinger
 * node to ReadPingerSection, which parses the IP and then the children through ParsePingerParams,
 * ParsePingerTemperature and ParseBitParams. Keys are compared lowercased, so any case in the file
 * is accepted. bitsSeen and bitOrders are shared by ReadPingerSection and ParsePingerParams and
 * are reset for each section. The first error puts its message into strError and returns -1 up the
 * chain.
 */
#include "settings.h"

#include <arpa/inet.h>
#include <malloc.h>
#include <netinet/in.h>

#include <algorithm>
#include <iostream>
#include <iterator>
#include <memory>

#include "confdoc.h"

namespace {

// Lowers only the ASCII letters A to Z, independent of the locale, so other bytes pass unchanged.
// A null name gives an empty key, which matches none of the keys compared below.
std::string AsciiLower(const char* text)
{
    std::string out(text ? text : "");
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// The first value of a node, or null when it has none; further values are
// ignored everywhere in this file.
const char* FirstValue(const ConfDocumentNode* node)
{
    return node->getValue(0);
}

// "'<key>' parameter value missed"
std::string ValueMissed(const char* key)
{
    return std::string("'") + key + "' parameter value missed";
}

// "Parameter '<key>' has incorrect value"
std::string IncorrectValue(const char* key)
{
    return std::string("Parameter '") + key + "' has incorrect value";
}

// The options every file must hold. The list ends with nullptr and is handed to the document
// before it reads the file, so the checks run during setContent include them.
const char* const kRequiredNames[] = {
    "Script_name",
    "Tpl_file_name",
    "Output_file_name",
    "Ping_warning_timeout",
    "Ping_timeout",
    "Update_web_page_period",
    "Html_encoding",
    nullptr,
};

} // namespace

SETTINGS::SETTINGS(const std::string& configFileName)
    : configFileName(configFileName)
{
}

SETTINGS::~SETTINGS() = default;

int SETTINGS::ReadSettings()
{
    auto doc = std::make_unique<ConfDocument>(ConfDocument::CASE_INSENSITIVE);
    doc->setRequiredOptionNames(kRequiredNames);
    // A result of 1 means the file ended inside a continued line: none of the
    // document's checks (required options among them) ran, so the settings
    // would be unchecked. Refuse it like an unreadable file.
    if (doc->setContent(configFileName.c_str()) != 0) {
        strError = "Cannot read file '" + configFileName + "'";
        return -1;
    }

    // Each entry ties a lowercase key to the name quoted in messages and to the member that
    // receives the value. A repeated option overwrites: with Script_name given twice, the second
    // value is kept.
    static const struct {
        const char* key;
        const char* display;
        std::string SETTINGS::*field;
    } texts[] = {
        {"script_name", "Script_name", &SETTINGS::scriptName},
        {"tpl_file_name", "Tpl_file_name", &SETTINGS::tplFileName},
        {"output_file_name", "Output_file_name", &SETTINGS::outputFileName},
        {"html_encoding", "Html_encoding", &SETTINGS::htmlEncoding},
    };
    static const struct {
        const char* key;
        const char* display;
        int SETTINGS::*field;
    } numbers[] = {
        {"ping_warning_timeout", "Ping_warning_timeout", &SETTINGS::pingWarningTimeout},
        {"ping_timeout", "Ping_timeout", &SETTINGS::pingTimeout},
        {"update_web_page_period", "Update_web_page_period", &SETTINGS::updateWebPagePeriod},
    };

    // Nodes are read in document order, and the first error returns -1 at once. Options and pinger
    // sections read before it stay in the object.
    for (const ConfDocumentNode* node = doc->getFirstNode(); node;
         node = node->getNextNode()) {
        const std::string key = AsciiLower(node->getName());
        const char* value = FirstValue(node);

        if (key == "pinger") {
            if (ReadPingerSection(node) < 0)
                return -1;
            continue;
        }
        const auto text = std::find_if(std::begin(texts), std::end(texts),
                                       [&](const auto& t) { return key == t.key; });
        if (text != std::end(texts)) {
            if (!value) {
                strError = ValueMissed(text->display);
                return -1;
            }
            this->*text->field = value;
            continue;
        }
        const auto number = std::find_if(std::begin(numbers), std::end(numbers),
                                         [&](const auto& n) { return key == n.key; });
        if (number != std::end(numbers)) {
            if (!value) {
                strError = ValueMissed(number->display);
                return -1;
            }
            int parsed = 0;
            // The bounds are 1 and 10000. The message quotes the text as written, e.g.
            // Ping_timeout 0 gives Incorrect Ping_timeout value: '0'.
            if (ParseIntInRange(value, 1, 10000, &parsed) < 0) {
                strError = std::string("Incorrect ") + number->display + " value: '" +
                           value + "'";
                return -1;
            }
            this->*number->field = parsed;
            continue;
        }
        strError = std::string("Unknown parameter'") + node->getName() + "'";
        return -1;
    }
    // The document's tree is many times the size of the settings read from it
    // (some 9 kB per pinger section). Freed, it would stay with the allocator for
    // the life of the process; give its pages back to the system.
    doc.reset();
    malloc_trim(0);
    return 0;
}

// Parses one section into a fresh PingerParams with default texts and eight default bits. It then
// checks that all eight bits are described with a full set of orders.
int SETTINGS::ReadPingerSection(const ConfDocumentNode* node)
{
    PingerParams params;
    const char* value = FirstValue(node);
    if (!value) {
        strError = "Missed IP for pinger";
        return -1;
    }
    const std::string ip = value;
    params.ip = inet_addr(value);
    if (params.ip == INADDR_NONE) {
        strError = "Incorrect IP address";
        return -1;
    }

    // bitOrders and bitsSeen are members and would carry over from the previous section. bitOrders
    // is cleared here; bitsSeen is cleared at the start of ParsePingerParams.
    bitOrders.clear();
    int bitsCount = 0;
    if (ParsePingerParams(node->getChildNode(), &params, &bitsCount, ip) < 0)
        return -1;

    pingerParams.push_back(params);

    // bitsCount counts Bit nodes while bitsSeen records which numbers appeared, so both repeats
    // and gaps are caught. Bit0 to Bit6 with Bit6 twice gives 8 nodes but mask 0x7F. Bit0 to Bit7
    // plus a second Bit7 gives mask 0xFF but 9 nodes.
    if (bitsCount != 8 || bitsSeen != 0xFFu) {
        strError = "Description of all bits must be present. Pinger IP: " + ip;
        return -1;
    }
    // The collected orders must number eight, with the smallest 0 and the largest 7, so the bits
    // take the display positions 0 to 7.
    if (bitOrders.size() != 8 || *bitOrders.begin() != 0 ||
        *bitOrders.rbegin() != 7) {
        strError = "Incorrect order for pinger with IP '" + ip +
                   "'. Order should be from 0 to 7. Same oredr should not be used twice";
        return -1;
    }
    return 0;
}

// ip serves only the message suffix, e.g. Parameter 'n' has incorrect value. Pinger IP: 10.0.0.1.
int SETTINGS::ParsePingerParams(const ConfDocumentNode* node,
                                PingerParams* params, int* bitsCount,
                                std::string ip)
{
    const std::string suffix = ". Pinger IP: " + ip;
    *bitsCount = 0;
    bitsSeen = 0;

    for (; node; node = node->getNextNode()) {
        const std::string key = AsciiLower(node->getName());
        const char* value = FirstValue(node);

        if (key == "name") {
            // Name, Address and Description without a value leave the field as it was (empty by
            // default) instead of failing.
            if (value)
                params->name = value;
        } else if (key == "address") {
            if (value)
                params->address = value;
        } else if (key == "description") {
            if (value)
                params->description = value;
        } else if (key == "temperature") {
            if (ParsePingerTemperature(node->getChildNode(),
                                       &params->temperature) < 0) {
                strError += suffix;
                return -1;
            }
        } else if (key == "n") {
            int period = 0;
            // n accepts 0 to 2000000000, where 0 means no Timer event. A missing value gets the
            // same message as a bad one.
            if (!value || ParseIntInRange(value, 0, 2000000000, &period) < 0) {
                strError = "Parameter 'n' has incorrect value" + suffix;
                return -1;
            }
            params->timerPeriod = period;
        } else if (key.size() == 4 && key.compare(0, 3, "bit") == 0 &&
                   key[3] >= '0' && key[3] <= '7') {
            const int n = key[3] - '0';
            ++*bitsCount;
            bitsSeen |= 1u << n;
            BitParam& bit = params->bits[n];
            if (value)
                bit.name = value;
            if (ParseBitParams(node->getChildNode(), &bit) < 0) {
                // Appended to the callee's message, e.g. 'Order' parameter missed. Pinger IP:
                // 10.0.0.1. Bit3.
                strError += suffix + ". Bit" + std::to_string(n);
                return -1;
            }
            // Reached only after ParseBitParams succeeded. That requires an Order, so each
            // inserted order lies in 0 to 7.
            bitOrders.insert(bit.order);
        } else {
            strError = std::string("Unknown parameter'") + node->getName() +
                       "'" + suffix;
            return -1;
        }
    }
    return 0;
}

// Reads the children of a Temperature node: Disabled as a yes/no flag and five numbers, each
// checked against its own range from the table. Messages carry no pinger suffix; the caller
// appends it.
int SETTINGS::ParsePingerTemperature(const ConfDocumentNode* node,
                                     PingerTemp* temp)
{
    // The limits and the hysteresis allow -273 to 1000, k allows 0 to 100000, and b allows -100000
    // to 100000, so a negative scale is refused.
    static const struct {
        const char* key;
        const char* display;
        double min;
        double max;
        double PingerTemp::*field;
    } numbers[] = {
        {"maxtemp", "MaxTemp", -273, 1000, &PingerTemp::maxTemp},
        {"mintemp", "MinTemp", -273, 1000, &PingerTemp::minTemp},
        {"hysteresistemp", "HysteresisTemp", -273, 1000,
         &PingerTemp::hysteresisTemp},
        {"k", "k", 0, 100000, &PingerTemp::k},
        {"b", "b", -100000, 100000, &PingerTemp::b},
    };

    for (; node; node = node->getNextNode()) {
        const std::string key = AsciiLower(node->getName());
        const char* value = FirstValue(node);

        if (key == "disabled") {
            if (ParseFlag("Disabled", value, &temp->disabled) < 0)
                return -1;
            continue;
        }

        bool known = false;
        for (const auto& n : numbers) {
            if (key != n.key)
                continue;
            known = true;
            if (!value) {
                // HysteresisTemp reports a missing value like a bad one.
                strError = key == "hysteresistemp" ? IncorrectValue(n.display)
                                                   : ValueMissed(n.display);
                return -1;
            }
            double parsed = 0;
            if (ParseDoubleInRange(value, n.min, n.max, &parsed) < 0) {
                strError = IncorrectValue(n.display);
                return -1;
            }
            temp->*n.field = parsed;
        }
        if (!known) {
            strError = std::string("Unknown parameter'") + node->getName() + "'";
            return -1;
        }
    }
    return 0;
}

int SETTINGS::ParseBitParams(const ConfDocumentNode* node, BitParam* param)
{
    bool orderSeen = false;

    for (; node; node = node->getNextNode()) {
        const std::string key = AsciiLower(node->getName());
        const char* value = FirstValue(node);

        if (key == "normal_value" || key == "order") {
            const bool isOrder = key == "order";
            const char* display = isOrder ? "Order" : "Normal_value";
            if (!value) {
                strError = ValueMissed(display);
                return -1;
            }
            int parsed = 0;
            if (ParseIntInRange(value, 0, isOrder ? 7 : 1, &parsed) < 0) {
                strError = IncorrectValue(display);
                return -1;
            }
            if (isOrder) {
                param->order = parsed;
                orderSeen = true;
            } else {
                param->normalValue = parsed;
            }
        } else if (key == "disabled") {
            if (ParseFlag("Disabled", value, &param->disabled) < 0)
                return -1;
        } else if (key == "name_bad" || key == "name_norm") {
            if (!value) {
                strError = ValueMissed(key.c_str());
                return -1;
            }
            (key == "name_bad" ? param->name_0 : param->name_1) = value;
        } else {
            strError = std::string("Unknown parameter'") + node->getName() + "'";
            return -1;
        }
    }
    if (!orderSeen) {
        strError = "'Order' parameter missed";
        return -1;
    }
    return 0;
}

// Shared by both Disabled flags. A missing value and a value ParseYesNo refuses get different
// messages, both naming display.
int SETTINGS::ParseFlag(const char* display, const char* value, bool* flag)
{
    if (!value) {
        strError = ValueMissed(display);
        return -1;
    }
    if (ParseYesNo(value, flag) < 0) {
        strError = IncorrectValue(display);
        return -1;
    }
    return 0;
}

int SETTINGS::GetPingerParams(int i, PingerParams* out) const
{
    if (i < 0 || i >= GetPingerCount()) {
        // A const query that still records why it failed; strError is
        // inherited and not mutable, and no SETTINGS object is ever const.
        const_cast<SETTINGS*>(this)->strError = "Requested incorrect pinger";
        return -1;
    }
    *out = pingerParams[static_cast<size_t>(i)];
    return 0;
}

void SETTINGS::Print() const
{
    const std::string rule(34, '-');
    std::cout << "configFileName = " << configFileName << "\n"
              << "scriptName = " << scriptName << "\n"
              << "pingWarningTimeout = " << pingWarningTimeout << "\n"
              << "pingTimeout = " << pingTimeout << "\n"
              << "updateWebPagePeriod = " << updateWebPagePeriod << "\n"
              << "pingerParams.size() = " << pingerParams.size() << "\n";
    for (const PingerParams& p : pingerParams) {
        std::cout << rule << "\n"
                  << "ip = " << static_cast<unsigned>(p.ip) << "\n"
                  << "name = " << p.name << "\n"
                  << "address = " << p.address << "\n"
                  << "k = " << p.temperature.k << "\n"
                  << "b = " << p.temperature.b << "\n"
                  << "minTemp = " << p.temperature.minTemp << "\n"
                  << "maxTemp = " << p.temperature.maxTemp << "\n"
                  << "Disabled = " << (p.temperature.disabled ? 1 : 0) << "\n";
        for (size_t n = 0; n < p.bits.size(); ++n) {
            const BitParam& bit = p.bits[n];
            std::cout << "Bit" << n << "\n"
                      << "Order = " << bit.order << "\n"
                      << "Normal_value = " << bit.normalValue << "\n"
                      << "name = " << bit.name << "\n"
                      << "name_0 = " << bit.name_0 << "\n"
                      << "name_1 = " << bit.name_1 << "\n";
        }
    }
    std::cout << rule << "\n";
}
