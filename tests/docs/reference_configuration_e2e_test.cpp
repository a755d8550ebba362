// Every configuration example of the operator's reference (docs/*.md) against a running
// korvelin_fg: the texts it reads, as its page shows them, or the messages with which it
// refuses to start, compared byte for byte with what the reference shows. See
// reference_doc.h for how the examples are written.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <climits>
#include <sstream>
#include <string>

#include "e2e/harness.h"
#include "reference_doc.h"

namespace {

using reference_doc::Example;

// The rest of the Pinger section the example opens, and the seven top-level keys.
std::string RestOfConfiguration()
{
    std::string rest;
    for (int n = 0; n < 8; ++n) {
        const std::string bit = "Bit" + std::to_string(n);
        rest += "    <" + bit + ">\n        Order " + std::to_string(n) + "\n    </" + bit + ">\n";
    }
    return rest +
           "</Pinger>\n"
           "Script_name ./alarm.sh\n"
           "Tpl_file_name ./page.tpl\n"
           "Output_file_name ./page.html\n"
           "Html_encoding utf-8\n"
           "Update_web_page_period 5\n"
           "Ping_warning_timeout 10\n"
           "Ping_timeout 20\n";
}

// The pinger's texts that are not empty, one "key: text" line each, and nothing else: the
// break outside the loop leaves out the daemon's footer.
const char kTextsTemplate[] =
    "<TMPL_LOOP PING_INFO>"
    "<TMPL_IF Name>name: <TMPL_VAR Name>\n</TMPL_IF>"
    "<TMPL_IF Address>Address: <TMPL_VAR Address>\n</TMPL_IF>"
    "<TMPL_IF Descr>Description: <TMPL_VAR Descr>\n</TMPL_IF>"
    "</TMPL_LOOP><TMPL_BREAK ISTRUE('1')>";

// Each line of `text` with `prefix` before it.
std::string Prefixed(const std::string& prefix, const std::string& text)
{
    std::istringstream in(text);
    std::string line, out;
    while (std::getline(in, line))
        out += prefix + line + "\n";
    return out;
}

std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); !from.empty() && at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

class ConfigurationExample : public e2e::Test, public ::testing::WithParamInterface<Example> {};

TEST_P(ConfigurationExample, DaemonReadsOrRefusesAsShown)
{
    const Example& e = GetParam();
    ASSERT_EQ("", e.problem) << e.where;
    const std::string conf = e.tmpl + RestOfConfiguration();
    dir().Write("korvelin.conf", conf);
    dir().Write("page.tpl", kTextsTemplate);
    char real[PATH_MAX];
    ASSERT_NE(nullptr, realpath(dir().path().c_str(), real)) << dir().path();

    e2e::ProcessOptions options;
    options.argv = {e2e::ProgramPath("korvelin_fg"), "korvelin.conf"};
    options.cwd = dir().path();
    std::string got;
    if (e.expectError) {
        const e2e::CommandResult r = e2e::RunCommand(options, std::chrono::seconds(10));
        ASSERT_TRUE(r.started) << e.where << ": " << r.error;
        got = Replaced(Prefixed("standard error: ", r.err) + Prefixed("standard output: ", r.out), real,
                       "/etc/korvelin");
        EXPECT_EQ(255, r.exit_code) << e.where << ": " << r.Describe();
    } else {
        e2e::Process* daemon = Start(options);
        ASSERT_TRUE(daemon) << e.where;
        // The page is replaced whole, so one that is not empty is complete.
        const bool written = e2e::WaitUntil([&] { return !dir().Read("page.html").empty() || !daemon->IsRunning(); });
        got = daemon->IsRunning() ? dir().Read("page.html")
                                  : Prefixed("standard error: ", daemon->Stderr()) +
                                        Prefixed("standard output: ", daemon->Stdout());
        EXPECT_TRUE(written) << e.where << ": no page written";
    }
    EXPECT_EQ(e.expected, got) << e.where << ": the daemon " << (e.expectError ? "says" : "reads")
                               << " other than the reference shows\n--- configuration ---\n"
                               << conf << "--- reference shows ---\n"
                               << e.expected << "--- the daemon gives ---\n"
                               << got;
}

INSTANTIATE_TEST_SUITE_P(Docs, ConfigurationExample, ::testing::ValuesIn(reference_doc::ConfigurationExamples()),
                         [](const ::testing::TestParamInfo<Example>& info) { return info.param.name; });

}  // namespace
