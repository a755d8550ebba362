#include "htmler.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common.h"
#include "e2e/temp_dir.h"
#include "param_data.h"
#include "pinger_test_support.h"

namespace {

using template_parser_ns::param_data;
using Vars = std::map<std::string, std::string>;

// The footer as the work copy must hold it, byte for byte.
const char kFooter[] =
    "\n\n\n"
    "<p align=\"center\" class=\"text1\">&nbsp;</p>\n"
    "<p align=\"center\" class=\"text1\"><TMPL_var ProgVersion></p>\n"
    "<p align=\"center\" class=\"text1\">This page is rewritten by the monitor about every"
    " second: edit its template, not this file.</p>\n"
    "\n</body>\n</html>\n";

std::string Show(const Vars& vars)
{
    std::string s;
    for (const auto& kv : vars)
        s += "  " + kv.first + " = \"" + kv.second + "\"\n";
    return s;
}

// The VAL children of a HASH node; the ARRAY child, if any, is named "<array>".
Vars Values(param_data* hash)
{
    Vars vars;
    for (auto& kv : hash->hash()) {
        if (kv.value->get_value_type() == param_data::VAL)
            vars[kv.key] = kv.value->val();
        else
            vars[kv.key] = "<array>";
    }
    return vars;
}

std::vector<Vars> Rows(param_data* root)
{
    std::vector<Vars> rows;
    for (param_data* row : root->hash().find("PING_INFO")->value->array())
        rows.push_back(Values(row));
    return rows;
}

// The row of a pinger that has sent nothing.
Vars SilentRow(const std::string& number, const std::string& ip)
{
    Vars row = {
        {"PingNumber", number}, {"Version", "-"}, {"IP", ip}, {"PingerStatus", "Dead"},
        {"Name", "pinger"}, {"Address", ""}, {"Descr", ""}, {"LastUpdateTime", "---"},
        {"AvrgUpdateTime", "---"}, {"Temperature", "---"},
        {"TemperatureState", "TemperatureStateError"},
    };
    for (int b = 0; b < 8; ++b) {
        row["Bit" + std::to_string(b)] = "---";
        row["Bit" + std::to_string(b) + "State"] = "1";
    }
    return row;
}

class HtmlerVarsTest : public ::testing::Test {
protected:
    std::vector<Vars> RowsOf(const std::vector<PINGER>& pingers)
    {
        std::unique_ptr<param_data> root(htmler.MakePageData(pingers));
        return Rows(root.get());
    }

    ScopedPingerSeams seams;
    HTMLER htmler;
};

TEST_F(HtmlerVarsTest, GlobalValuesWithoutPingers)
{
    htmler.SetHTMLUpdatePeriod(12);
    htmler.SetHTMLEncoding("koi8-u");
    std::unique_ptr<param_data> root(htmler.MakePageData({}));
    const Vars expected = {{"Html_encoding", "koi8-u"},
                           {"update_period", "12"},
                           {"pingers_num", "0"},
                           {"ProgVersion", "Korvelin v.2.03 /Linux x32"},
                           {"PING_INFO", "<array>"}};
    EXPECT_EQ(expected, Values(root.get())) << Show(Values(root.get()));
    EXPECT_TRUE(Rows(root.get()).empty());
}

TEST_F(HtmlerVarsTest, DefaultsAndPingerCount)
{
    std::vector<PINGER> pingers;
    for (const char* ip : {"10.0.0.1", "10.0.0.2", "10.0.0.3"})
        pingers.emplace_back(MakeParams(ip), 0);
    std::unique_ptr<param_data> root(htmler.MakePageData(pingers));
    const Vars global = Values(root.get());
    EXPECT_EQ("", global.at("Html_encoding"));
    EXPECT_EQ("5", global.at("update_period"));
    EXPECT_EQ("3", global.at("pingers_num"));

    const std::vector<Vars> rows = Rows(root.get());
    ASSERT_EQ(3u, rows.size());
    EXPECT_EQ(SilentRow("1", "10.0.0.1"), rows[0]) << Show(rows[0]);
    EXPECT_EQ(SilentRow("3", "10.0.0.3"), rows[2]) << Show(rows[2]);
}

// One pinger followed through a history; each step lists the row values that
// differ from the row of a silent pinger.
struct Step {
    const char* what;
    double advance;  // seconds before the step
    char kind;       // 'd' datagram, 'c' timeout check, '-' nothing
    int dx;
    int acp;
    int version;
    Vars changed;    // "@N" stands for LogDate(start + N seconds)
};

TEST_F(HtmlerVarsTest, RowFollowsThePinger)
{
    PingerParams params = MakeParams("192.168.1.20");
    params.address = "Rack 2";
    params.description = "UPS room";
    params.temperature.minTemp = 10;
    params.temperature.maxTemp = 40;
    params.bits[0].name = "Door";
    params.bits[0].name_1 = "closed";
    params.bits[0].name_0 = "open";
    params.bits[1].name = "";  // only the state text
    params.bits[1].name_1 = "quiet";
    params.bits[1].name_0 = "ALARM";
    params.bits[1].normalValue = 1;
    params.bits[3].disabled = true;
    std::vector<PINGER> pingers{PINGER(params, 0)};
    const time_t start = seams.clock.GetTime();

    const Vars live2 = {{"Version", "2"}, {"PingerStatus", "Live"}, {"Address", "Rack 2"},
                        {"Descr", "UPS room"},
                        {"Bit0", "Door closed"}, {"Bit0State", "1"},
                        {"Bit1", "ALARM"}, {"Bit1State", "0"},
                        {"Bit2", "1"}, {"Bit2State", "1"},
                        {"Bit3", "---"}, {"Bit3State", "_disabled"},
                        {"Bit4", "1"}, {"Bit4State", "1"}, {"Bit5", "1"}, {"Bit5State", "1"},
                        {"Bit6", "1"}, {"Bit6State", "1"}, {"Bit7", "1"}, {"Bit7State", "1"}};
    auto with = [&](Vars extra) {
        Vars v = live2;
        for (auto& kv : extra)
            v[kv.first] = kv.second;
        return v;
    };

    const std::vector<Step> steps = {
        {"never sent", 0, '-', 0, 0, 0, {{"Address", "Rack 2"}, {"Descr", "UPS room"}}},
        {"first datagram: one arrival time stored", 5, 'd', 0x00, 25, 2,
         with({{"LastUpdateTime", "@0"}, {"AvrgUpdateTime", "0.000"}, {"Temperature", "25.0"},
               {"TemperatureState", "TemperatureStateOk"}})},
        {"second datagram 1.5 s later, door open, reading above the limit", 1.5, 'd', 0x03, 41, 2,
         with({{"LastUpdateTime", "@6"}, {"AvrgUpdateTime", "1.500"}, {"Temperature", "41.0"},
               {"TemperatureState", "TemperatureStateError"}, {"Bit0", "Door open"},
               {"Bit0State", "0"}, {"Bit1", "quiet"}, {"Bit1State", "1"}})},
        {"format 1", 1.0, 'd', 0x03, 0, 1,
         with({{"Version", "1"}, {"LastUpdateTime", "@7"}, {"AvrgUpdateTime", "1.250"},
               {"Temperature", "---"}, {"TemperatureState", "temperature_disabled"},
               {"Bit0", "Door open"}, {"Bit0State", "0"}, {"Bit1", "quiet"},
               {"Bit1State", "1"}})},
        {"dead after sending: no mean interval, last time kept", 70, 'c', 0, 0, 0,
         with({{"Version", "1"}, {"PingerStatus", "Dead"}, {"LastUpdateTime", "@7"},
               {"AvrgUpdateTime", "---"}, {"Temperature", "---"},
               {"TemperatureState", "temperature_disabled"}, {"Bit0", "Door open"},
               {"Bit0State", "0"}, {"Bit1", "quiet"}, {"Bit1State", "1"}})},
    };

    double elapsed = 0;
    for (const Step& step : steps) {
        seams.clock.Advance(step.advance);
        elapsed += step.advance;
        if (step.kind == 'd')
            pingers[0].Update(static_cast<char>(step.dx), step.acp, step.version);
        else if (step.kind == 'c')
            pingers[0].Update();

        Vars expected = SilentRow("1", "192.168.1.20");
        for (const auto& kv : step.changed) {
            std::string value = kv.second;
            if (value[0] == '@') {
                // "@0": one arrival time only, so the time is 0.
                const long offset = std::stol(value.substr(1));
                value = offset == 0 ? LogDate(0) : LogDate(static_cast<long>(start) + offset);
            }
            expected[kv.first] = value;
        }
        const std::vector<Vars> rows = RowsOf(pingers);
        ASSERT_EQ(1u, rows.size());
        EXPECT_EQ(expected, rows[0]) << step.what << "\ngot:\n" << Show(rows[0]);
    }
}

TEST_F(HtmlerVarsTest, TemperatureStateAndNumberFormats)
{
    struct Case {
        const char* what;
        bool disabled;
        double k;
        int acp;
        int version;  // 0: no datagram
        const char* temperature;
        const char* state;
    } cases[] = {
        {"silent, temperature disabled", true, 1, 0, 0, "---", "temperature_disabled"},
        {"format 2, disabled", true, 1, 20, 2, "---", "temperature_disabled"},
        {"format 2, rounded to one decimal", false, 0.333, 100, 2, "33.3", "TemperatureStateOk"},
        {"format 2, below zero", false, -0.5, 21, 2, "-10.5", "TemperatureStateError"},
        {"a huge value keeps all its digits", false, 1e300, 200, 2,
         nullptr, "TemperatureStateError"},
    };
    for (const Case& c : cases) {
        PingerParams params = MakeParams("10.1.1.1");
        params.temperature.disabled = c.disabled;
        params.temperature.k = c.k;
        params.temperature.minTemp = -5;
        params.temperature.maxTemp = 50;
        std::vector<PINGER> pingers{PINGER(params, 0)};
        if (c.version != 0)
            pingers[0].Update(0, c.acp, c.version);
        const Vars row = RowsOf(pingers).at(0);
        char huge[400];
        std::snprintf(huge, sizeof(huge), "%.1f", 1e300 * 200);
        EXPECT_EQ(c.temperature ? c.temperature : huge, row.at("Temperature")) << c.what;
        EXPECT_EQ(c.state, row.at("TemperatureState")) << c.what;
    }
}

// ---------------------------------------------------------------------------
// The work copy.

class HtmlerWorkCopyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        htmler.SetTplFileName(dir.Path("page.tpl"));
        htmler.SetFileName(dir.Path("page.html"));
    }
    std::string WorkCopy() const { return dir.Read("page.tpl.tpl"); }

    e2e::TempDir dir;
    HTMLER htmler;
};

TEST_F(HtmlerWorkCopyTest, CopiesTheTemplateAndTheFooter)
{
    struct Case {
        const char* what;
        std::string text;
        int result;
        std::string used;
    } cases[] = {
        {"small template", "<html><body>\n<TMPL_VAR IP>\r\n\t\xC3\xA9", 0,
         "<html><body>\n<TMPL_VAR IP>\r\n\t\xC3\xA9"},
        {"empty template", "", 0, ""},
        {"99999 bytes: used whole", std::string(99999, 'a'), 0, std::string(99999, 'a')},
        {"100000 bytes: the last one dropped", std::string(99999, 'b') + "Z", 1,
         std::string(99999, 'b')},
        {"250000 bytes", std::string(250000, 'c'), 1, std::string(99999, 'c')},
        {"a zero byte ends the text", std::string("abc\0def", 7), 0, "abc"},
    };
    for (const Case& c : cases) {
        dir.Write("page.tpl", c.text);
        EXPECT_EQ(c.result, htmler.ReadTpl()) << c.what;
        EXPECT_EQ(0, htmler.WriteTpl()) << c.what;
        EXPECT_EQ(htmler.GetWorkFileName(), dir.Path("page.tpl.tpl"));
        EXPECT_TRUE(WorkCopy() == c.used + kFooter) << c.what << ": work copy of "
                                                    << WorkCopy().size() << " bytes";
    }
    EXPECT_EQ(std::string(kFooter), std::string(body_tpl));
}

TEST_F(HtmlerWorkCopyTest, KeepsTheLastTemplateWhenItCannotBeRead)
{
    // Before any successful read the work copy is the footer alone.
    EXPECT_EQ(-1, htmler.ReadTpl());
    EXPECT_EQ("Cannot open file '" + dir.Path("page.tpl") + "' for reading.",
              htmler.GetStrError());
    EXPECT_EQ(0, htmler.WriteTpl());
    EXPECT_EQ(kFooter, WorkCopy());

    dir.Write("page.tpl", "a long first template");
    EXPECT_EQ(0, htmler.ReadTpl());
    dir.Write("page.tpl", "short");
    EXPECT_EQ(0, htmler.ReadTpl());
    EXPECT_EQ(0, htmler.WriteTpl());
    EXPECT_EQ(std::string("short") + kFooter, WorkCopy());

    ASSERT_EQ(0, unlink(dir.Path("page.tpl").c_str()));
    EXPECT_EQ(-1, htmler.ReadTpl());
    EXPECT_EQ(0, htmler.WriteTpl());
    EXPECT_EQ(std::string("short") + kFooter, WorkCopy());

    htmler.RemoveTpl();
    EXPECT_FALSE(e2e::FileExists(dir.Path("page.tpl.tpl")));
    htmler.RemoveTpl();  // nothing to remove: ignored
}

TEST_F(HtmlerWorkCopyTest, WorkFileFailures)
{
    htmler.SetTplFileName(dir.Path("missing/page.tpl"));
    EXPECT_EQ(-1, htmler.WriteTpl());
    EXPECT_EQ("Cannot open file '" + dir.Path("missing/page.tpl.tpl") + "' for writing",
              htmler.GetStrError());

    // A full file system: the work file is a link to /dev/full. A copy cut
    // short is no copy: it is removed, so no page is rendered from it.
    htmler.SetTplFileName(dir.Path("page.tpl"));
    dir.Write("page.tpl", "<html>");
    ASSERT_EQ(0, htmler.ReadTpl());
    ASSERT_EQ(0, symlink("/dev/full", dir.Path("page.tpl.tpl").c_str()));
    EXPECT_EQ(-1, htmler.WriteTpl());
    EXPECT_EQ("Cannot write file '" + dir.Path("page.tpl.tpl") +
                  "': No space left on device",
              htmler.GetStrError());
    EXPECT_FALSE(e2e::FileExists(dir.Path("page.tpl.tpl")));
}

}  // namespace

// ---------------------------------------------------------------------------
// Whole page writes.

const char kRenderedFooter[] =
    "\n\n\n"
    "<p align=\"center\" class=\"text1\">&nbsp;</p>\n"
    "<p align=\"center\" class=\"text1\">Korvelin v.2.03 /Linux x32</p>\n"
    "<p align=\"center\" class=\"text1\">This page is rewritten by the monitor about every"
    " second: edit its template, not this file.</p>\n"
    "\n</body>\n</html>\n";

class HtmlerWriteTest : public HtmlerWorkCopyTest {
protected:
    void SetUp() override
    {
        HtmlerWorkCopyTest::SetUp();
        for (const char* ip : {"10.0.0.1", "10.0.0.2"})
            pingers.emplace_back(MakeParams(ip), 0);
    }
    bool WorkFileExists() const { return e2e::FileExists(dir.Path("page.tpl.tpl")); }

    ScopedPingerSeams seams;
    std::vector<PINGER> pingers;
};

TEST_F(HtmlerWriteTest, RendersTheTemplateAndRemovesTheWorkFile)
{
    dir.Write("page.tpl",
              "<html><head><meta charset=\"<TMPL_VAR Html_encoding>\"></head><body>\n"
              "<TMPL_VAR pingers_num> every <TMPL_VAR update_period> s:"
              "<TMPL_LOOP PING_INFO> [<TMPL_VAR PingNumber> <TMPL_VAR IP> "
              "<TMPL_VAR PingerStatus> <TMPL_VAR Bit7State>]</TMPL_LOOP>");
    htmler.SetHTMLEncoding("utf-8");
    ASSERT_EQ(0, htmler.WriteHtml(pingers)) << htmler.GetStrError();
    EXPECT_EQ(std::string("<html><head><meta charset=\"utf-8\"></head><body>\n"
                          "2 every 5 s: [1 10.0.0.1 Dead 1] [2 10.0.0.2 Dead 1]") +
                  kRenderedFooter,
              dir.Read("page.html"));
    EXPECT_FALSE(WorkFileExists());

    // A template of 100000 bytes or more: its first 99999 bytes are used.
    dir.Write("page.tpl", std::string(99999, 'x') + "<TMPL_VAR IP>");
    ASSERT_EQ(0, htmler.WriteHtml(pingers)) << htmler.GetStrError();
    EXPECT_TRUE(dir.Read("page.html") == std::string(99999, 'x') + kRenderedFooter);

    // An empty template: the page is the footer alone.
    dir.Write("page.tpl", "");
    ASSERT_EQ(0, htmler.WriteHtml(pingers)) << htmler.GetStrError();
    EXPECT_EQ(kRenderedFooter, dir.Read("page.html"));
}

TEST_F(HtmlerWriteTest, TemplateErrorLeavesThePageAndTheWorkFile)
{
    dir.Write("page.html", "the last good page");
    dir.Write("page.tpl", "<TMPL_IF pingers_num>open");
    EXPECT_EQ(-1, htmler.WriteHtml(pingers));
    EXPECT_NE("", htmler.GetStrError());
    EXPECT_EQ("the last good page", dir.Read("page.html"));
    EXPECT_TRUE(WorkFileExists());

    dir.Write("page.tpl", "<TMPL_IF pingers_num>open</TMPL_IF>");
    ASSERT_EQ(0, htmler.WriteHtml(pingers)) << htmler.GetStrError();
    EXPECT_EQ(std::string("open") + kRenderedFooter, dir.Read("page.html"));
    EXPECT_FALSE(WorkFileExists());
}

TEST_F(HtmlerWriteTest, PageFileFailures)
{
    dir.Write("page.tpl", "page");

    // The output directory vanished: nothing written; the next write after it
    // came back succeeds.
    htmler.SetFileName(dir.Path("out/page.html"));
    EXPECT_EQ(-1, htmler.WriteHtml(pingers));
    EXPECT_EQ("Cannot open file '" + dir.Path("out/page.html") + "' for writing",
              htmler.GetStrError());
    EXPECT_TRUE(WorkFileExists());
    dir.Write("out/page.html", "");
    EXPECT_EQ(0, htmler.WriteHtml(pingers)) << htmler.GetStrError();
    EXPECT_EQ(std::string("page") + kRenderedFooter, dir.Read("out/page.html"));
    EXPECT_FALSE(WorkFileExists());

    // A full file system: the write fails part-way, and says so.
    htmler.SetFileName(dir.Path("full.html"));
    ASSERT_EQ(0, symlink("/dev/full", dir.Path("full.html").c_str()));
    EXPECT_EQ(-1, htmler.WriteHtml(pingers));
    EXPECT_EQ("Cannot write file '" + dir.Path("full.html") + "': No space left on device",
              htmler.GetStrError());
    EXPECT_TRUE(WorkFileExists());
}
