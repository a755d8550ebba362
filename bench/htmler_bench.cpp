// The cost of one status page write, which holds the pinger mutex while it runs:
// HTMLER::WriteHtml with the example template (variable tree, work copy, parse,
// bind, render, page file) for 100, 1000 and 10000 pingers, beside a hand-written
// builder that writes the same page, byte for byte, from the same pingers.
//
// "per_pinger" is the time of one write divided by the number of pingers.
// Run from anywhere: bench/htmler_bench (the example template is found through
// the path compiled in).
#include <benchmark/benchmark.h>
#include <arpa/inet.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "alarm_script.h"
#include "common.h"
#include "htmler.h"
#include "pinger.h"
#include "pinger_params.h"

#ifndef KORVELIN_EXAMPLE_TEMPLATE
#error "KORVELIN_EXAMPLE_TEMPLATE must name examples/korvelin.tpl"
#endif

namespace {

class NoScripts : public SCRIPT_RUNNER {
public:
    void Run(const std::string&) override {}
};

std::string ReadAll(const std::string& path)
{
    std::string text;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buf[65536];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0)
            text.append(buf, n);
        std::fclose(f);
    }
    return text;
}

void Die(const std::string& why)
{
    std::fprintf(stderr, "htmler_bench: %s\n", why.c_str());
    std::_Exit(1);  // keeps the workspace for a look
}

// A working directory of its own, removed at exit.
struct Workspace {
    std::string dir;
    Workspace()
    {
        char name[] = "/tmp/htmler_bench.XXXXXX";
        if (mkdtemp(name) == nullptr)
            Die("cannot create a temporary directory");
        dir = name;
    }
    ~Workspace()
    {
        for (const char* f : {"/page.tpl", "/page.tpl.tpl", "/page.html", "/hand.html"})
            unlink((dir + f).c_str());
        rmdir(dir.c_str());
    }
};

Workspace& Work()
{
    static Workspace work;
    return work;
}

// n pingers in the states a real page shows: live with inputs in and out of
// their normal state, warning, dead after sending, never sent, format 1.
std::vector<PINGER> MakePingers(int n)
{
    static NoScripts noScripts;
    PINGER::SetScriptRunner(&noScripts);
    std::vector<PINGER> pingers;
    pingers.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        PingerParams params;
        params.ip = htonl(0x0A000000u + static_cast<unsigned>(i) + 1);
        params.name = "Pinger " + std::to_string(i + 1) + " <boiler & pumps>";
        params.address = "Building " + std::to_string(i % 40) + ", floor " + std::to_string(i % 7);
        params.description = "Pump and boiler controller";
        params.temperature.minTemp = 5;
        params.temperature.maxTemp = 45;
        params.temperature.disabled = i % 11 == 0;
        const char* names[] = {"Door", "Smoke detector", "Mains power", "Water", "", "", "", ""};
        for (int b = 0; b < 8; ++b) {
            params.bits[b].name = names[b];
            params.bits[b].order = b;
            params.bits[b].name_1 = "ok";
            params.bits[b].name_0 = "ALARM";
            params.bits[b].disabled = b >= 6;
        }
        pingers.emplace_back(params, 0);
        PINGER& p = pingers.back();
        switch (i % 5) {
        case 0:
            break;  // never sent
        case 1:
            p.Update(1, 20 + i % 30, 1);
            break;
        default:
            p.Update(static_cast<char>(i & 0xFF), 10 + i % 40, 2);
            p.Update(static_cast<char>(i & 0x0F), 10 + i % 40, 2);
            break;
        }
    }
    return pingers;
}

void AppendHtmlEscaped(std::string& out, const std::string& text)
{
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#039;"; break;
        default: out += c;
        }
    }
}

// The example template cut at its tags: text[i] comes before tag[i].
struct Pieces {
    std::vector<std::string> text;
    std::vector<std::string> tag;
};

Pieces Cut(const std::string& tpl)
{
    Pieces p;
    size_t at = 0;
    for (;;) {
        size_t open = tpl.find("<TMPL_", at);
        const size_t close = tpl.find("</TMPL_", at);
        if (close < open)
            open = close;
        if (open == std::string::npos)
            break;
        const size_t end = tpl.find('>', open);
        p.text.push_back(tpl.substr(at, open - at));
        p.tag.push_back(tpl.substr(open, end + 1 - open));
        at = end + 1;
    }
    p.text.push_back(tpl.substr(at));
    return p;
}

// The tags of the example template in the order the builder below fills them.
const std::vector<std::string> kTags = {
    "<TMPL_VAR HTMLESCAPE(Html_encoding)>", "<TMPL_VAR update_period>",
    "<TMPL_VAR pingers_num>", "<TMPL_VAR update_period>", "<TMPL_UNLESS PING_INFO>",
    "</TMPL_UNLESS>", "<TMPL_IF PING_INFO>", "<TMPL_LOOP PING_INFO>",
    "<TMPL_VAR PingerStatus>", "<TMPL_VAR PingNumber>", "<TMPL_VAR HTMLESCAPE(Name)>",
    "<TMPL_VAR Version>", "<TMPL_VAR IP>", "<TMPL_VAR HTMLESCAPE(Address)>",
    "<TMPL_VAR HTMLESCAPE(Descr)>", "<TMPL_VAR PingerStatus>", "<TMPL_VAR LastUpdateTime>",
    "<TMPL_VAR AvrgUpdateTime>", "<TMPL_VAR TemperatureState>", "<TMPL_VAR Temperature>",
    "<TMPL_VAR Bit0State>", "<TMPL_VAR HTMLESCAPE(Bit0)>", "<TMPL_VAR Bit1State>",
    "<TMPL_VAR HTMLESCAPE(Bit1)>", "<TMPL_VAR Bit2State>", "<TMPL_VAR HTMLESCAPE(Bit2)>",
    "<TMPL_VAR Bit3State>", "<TMPL_VAR HTMLESCAPE(Bit3)>", "<TMPL_VAR Bit4State>",
    "<TMPL_VAR HTMLESCAPE(Bit4)>", "<TMPL_VAR Bit5State>", "<TMPL_VAR HTMLESCAPE(Bit5)>",
    "<TMPL_VAR Bit6State>", "<TMPL_VAR HTMLESCAPE(Bit6)>", "<TMPL_VAR Bit7State>",
    "<TMPL_VAR HTMLESCAPE(Bit7)>", "</TMPL_LOOP>", "</TMPL_IF>"};

// Index of the first row tag and of the loop's end in kTags.
constexpr size_t kRowFirst = 8;
constexpr size_t kLoopEnd = 36;

const char kVersion[] = "Korvelin v.2.03 /Linux x32";

// The page the example template gives, written by hand: the same values, the
// same formats, the same file write.
void HandWrittenPage(const Pieces& p, const std::vector<PINGER>& pingers, const std::string& file)
{
    std::string out;
    std::string num;
    out += p.text[0];
    AppendHtmlEscaped(out, "utf-8");
    out += p.text[1];
    out += "5";
    out += p.text[2];
    out += x2str(pingers.size(), num);
    out += p.text[3];
    out += "5";
    out += p.text[4];
    if (pingers.empty())
        out += p.text[5];
    out += p.text[6];
    if (!pingers.empty()) {
        out += p.text[7];
        int number = 0;
        for (const PINGER& ping : pingers) {
            // Each value goes straight into the page, followed by the text
            // that comes after its tag.
            size_t next = kRowFirst + 1;
            auto put = [&](const std::string& value) {
                out += value;
                out += p.text[next++];
            };
            auto putEscaped = [&](const std::string& value) {
                AppendHtmlEscaped(out, value);
                out += p.text[next++];
            };
            const bool recvd = ping.IsPacketRecvd();
            char buf[512];
            out += p.text[kRowFirst];
            const std::string status = ping.GetStatusName();
            put(status);
            put(x2str(++number, num));
            putEscaped(ping.GetName());
            put(ping.GetVersion() == 0 ? "-" : x2str(ping.GetVersion(), num));
            put(inet_ntostr(ping.GetIP()));
            putEscaped(ping.GetAddress());
            putEscaped(ping.GetDescr());
            put(status);
            put(recvd ? LogDate(static_cast<long>(ping.GetLastUpdateTime())) : "---");
            std::snprintf(buf, sizeof(buf), "%.3f", ping.GetAvrgUpdateTime());
            put(recvd && ping.GetStatus() != PINGER::STATUS_DEAD ? buf : "---");
            put(ping.GetTempDisabled() || ping.GetVersion() == 1
                    ? "temperature_disabled"
                    : ping.IsTempStatusOk() ? "TemperatureStateOk" : "TemperatureStateError");
            std::snprintf(buf, sizeof(buf), "%.1f", ping.GetTemp());
            put(ping.GetVersion() == 2 && !ping.GetTempDisabled() && recvd ? buf : "---");
            for (int b = 0; b < 8; ++b) {
                const PINGER_BIT& in = ping.GetBit(b);
                if (!recvd || in.GetDisabled()) {
                    put(recvd ? "_disabled" : "1");
                    put("---");
                } else {
                    std::string text = in.GetName();
                    if (!text.empty())
                        text += ' ';
                    put(in.GetState() ? "1" : "0");
                    putEscaped(text + in.GetStateName());
                }
            }
        }
        out += p.text[kLoopEnd + 1];
    }
    out += p.text[kLoopEnd + 2];
    const std::string footer = body_tpl;
    const size_t version = footer.find("<TMPL_var ProgVersion>");
    out += footer.substr(0, version);
    out += kVersion;
    out += footer.substr(version + 22);

    FILE* f = std::fopen(file.c_str(), "wt");
    if (f == nullptr || std::fwrite(out.data(), 1, out.size(), f) != out.size())
        Die("cannot write " + file);
    std::fclose(f);
}

const Pieces& ExamplePieces()
{
    static const Pieces pieces = [] {
        const std::string tpl = ReadAll(KORVELIN_EXAMPLE_TEMPLATE);
        Pieces p = Cut(tpl);
        if (p.tag != kTags)
            Die("the example template's tags changed: update the hand-written builder");
        std::FILE* f = std::fopen((Work().dir + "/page.tpl").c_str(), "wb");
        if (f == nullptr || std::fwrite(tpl.data(), 1, tpl.size(), f) != tpl.size())
            Die("cannot copy the example template");
        std::fclose(f);
        return p;
    }();
    return pieces;
}

HTMLER& Writer()
{
    static HTMLER* htmler = [] {
        HTMLER* h = new HTMLER;
        h->SetHTMLUpdatePeriod(5);
        h->SetHTMLEncoding("utf-8");
        h->SetTplFileName(Work().dir + "/page.tpl");
        h->SetFileName(Work().dir + "/page.html");
        return h;
    }();
    return *htmler;
}

// Both builders must give the same page, or the comparison means nothing.
void CheckSamePage(const std::vector<PINGER>& pingers)
{
    if (Writer().WriteHtml(pingers) != 0)
        Die("WriteHtml failed: " + Writer().GetStrError());
    HandWrittenPage(ExamplePieces(), pingers, Work().dir + "/hand.html");
    if (ReadAll(Work().dir + "/page.html") != ReadAll(Work().dir + "/hand.html"))
        Die("the hand-written page differs from WriteHtml's (see " + Work().dir + ")");
}

void PerPinger(benchmark::State& state)
{
    state.counters["per_pinger"] = benchmark::Counter(
        static_cast<double>(state.range(0)),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Resident memory of the process in MiB, from /proc/self/statm.
double ResidentMiB()
{
    long pages = 0;
    long resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

void BM_WriteHtml(benchmark::State& state)
{
    const std::vector<PINGER> pingers = MakePingers(static_cast<int>(state.range(0)));
    ExamplePieces();
    CheckSamePage(pingers);
    for (auto _ : state) {
        if (Writer().WriteHtml(pingers) != 0)
            Die("WriteHtml failed: " + Writer().GetStrError());
    }
    PerPinger(state);
    // What the process keeps resident after these page writes (the pingers and
    // everything the allocator holds on to included).
    state.counters["rss_MiB"] = ResidentMiB();
}

void BM_HandWrittenPage(benchmark::State& state)
{
    const std::vector<PINGER> pingers = MakePingers(static_cast<int>(state.range(0)));
    const Pieces& pieces = ExamplePieces();
    CheckSamePage(pingers);
    const std::string file = Work().dir + "/hand.html";
    for (auto _ : state)
        HandWrittenPage(pieces, pingers, file);
    PerPinger(state);
}

BENCHMARK(BM_WriteHtml)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HandWrittenPage)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

// The daemon tunes the allocator for its page writes at start-up; the two
// builders are measured under the same setting.
int main(int argc, char** argv)
{
    KeepPageWriterMemory();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
