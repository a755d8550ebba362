/*
 * Tests SETTINGS, the configuration-file reader, by writing small configuration texts into a
 * temporary folder, building SETTINGS on that path and calling ReadSettings. The checks then go
 * through GetStrError, the getters, GetPingerParams or Print. Top, Bits, Pinger, PingerWith,
 * PingerBit3 and Temperature build those texts from string pieces, so each case changes one thing
 * in an otherwise valid file. The refused-snippet table pairs each text with its exact error, and
 * ReadSettings must return -1 for every entry. Successful reads are checked value by value,
 * including the defaults for keys that were never written.
 */
#include "settings.h"

#include <arpa/inet.h>

#include <string>

#include <gtest/gtest.h>

#include "e2e/temp_dir.h"

namespace {

// Configuration files go to a private temporary folder, removed afterwards.
using TempConfig = e2e::TempDir;

// The seven required keys, each overridable by putting a line of the same
// key after them (the last occurrence wins) or left out by name.
std::string Top(const std::string& without = "")
{
    // Each row holds a key name, matched against `without`, and the full line written for it.
    static const char* const lines[][2] = {
        {"Script_name", "Script_name /usr/local/bin/alarm.sh"},
        {"Tpl_file_name", "Tpl_file_name status.tpl"},
        {"Output_file_name", "Output_file_name status.html"},
        {"Ping_warning_timeout", "Ping_warning_timeout 30"},
        {"Ping_timeout", "Ping_timeout 60"},
        {"Update_web_page_period", "Update_web_page_period 5"},
        {"Html_encoding", "Html_encoding utf-8"},
    };
    std::string text;
    for (const auto& l : lines) {
        // The default `without` equals none of the seven names, so all seven lines are written;
        // Top("Html_encoding") writes the other six.
        if (without != l[0])
            text += std::string(l[1]) + "\n";
    }
    return text;
}

// Bit sections for the inputs in `inputs` (digits), with orders equal to the
// input numbers unless `orders` gives them (same length).
std::string Bits(const std::string& inputs = "01234567", const std::string& orders = "")
{
    std::string text;
    for (size_t i = 0; i < inputs.size(); ++i) {
        // With no `orders`, a bit's order is its own input digit. Bits("00123456", "70123456")
        // writes Bit0 with order 7, then Bit0 again with order 0, and no Bit7. `orders` is read
        // with the same index as `inputs`, so it must be at least as long.
        const char order = orders.empty() ? inputs[i] : orders[i];
        // The section value "inputN" becomes the bit's name, which later tests read back as
        // p.bits[7].name == "input7".
        text += std::string("  <Bit") + inputs[i] + " input" + inputs[i] + ">\n" +
                "    Order " + order + "\n" + "  </Bit" + inputs[i] + ">\n";
    }
    return text;
}

std::string Pinger(const std::string& ip, const std::string& body)
{
    // The address goes in the opening tag as the section value, and `body` is inserted unchanged.
    return "<Pinger " + ip + ">\n" + body + "</Pinger>\n";
}

// A pinger whose only extra is `extra` (before its eight bit sections).
std::string PingerWith(const std::string& extra)
{
    // `extra` comes before the bit sections, so an error it causes is reported while the pinger
    // section is open and carries the kSuffix text.
    return Pinger("10.0.0.5", extra + Bits());
}

// A pinger whose bit 3 section holds `body` instead of its Order line.
std::string PingerBit3(const std::string& body)
{
    // Digit 3 is left out of Bits and a "<Bit3 door>" section holding `body` is added, so
    // bit-level errors end in ". Bit3".
    return Pinger("10.0.0.5", Bits("0124567") + "  <Bit3 door>\n" + body + "  </Bit3>\n");
}

std::string Temperature(const std::string& body)
{
    return "  <Temperature>\n" + body + "  </Temperature>\n";
}

// Text ReadSettings appends to errors raised inside the pinger section at 10.0.0.5.
const std::string kSuffix = ". Pinger IP: 10.0.0.5";

// `label` identifies the case in failure output, `config` is the whole file text and `error` the
// expected GetStrError text.
struct FailureCase {
    const char* label;
    std::string config;
    std::string error;
};

// Every configuration snippet that ReadSettings refuses, with the exact text
// it gives. "@" in the error stands for the configuration file's path.
const FailureCase kFailures[] = {
    // Reading the file.
    {"missing Html_encoding", Top("Html_encoding"), "Cannot read file '@'"},
    {"missing Script_name", Top("Script_name"), "Cannot read file '@'"},
    {"unclosed section", Top() + "<Pinger 10.0.0.5>\n", "Cannot read file '@'"},
    {"ends inside a continued line", Top() + "Ping_timeout 60 \\\n",
     "Cannot read file '@'"},
    // Top-level keys.
    {"unknown key", Top() + "Foo 1\n", "Unknown parameter'Foo'"},
    {"Log_name is not accepted", Top() + "Log_name /var/log/k.log\n",
     "Unknown parameter'Log_name'"},
    {"IncludeFile is not accepted", Top() + "IncludeFile @inc\n",
     "Unknown parameter'IncludeFile'"},
    {"Script_name without value", Top() + "Script_name\n",
     "'Script_name' parameter value missed"},
    {"Tpl_file_name without value", Top() + "Tpl_file_name\n",
     "'Tpl_file_name' parameter value missed"},
    {"Output_file_name without value", Top() + "Output_file_name\n",
     "'Output_file_name' parameter value missed"},
    {"Html_encoding without value", Top() + "Html_encoding\n",
     "'Html_encoding' parameter value missed"},
    {"Ping_warning_timeout without value", Top() + "Ping_warning_timeout\n",
     "'Ping_warning_timeout' parameter value missed"},
    {"Ping_timeout without value", Top() + "Ping_timeout\n",
     "'Ping_timeout' parameter value missed"},
    {"Update_web_page_period without value", Top() + "Update_web_page_period\n",
     "'Update_web_page_period' parameter value missed"},
    {"Ping_timeout 0", Top() + "Ping_timeout 0\n", "Incorrect Ping_timeout value: '0'"},
    {"Ping_timeout 10001", Top() + "Ping_timeout 10001\n",
     "Incorrect Ping_timeout value: '10001'"},
    {"Ping_timeout with unit", Top() + "Ping_timeout 60s\n",
     "Incorrect Ping_timeout value: '60s'"},
    {"Ping_warning_timeout 1e3", Top() + "Ping_warning_timeout 1e3\n",
     "Incorrect Ping_warning_timeout value: '1e3'"},
    {"Update_web_page_period -1", Top() + "Update_web_page_period -1\n",
     "Incorrect Update_web_page_period value: '-1'"},
    // The Pinger section itself.
    {"Pinger without address", Top() + "<Pinger>\n" + Bits() + "</Pinger>\n",
     "Missed IP for pinger"},
    {"Pinger 10.0.0.256", Top() + Pinger("10.0.0.256", Bits()), "Incorrect IP address"},
    {"Pinger 255.255.255.255", Top() + Pinger("255.255.255.255", Bits()),
     "Incorrect IP address"},
    {"Pinger as an option", Top() + "Pinger 10.0.0.5\n",
     "Description of all bits must be present. Pinger IP: 10.0.0.5"},
    {"bits 0 to 6 only", Top() + Pinger("10.0.0.5", Bits("0123456")),
     "Description of all bits must be present. Pinger IP: 10.0.0.5"},
    {"Bit0 twice, no Bit7", Top() + Pinger("10.0.0.5", Bits("00123456", "70123456")),
     "Description of all bits must be present. Pinger IP: 10.0.0.5"},
    {"address as written in the message", Top() + Pinger("010.0.0.5", Bits("0123456")),
     "Description of all bits must be present. Pinger IP: 010.0.0.5"},
    {"order 6 twice", Top() + Pinger("10.0.0.5", Bits("01234567", "01234566")),
     "Incorrect order for pinger with IP '10.0.0.5'. Order should be from 0 to 7. "
     "Same oredr should not be used twice"},
    {"unknown key in Pinger", Top() + PingerWith("  Foo 1\n"),
     "Unknown parameter'Foo'" + kSuffix},
    {"no input 8", Top() + PingerWith("  <Bit8 spare>\n    Order 0\n  </Bit8>\n"),
     "Unknown parameter'Bit8'" + kSuffix},
    {"n -1", Top() + PingerWith("  n -1\n"), "Parameter 'n' has incorrect value" + kSuffix},
    {"n 2000000001", Top() + PingerWith("  n 2000000001\n"),
     "Parameter 'n' has incorrect value" + kSuffix},
    {"n without value", Top() + PingerWith("  n\n"),
     "Parameter 'n' has incorrect value" + kSuffix},
    // Temperature subsection.
    {"unknown key in Temperature", Top() + PingerWith(Temperature("    Foo 1\n")),
     "Unknown parameter'Foo'" + kSuffix},
    {"MaxTemp 1000.5", Top() + PingerWith(Temperature("    MaxTemp 1000.5\n")),
     "Parameter 'MaxTemp' has incorrect value" + kSuffix},
    {"MaxTemp without value", Top() + PingerWith(Temperature("    MaxTemp\n")),
     "'MaxTemp' parameter value missed" + kSuffix},
    {"MinTemp -273.5", Top() + PingerWith(Temperature("    MinTemp -273.5\n")),
     "Parameter 'MinTemp' has incorrect value" + kSuffix},
    {"MinTemp without value", Top() + PingerWith(Temperature("    MinTemp\n")),
     "'MinTemp' parameter value missed" + kSuffix},
    {"HysteresisTemp without value", Top() + PingerWith(Temperature("    HysteresisTemp\n")),
     "Parameter 'HysteresisTemp' has incorrect value" + kSuffix},
    {"HysteresisTemp 1001", Top() + PingerWith(Temperature("    HysteresisTemp 1001\n")),
     "Parameter 'HysteresisTemp' has incorrect value" + kSuffix},
    {"k -0.1", Top() + PingerWith(Temperature("    k -0.1\n")),
     "Parameter 'k' has incorrect value" + kSuffix},
    {"k without value", Top() + PingerWith(Temperature("    k\n")),
     "'k' parameter value missed" + kSuffix},
    {"b 100000.1", Top() + PingerWith(Temperature("    b 100000.1\n")),
     "Parameter 'b' has incorrect value" + kSuffix},
    {"b without value", Top() + PingerWith(Temperature("    b\n")),
     "'b' parameter value missed" + kSuffix},
    {"temperature Disabled 1", Top() + PingerWith(Temperature("    Disabled 1\n")),
     "Parameter 'Disabled' has incorrect value" + kSuffix},
    {"temperature Disabled without value", Top() + PingerWith(Temperature("    Disabled\n")),
     "'Disabled' parameter value missed" + kSuffix},
    // Bit subsections.
    {"bit without Order", Top() + PingerBit3("    Normal_value 1\n"),
     "'Order' parameter missed" + kSuffix + ". Bit3"},
    {"bit as an option", Top() + Pinger("10.0.0.5", Bits("0124567") + "  Bit3 door\n"),
     "'Order' parameter missed" + kSuffix + ". Bit3"},
    {"lower-case bit section named with capital B", Top() +
         Pinger("10.0.0.5", Bits("0124567") + "  <bit3>\n  </bit3>\n"),
     "'Order' parameter missed" + kSuffix + ". Bit3"},
    {"Order 8", Top() + PingerBit3("    Order 8\n"),
     "Parameter 'Order' has incorrect value" + kSuffix + ". Bit3"},
    {"Order without value", Top() + PingerBit3("    Order\n"),
     "'Order' parameter value missed" + kSuffix + ". Bit3"},
    {"Normal_value 2", Top() + PingerBit3("    Order 3\n    Normal_value 2\n"),
     "Parameter 'Normal_value' has incorrect value" + kSuffix + ". Bit3"},
    {"Normal_value without value", Top() + PingerBit3("    Order 3\n    Normal_value\n"),
     "'Normal_value' parameter value missed" + kSuffix + ". Bit3"},
    {"bit Disabled 1", Top() + PingerBit3("    Order 3\n    Disabled 1\n"),
     "Parameter 'Disabled' has incorrect value" + kSuffix + ". Bit3"},
    {"bit Disabled without value", Top() + PingerBit3("    Order 3\n    Disabled\n"),
     "'Disabled' parameter value missed" + kSuffix + ". Bit3"},
    {"name_bad without value", Top() + PingerBit3("    Order 3\n    name_bad\n"),
     "'name_bad' parameter value missed" + kSuffix + ". Bit3"},
    {"name_norm without value", Top() + PingerBit3("    Order 3\n    name_norm\n"),
     "'name_norm' parameter value missed" + kSuffix + ". Bit3"},
    {"unknown key in a bit", Top() + PingerBit3("    Order 3\n    Colour red\n"),
     "Unknown parameter'Colour'" + kSuffix + ". Bit3"},
};

// The search resumes after the inserted text, so a `to` that contains `from` is not rescanned.
// Replacing "@" with "/tmp/x/" continues seven characters past the insertion point.
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Each case gets a fresh folder and SETTINGS object, so no state carries over between snippets;
// the stderr captured during the read is dropped.
TEST(SettingsTest, RefusedConfigurationsGiveTheirExactText)
{
    for (const FailureCase& c : kFailures) {
        TempConfig tmp;
        // "inc" exists and holds a valid top section, so the IncludeFile case is refused because
        // of the key itself, not a missing file.
        tmp.Write("inc", Top());
        const std::string path =
            tmp.Write("korvelin.conf", ReplaceAll(c.config, "@", tmp.path() + "/"));
        SETTINGS settings(path);
        testing::internal::CaptureStderr();
        const int result = settings.ReadSettings();
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(result, -1) << c.label << "\n" << c.config;
        // In the expected error, "@" becomes the whole configuration path, as in "Cannot read file
        // '<folder>/korvelin.conf'".
        EXPECT_EQ(settings.GetStrError(), ReplaceAll(c.error, "@", path))
            << c.label << "\n" << c.config;
    }
}

TEST(SettingsTest, MissingFileNamesThePathAsGiven)
{
    // A relative path that does not exist; the error repeats it exactly as given and stderr must
    // hold a "CONFDOC: " diagnostic.
    SETTINGS settings("no/such/korvelin.conf");
    testing::internal::CaptureStderr();
    EXPECT_EQ(settings.ReadSettings(), -1);
    const std::string diagnostics = testing::internal::GetCapturedStderr();
    EXPECT_EQ(settings.GetStrError(), "Cannot read file 'no/such/korvelin.conf'");
    EXPECT_NE(diagnostics.find("CONFDOC: "), std::string::npos) << diagnostics;
}

// Key names match regardless of case (script_name, PING_WARNING_TIMEOUT) and quotes are stripped
// from values. "1 40" stores 1, '=' works as a separator, and the later Ping_timeout 10000
// replaces 90. 10000 is accepted while 10001 is refused.
TEST(SettingsTest, StoresTopLevelValuesLastOccurrenceWins)
{
    TempConfig tmp;
    // The lower-case quoted line is the only Script_name because Top("Script_name") leaves out the
    // default one.
    const std::string path = tmp.Write(
        "k.conf", "script_name '/opt/alarm.sh -v'\n" + Top("Script_name") +
                      "PING_WARNING_TIMEOUT 1 40\n"
                      "Ping_timeout 90\nPing_timeout 10000\n"
                      "Update_web_page_period=7\n");
    SETTINGS settings(path);
    ASSERT_EQ(settings.ReadSettings(), 0) << settings.GetStrError();
    EXPECT_EQ(settings.GetScriptName(), "/opt/alarm.sh -v");
    EXPECT_EQ(settings.GetTplFileName(), "status.tpl");
    EXPECT_EQ(settings.GetOutputFileName(), "status.html");
    EXPECT_EQ(settings.GetHTMLEncoding(), "utf-8");
    EXPECT_EQ(settings.GetPingWarningTimeout(), 1);
    EXPECT_EQ(settings.GetPingTimeout(), 10000);
    EXPECT_EQ(settings.GetUpdateWebPagePeriod(), 7);
    EXPECT_EQ(settings.GetLogName(), "");
    EXPECT_EQ(settings.GetPingerCount(), 0);
}

// Pinger records come back in file order, even when two sections share an address. Bit section
// names match regardless of case (bit0, BIT1, Bit2), and a section value becomes the bit's name.
TEST(SettingsTest, ReadsPingerSectionsInFileOrder)
{
    TempConfig tmp;
    const std::string first = Pinger(
        "10.0.0.5",
        "  name \"Boiler room\"\n"
        "  Address 'Main st. 1'\n"
        "  Description\n"
        "  n 2000000000\n" +
            Temperature("    MinTemp -273\n    MaxTemp 1000\n    HysteresisTemp 2.5\n"
                        "    k 0\n    b -100000\n    Disabled YES\n") +
            // Orders: bit0 2, bit1 0, bit2 1, the rest their own number.
            Bits("34567") +
            "  <bit0 Door>\n    order 2\n    Normal_value 1\n    name_bad Open\n"
            "    name_norm Closed\n    Disabled no\n  </bit0>\n"
            "  <BIT1>\n    Order 0\n    Disabled Yes\n  </BIT1>\n"
            "  <Bit2 Window>\n    Order 1\n  </Bit2>\n");
    // The second section repeats the first address and sets no Temperature, so its record shows
    // the defaults maxTemp 255, k 1 and not disabled.
    const std::string second = Pinger("10.0.0.5", "  n 0\n" + Bits());
    const std::string path = tmp.Write("k.conf", Top() + first + second);

    SETTINGS settings(path);
    ASSERT_EQ(settings.ReadSettings(), 0) << settings.GetStrError();
    ASSERT_EQ(settings.GetPingerCount(), 2);

    PingerParams p;
    ASSERT_EQ(settings.GetPingerParams(0, &p), 0);
    // ip holds the value inet_addr returns for the section's address text.
    EXPECT_EQ(p.ip, inet_addr("10.0.0.5"));
    EXPECT_EQ(p.name, "Boiler room");
    EXPECT_EQ(p.address, "Main st. 1");
    // A Description line with no value is accepted and stored empty.
    EXPECT_EQ(p.description, "");
    // 2000000000 is accepted for n, while 2000000001 and -1 are refused.
    EXPECT_EQ(p.timerPeriod, 2000000000);
    EXPECT_EQ(p.temperature.minTemp, -273);
    EXPECT_EQ(p.temperature.maxTemp, 1000);
    EXPECT_EQ(p.temperature.hysteresisTemp, 2.5);
    EXPECT_EQ(p.temperature.k, 0);
    EXPECT_EQ(p.temperature.b, -100000);
    EXPECT_TRUE(p.temperature.disabled);
    ASSERT_EQ(p.bits.size(), 8u);
    EXPECT_EQ(p.bits[0].name, "Door");
    EXPECT_EQ(p.bits[0].order, 2);
    EXPECT_EQ(p.bits[0].normalValue, 1);
    EXPECT_EQ(p.bits[0].name_0, "Open");
    EXPECT_EQ(p.bits[0].name_1, "Closed");
    EXPECT_FALSE(p.bits[0].disabled);
    // "<BIT1>" has no section value, so the name is empty.
    EXPECT_EQ(p.bits[1].name, "");
    EXPECT_EQ(p.bits[1].order, 0);
    EXPECT_TRUE(p.bits[1].disabled);
    EXPECT_EQ(p.bits[2].name, "Window");
    EXPECT_EQ(p.bits[2].order, 1);
    // name_0 and name_1 default to "0" and "1" when the section does not set them.
    EXPECT_EQ(p.bits[2].name_0, "0");
    EXPECT_EQ(p.bits[2].name_1, "1");
    // Bit 7 comes from Bits("34567") and keeps its generated name and its own number as order.
    EXPECT_EQ(p.bits[7].name, "input7");
    EXPECT_EQ(p.bits[7].order, 7);

    PingerParams q;
    ASSERT_EQ(settings.GetPingerParams(1, &q), 0);
    EXPECT_EQ(q.ip, inet_addr("10.0.0.5"));
    EXPECT_EQ(q.timerPeriod, 0);
    EXPECT_EQ(q.temperature.maxTemp, 255);
    EXPECT_EQ(q.temperature.k, 1);
    EXPECT_FALSE(q.temperature.disabled);
}

// ReadSettings does not cross-check these values. MinTemp may exceed MaxTemp, and hysteresis may
// be negative. "nan" passes the MaxTemp range check, and Temperature may be an empty section, a
// plain option or a section with a value.
TEST(SettingsTest, AcceptsEdgeValues)
{
    static const struct {
        const char* label;
        std::string extra;
    } cases[] = {
        {"MinTemp above MaxTemp", Temperature("    MinTemp 50\n    MaxTemp 10\n")},
        {"negative hysteresis", Temperature("    HysteresisTemp -5\n")},
        {"nan temperature limit", Temperature("    MaxTemp nan\n")},
        {"empty Temperature section", Temperature("")},
        {"Temperature option", "  Temperature\n"},
        {"value of the Temperature section", "  <Temperature 25>\n    k 2\n  </Temperature>\n"},
        {"Address and Description without value", "  Address\n  Description\n"},
        {"k 100000 and b 100000", Temperature("    k 100000\n    b 100000\n")},
    };
    for (const auto& c : cases) {
        TempConfig tmp;
        const std::string path = tmp.Write("k.conf", Top() + PingerWith(c.extra));
        SETTINGS settings(path);
        EXPECT_EQ(settings.ReadSettings(), 0) << c.label << ": " << settings.GetStrError();
        EXPECT_EQ(settings.GetPingerCount(), 1) << c.label;
    }
}

// Only bits 0 to 6 are described, so the read fails, yet the pinger record appended while parsing
// stays counted.
TEST(SettingsTest, RefusedPingerRecordStaysButReadFails)
{
    TempConfig tmp;
    const std::string path = tmp.Write("k.conf", Top() + Pinger("10.0.0.5", Bits("0123456")));
    SETTINGS settings(path);
    EXPECT_EQ(settings.ReadSettings(), -1);
    EXPECT_EQ(settings.GetPingerCount(), 1);
}

// With one record, only index 0 is valid; -1, 1 (one past the end) and 1000 are refused and leave
// *p unchanged.
TEST(SettingsTest, GetPingerParamsRefusesIndexesOutsideTheRecords)
{
    TempConfig tmp;
    const std::string path = tmp.Write("k.conf", Top() + PingerWith("  name kept\n"));
    SETTINGS settings(path);
    ASSERT_EQ(settings.ReadSettings(), 0) << settings.GetStrError();
    for (int index : {-1, 1, 1000}) {
        PingerParams p;
        p.name = "untouched";
        EXPECT_EQ(settings.GetPingerParams(index, &p), -1) << index;
        EXPECT_EQ(settings.GetStrError(), "Requested incorrect pinger") << index;
        EXPECT_EQ(p.name, "untouched") << index;
    }
}

// Only the head of the output, through Bit0, and its tail, Bit7 and the closing rule, are
// compared; Bits 1 to 6 are not checked.
TEST(SettingsTest, PrintListsTheSettings)
{
    TempConfig tmp;
    const std::string path = tmp.Write("k.conf", Top() + PingerWith("  name P\n"));
    SETTINGS settings(path);
    ASSERT_EQ(settings.ReadSettings(), 0) << settings.GetStrError();
    testing::internal::CaptureStdout();
    settings.Print();
    const std::string out = testing::internal::GetCapturedStdout();
    // Print writes a line of 34 dashes before and after each pinger's block.
    const std::string rule(34, '-');
    // ip is printed as the integer inet_addr returns, not as dotted text. Print lists k, b,
    // minTemp, maxTemp and Disabled but not hysteresis.
    const std::string expectedStart =
        "configFileName = " + path + "\n"
        "scriptName = /usr/local/bin/alarm.sh\n"
        "pingWarningTimeout = 30\n"
        "pingTimeout = 60\n"
        "updateWebPagePeriod = 5\n"
        "pingerParams.size() = 1\n" +
        rule + "\n" + "ip = " + std::to_string(inet_addr("10.0.0.5")) + "\n" +
        "name = P\n"
        "address = \n"
        "k = 1\n"
        "b = 0\n"
        "minTemp = 0\n"
        "maxTemp = 255\n"
        "Disabled = 0\n"
        "Bit0\n"
        "Order = 0\n"
        "Normal_value = 0\n"
        "name = input0\n"
        "name_0 = 0\n"
        "name_1 = 1\n";
    EXPECT_EQ(out.substr(0, expectedStart.size()), expectedStart);
    const std::string expectedEnd = "Bit7\nOrder = 7\nNormal_value = 0\nname = input7\n"
                                    "name_0 = 0\nname_1 = 1\n" + rule + "\n";
    // Without this guard, out.size() - expectedEnd.size() would wrap around on a short output and
    // make substr throw.
    ASSERT_GE(out.size(), expectedEnd.size());
    EXPECT_EQ(out.substr(out.size() - expectedEnd.size()), expectedEnd);
}

} // namespace
