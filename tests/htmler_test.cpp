#include "htmler.h"

#include <gtest/gtest.h>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <future>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common.h"
#include "e2e/temp_dir.h"
#include "param_data.h"
#include "pinger_test_support.h"

namespace {

using template_parser_ns::param_data;
using Vars = std::map<std::string, std::string>;

// Files this process writes cannot grow past `bytes` while it lives: a write
// beyond fails with EFBIG ("File too large"), as one on a full file system
// fails, but only here.
class ScopedFileSizeLimit {
public:
    explicit ScopedFileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{bytes, saved_.rlim_max};
        EXPECT_EQ(0, setrlimit(RLIMIT_FSIZE, &limit));
    }
    ~ScopedFileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

private:
    rlimit saved_{};
    void (*oldHandler_)(int) = SIG_DFL;
};

// The process's umask is `mask` while this lives.
class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask) : saved_(umask(mask)) {}
    ~ScopedUmask() { umask(saved_); }
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    mode_t saved_;
};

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

    // The work file cannot grow (as on a full file system). A copy cut short
    // is no copy: it is removed, so no page is rendered from it.
    htmler.SetTplFileName(dir.Path("page.tpl"));
    dir.Write("page.tpl", "<html>");
    ASSERT_EQ(0, htmler.ReadTpl());
    {
        ScopedFileSizeLimit limit(16);
        EXPECT_EQ(-1, htmler.WriteTpl());
    }
    EXPECT_EQ("Cannot write file '" + dir.Path("page.tpl.tpl") + "': File too large",
              htmler.GetStrError());
    EXPECT_FALSE(e2e::FileExists(dir.Path("page.tpl.tpl")));
}

// The work file lies in the template's folder, where others may place links:
// whatever is there, the copy goes into a new file of its own.
TEST_F(HtmlerWorkCopyTest, LinksAtTheWorkFileAreReplacedNotWrittenThrough)
{
    struct Case {
        const char* what;
        // Of a symbolic link, "@" standing for the victim; null: a hard link
        // to the victim.
        const char* target;
    } cases[] = {
        {"symbolic link to a file", "@"},
        {"symbolic link to a file that does not exist yet", "@.new"},
        {"symbolic link to a device", "/dev/full"},
        {"hard link to a file", nullptr},
    };
    dir.Write("page.tpl", "copy");
    ASSERT_EQ(0, htmler.ReadTpl());
    const std::string work = dir.Path("page.tpl.tpl");
    for (const Case& c : cases) {
        const std::string victim = dir.Write("victim", "precious");
        if (c.target == nullptr) {
            ASSERT_EQ(0, link(victim.c_str(), work.c_str())) << c.what;
        } else {
            const std::string target =
                c.target[0] == '@' ? victim + (c.target + 1) : std::string(c.target);
            ASSERT_EQ(0, symlink(target.c_str(), work.c_str())) << c.what;
        }

        EXPECT_EQ(0, htmler.WriteTpl()) << c.what << ": " << htmler.GetStrError();
        struct stat st;
        ASSERT_EQ(0, lstat(work.c_str(), &st)) << c.what;
        EXPECT_TRUE(S_ISREG(st.st_mode) && st.st_nlink == 1) << c.what << ": mode " << std::oct
                                                             << st.st_mode << std::dec
                                                             << ", links " << st.st_nlink;
        EXPECT_EQ(std::string("copy") + kFooter, WorkCopy()) << c.what;
        EXPECT_EQ("precious", dir.Read("victim")) << c.what;
        EXPECT_FALSE(e2e::FileExists(victim + ".new")) << c.what;
        htmler.RemoveTpl();
    }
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

// ---------------------------------------------------------------------------
// The page file: what readers see, and what kind of file is at its name.

namespace {

// The names in `folder`, sorted.
std::set<std::string> Entries(const std::string& folder)
{
    std::set<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (const dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            if (name != "." && name != "..")
                names.insert(name);
        }
        closedir(d);
    }
    return names;
}

struct stat Lstat(const std::string& path)
{
    struct stat st {};
    EXPECT_EQ(0, lstat(path.c_str(), &st)) << path;
    return st;
}

std::string LinkText(const std::string& path)
{
    char buf[4096];
    const ssize_t n = readlink(path.c_str(), buf, sizeof(buf));
    return n < 0 ? "" : std::string(buf, static_cast<size_t>(n));
}

class HtmlerPageTest : public HtmlerWriteTest {
protected:
    void SetUp() override
    {
        HtmlerWriteTest::SetUp();
        dir.Write("page.tpl", "page");
    }

    // WriteHtml on a thread of its own. When it has not returned within a
    // deadline (an open waiting for the other end of `fifo`), the FIFO is
    // opened and closed once to release it, so the test fails instead of
    // hanging; *result is then left alone.
    bool WriteReturnsPromptly(const std::string& fifo, int* result)
    {
        auto write = std::async(std::launch::async, [this] { return htmler.WriteHtml(pingers); });
        if (write.wait_for(std::chrono::seconds(15)) == std::future_status::ready) {
            *result = write.get();
            return true;
        }
        // No reader is left for a writer released here: EPIPE, not SIGPIPE.
        void (*oldHandler)(int) = std::signal(SIGPIPE, SIG_IGN);
        const int fd = open(fifo.c_str(), O_RDWR | O_NONBLOCK);
        if (fd >= 0)
            close(fd);
        write.wait();
        std::signal(SIGPIPE, oldHandler);
        return false;
    }
};

// A FIFO without its other end at any of the three names must not hold the
// writer (and with it the pinger mutex): the template and the work file are
// refused, the page write fails, each at once and with its usual text.
TEST_F(HtmlerPageTest, FifosAreNotWaitedFor)
{
    struct Case {
        const char* fifo;  // which name becomes a FIFO
        int result;
        const char* error;  // "@" stands for the FIFO's path
        const char* page;   // the page afterwards; not read when it is the FIFO
    } cases[] = {
        // The last good template text is used.
        {"page.tpl", 0, "Cannot open file '@' for reading.", "good"},
        // The template engine refuses the work file; the page stays.
        {"page.tpl.tpl", -1, "Cannot read file '@'.", "good"},
        {"page.html", -1, "Cannot open file '@' for writing", nullptr},
    };
    for (const Case& c : cases) {
        const std::string folder = std::string("case-") + c.fifo;
        htmler.SetTplFileName(dir.Path(folder + "/page.tpl"));
        htmler.SetFileName(dir.Path(folder + "/page.html"));
        dir.Write(folder + "/page.tpl", "good");
        ASSERT_EQ(0, htmler.WriteHtml(pingers)) << htmler.GetStrError();

        const std::string fifo = dir.Path(folder + "/" + c.fifo);
        unlink(fifo.c_str());
        ASSERT_EQ(0, mkfifo(fifo.c_str(), 0644)) << fifo;
        int result = 99;
        if (!WriteReturnsPromptly(fifo, &result)) {
            ADD_FAILURE() << c.fifo << " held the page write";
            continue;
        }
        EXPECT_EQ(c.result, result) << c.fifo;
        std::string error = c.error;
        error.replace(error.find('@'), 1, fifo);
        EXPECT_EQ(error, htmler.GetStrError()) << c.fifo;
        if (c.page) {
            EXPECT_EQ(c.page + std::string(kRenderedFooter), dir.Read(folder + "/page.html"))
                << c.fifo;
        }
        EXPECT_TRUE(S_ISFIFO(Lstat(fifo).st_mode)) << c.fifo;
    }
}

// A reader that opens the page at any moment finds a whole page, the last one
// or the new one: never an empty file or one cut short.
TEST_F(HtmlerPageTest, ReadersNeverSeeAPartialPage)
{
    dir.Write("page.tpl", std::string(60000, 'x') + "<TMPL_VAR pingers_num>");
    const std::string expected = std::string(60000, 'x') + "2" + kRenderedFooter;
    ASSERT_EQ(0, htmler.WriteHtml(pingers)) << htmler.GetStrError();

    std::atomic<bool> writing{true};
    std::atomic<long> reads{0};
    std::string firstBad;  // the reader's until it is joined
    std::atomic<bool> sawBad{false};
    std::thread reader([&] {
        while (writing.load()) {
            const std::string page = dir.Read("page.html");
            ++reads;
            if (page != expected && !sawBad.load()) {
                firstBad = page.size() > 80 ? page.substr(page.size() - 80) : page;
                firstBad = std::to_string(page.size()) + " bytes, ending \"" + firstBad + "\"";
                sawBad.store(true);
            }
        }
    });
    for (int i = 0; i < 300 && !sawBad.load(); ++i)
        ASSERT_EQ(0, htmler.WriteHtml(pingers)) << htmler.GetStrError();
    writing.store(false);
    reader.join();
    EXPECT_FALSE(sawBad) << "a reader saw " << firstBad;
    EXPECT_GT(reads.load(), 0);
    EXPECT_EQ((std::set<std::string>{"page.html", "page.tpl"}), Entries(dir.path()));
}

// While a page is written, its next version lies under a hidden name beside
// it. That file is never more open than the page it becomes: a page kept from
// other users is not readable by them under the hidden name either, whatever
// the umask would give a new file.
TEST_F(HtmlerPageTest, HiddenFileIsNeverMoreOpenThanThePage)
{
    const ScopedUmask scopedMask(022);
    // Pages of about 2.5 MB, so that each lies a while under its hidden name.
    dir.Write("page.tpl",
              "<TMPL_LOOP PING_INFO>" + std::string(10000, 'x') + "<TMPL_VAR IP>\n</TMPL_LOOP>");
    for (int i = 0; i < 250; ++i)
        pingers.emplace_back(MakeParams(("10.0.1." + std::to_string(i)).c_str()), 0);

    for (const mode_t pageMode : {mode_t{0600}, mode_t{0640}}) {
        std::ostringstream what;
        what << "page at 0" << std::oct << pageMode;
        dir.Write("page.html", "old page", pageMode);

        std::atomic<bool> writing{true};
        std::atomic<long> looks{0};  // hidden files the watcher stat()ed
        std::string firstOpen;       // the watcher's until it is joined
        std::atomic<bool> sawOpen{false};
        std::thread watcher([&] {
            while (writing.load()) {
                for (const std::string& name : Entries(dir.path())) {
                    struct stat st;
                    if (name[0] != '.' || lstat(dir.Path(name).c_str(), &st) != 0)
                        continue;  // not hidden, or renamed over the page meanwhile
                    ++looks;
                    if ((st.st_mode & 07777 & ~pageMode) != 0 && !sawOpen.load()) {
                        std::ostringstream seen;
                        seen << name << " at 0" << std::oct << (st.st_mode & 07777);
                        firstOpen = seen.str();
                        sawOpen.store(true);
                    }
                }
            }
        });
        // At least 20 writes, and on until the watcher has caught a few dozen
        // hidden files or seen one too open.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        int writes = 0, failures = 0;
        while (!sawOpen.load() && (writes < 20 || looks.load() < 50) &&
               std::chrono::steady_clock::now() < deadline) {
            ++writes;
            if (htmler.WriteHtml(pingers) != 0 && ++failures == 1)
                ADD_FAILURE() << what.str() << ": " << htmler.GetStrError();
        }
        writing.store(false);
        watcher.join();
        EXPECT_FALSE(sawOpen.load()) << what.str() << ": the watcher saw " << firstOpen;
        EXPECT_GT(looks.load(), 0) << what.str() << ": no hidden file caught in " << writes
                                   << " writes";
        EXPECT_EQ(pageMode, Lstat(dir.Path("page.html")).st_mode & 07777)
            << what.str() << ": mode after " << writes << " writes";
        EXPECT_EQ((std::set<std::string>{"page.html", "page.tpl"}), Entries(dir.path()))
            << what.str();
    }
}

// Whatever the page's name refers to, its kind, owner and permission bits are
// what the operator made them, whatever the umask; only the content changes.
// A new page gets 0666 less the umask, as any new file.
TEST_F(HtmlerPageTest, PageKeepsItsKindOwnerAndMode)
{
    const bool root = geteuid() == 0;
    struct Case {
        const char* what;
        // page.html is a symbolic link with this text, which leads to
        // real/page.html (for "real/second" through real/second, a link to
        // it); null: page.html is the file itself.
        const char* link;
        bool secondName;  // the file also has the name other.html
        mode_t mode;      // of the file, made before the write and kept; 0: not
                          // made, the new one gets 0666 less the umask
    } cases[] = {
        {"a plain page", nullptr, false, 0640},
        {"a page for its owner alone", nullptr, false, 0600},
        {"a page with set-id bits", nullptr, false, 06755},
        {"no page yet", nullptr, false, 0},
        {"a relative link", "real/page.html", false, 0600},
        {"a link to a link", "real/second", false, 0604},
        {"a link to a page not made yet", "real/page.html", false, 0},
        {"a file with a second name", nullptr, true, 0644},
    };
    const uid_t owner = root ? 1234 : geteuid();
    const gid_t group = root ? 1235 : getegid();
    for (const mode_t mask : {mode_t{022}, mode_t{077}}) {
        const ScopedUmask scopedMask(mask);
        const std::string maskText = "0" + std::to_string(mask >> 3) + std::to_string(mask & 7);
        for (const Case& c : cases) {
            const std::string what = c.what + (", umask " + maskText);
            const std::string folder =
                dir.Path("umask" + maskText + "-case-" + std::to_string(&c - cases));
            ASSERT_EQ(0, mkdir(folder.c_str(), 0755));
            ASSERT_EQ(0, mkdir((folder + "/real").c_str(), 0755));
            const std::string page = folder + "/page.html";
            // The file the page's content lands in.
            const std::string realName = c.link ? "real/page.html" : "page.html";
            const std::string real = folder + "/" + realName;
            if (c.mode != 0) {
                ASSERT_TRUE(e2e::WriteFile(real, "old page"));
                ASSERT_EQ(0, chown(real.c_str(), owner, group));
                ASSERT_EQ(0, chmod(real.c_str(), c.mode));
            }
            if (c.link) {
                ASSERT_EQ(0, symlink(c.link, page.c_str()));
                if (c.link != realName) {
                    ASSERT_EQ(0, symlink("page.html", (folder + "/real/second").c_str()));
                }
            }
            if (c.secondName) {
                ASSERT_EQ(0, link(page.c_str(), (folder + "/other.html").c_str()));
            }
            const std::set<std::string> before = Entries(folder);
            const std::set<std::string> beforeReal = Entries(folder + "/real");
            struct stat old {};
            if (c.mode != 0)
                old = Lstat(real);

            htmler.SetFileName(page);
            ASSERT_EQ(0, htmler.WriteHtml(pingers)) << what << ": " << htmler.GetStrError();
            const std::string expected = std::string("page") + kRenderedFooter;
            EXPECT_EQ(expected, e2e::ReadFile(page)) << what;
            const struct stat now = Lstat(real);
            EXPECT_TRUE(S_ISREG(now.st_mode)) << what;
            const mode_t mode = c.mode != 0 ? c.mode : 0666 & ~mask;
            EXPECT_EQ(mode, now.st_mode & 07777) << what << ": mode " << std::oct << now.st_mode;
            if (c.mode != 0) {
                EXPECT_EQ(owner, now.st_uid) << what;
                EXPECT_EQ(group, now.st_gid) << what;
            }
            if (c.link) {
                EXPECT_EQ(c.link, LinkText(page)) << what << ": the link itself stays";
            }
            if (c.secondName) {
                EXPECT_EQ(old.st_ino, now.st_ino) << what << ": rewritten in place";
                EXPECT_EQ(expected, e2e::ReadFile(folder + "/other.html")) << what;
            }
            // The file, when new, is the one name added.
            std::set<std::string> after = before, afterReal = beforeReal;
            (c.link ? afterReal : after).insert("page.html");
            EXPECT_EQ(after, Entries(folder)) << what;
            EXPECT_EQ(afterReal, Entries(folder + "/real")) << what;
        }
    }
}

// A device at the page's name is written in place, as the device it is.
TEST_F(HtmlerPageTest, DevNullAsThePage)
{
    const std::string page = dir.Path("page.html");
    ASSERT_EQ(0, symlink("/dev/null", page.c_str()));
    EXPECT_EQ(0, htmler.WriteHtml(pingers)) << htmler.GetStrError();
    EXPECT_EQ("/dev/null", LinkText(page));
    EXPECT_TRUE(S_ISCHR(Lstat("/dev/null").st_mode));
    EXPECT_EQ((std::set<std::string>{"page.html", "page.tpl"}), Entries(dir.path()));
}

// A page that cannot be written whole leaves the last page as it was and no
// file of the failed write behind.
TEST_F(HtmlerPageTest, FailedWriteKeepsTheLastPage)
{
    dir.Write("page.tpl", "<TMPL_LOOP PING_INFO><TMPL_VAR IP> is <TMPL_VAR PingerStatus>, "
                          "last heard <TMPL_VAR LastUpdateTime>\n</TMPL_LOOP>");
    for (int i = 3; i < 60; ++i)
        pingers.emplace_back(MakeParams(("10.0.0." + std::to_string(i)).c_str()), 0);
    dir.Write("page.html", "the last good page");
    {
        // Room for the work file, not for the page.
        ScopedFileSizeLimit limit(1000);
        EXPECT_EQ(-1, htmler.WriteHtml(pingers));
    }
    EXPECT_EQ("Cannot write file '" + dir.Path("page.html") + "': File too large",
              htmler.GetStrError());
    EXPECT_EQ("the last good page", dir.Read("page.html"));
    EXPECT_EQ((std::set<std::string>{"page.html", "page.tpl", "page.tpl.tpl"}),
              Entries(dir.path()));
}

// Pages that cannot be replaced by a new file but can be rewritten: they are
// rewritten in place. Each write runs in a child process, which can drop root's
// power over permissions or mount a file at the page's name for itself alone.
TEST_F(HtmlerPageTest, PagesThatCannotBeReplacedAreWrittenInPlace)
{
    struct Case {
        const char* what;
        bool unprivileged;    // written as an unprivileged user
        bool mounted;         // mounted.html is bind-mounted at the page's name
        const char* written;  // the file that must hold the new page
    } cases[] = {
        {"a folder without write permission", true, false, "out/page.html"},
        {"a file mounted at the page's name", false, true, "mounted.html"},
    };
    const std::string out = dir.Path("out");
    const std::string tplFolder = dir.Path("tpl");
    const std::string page = out + "/page.html";
    const std::string mounted = dir.Path("mounted.html");
    const std::string errorFile = tplFolder + "/error.txt";
    dir.Write("tpl/page.tpl", "page", 0644);
    ASSERT_EQ(0, chmod(tplFolder.c_str(), 0777));  // for the work file
    htmler.SetTplFileName(tplFolder + "/page.tpl");
    htmler.SetFileName(page);
    const std::string expected = std::string("page") + kRenderedFooter;

    for (const Case& c : cases) {
        dir.Write("out/page.html", "old page", 0666);
        dir.Write("mounted.html", "old page", 0666);
        unlink(errorFile.c_str());
        ASSERT_EQ(0, chmod(out.c_str(), c.unprivileged ? 0555 : 0755)) << c.what;

        const pid_t child = fork();
        ASSERT_NE(-1, child) << c.what;
        if (child == 0) {
            if (c.unprivileged && geteuid() == 0 &&
                (setgroups(0, nullptr) != 0 || setresgid(65534, 65534, 65534) != 0 ||
                 setresuid(65534, 65534, 65534) != 0))
                _exit(2);
            if (c.mounted &&
                (unshare(CLONE_NEWNS) != 0 ||
                 mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                 mount(mounted.c_str(), page.c_str(), nullptr, MS_BIND, nullptr) != 0))
                _exit(77);
            const int result = htmler.WriteHtml(pingers);
            if (result != 0)
                e2e::WriteFile(errorFile, htmler.GetStrError());
            _exit(result == 0 ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(child, waitpid(child, &status, 0)) << c.what;
        chmod(out.c_str(), 0755);
        ASSERT_TRUE(WIFEXITED(status)) << c.what << ": status " << status;
        if (WEXITSTATUS(status) == 77) {
            std::printf("%s: skipped, this process may not mount\n", c.what);
            continue;
        }
        EXPECT_EQ(0, WEXITSTATUS(status)) << c.what << ": " << e2e::ReadFile(errorFile);
        EXPECT_EQ(expected, e2e::ReadFile(dir.Path(c.written))) << c.what;
        EXPECT_EQ(std::set<std::string>{"page.html"}, Entries(out)) << c.what;
    }
}

}  // namespace
