#include "alarm_script.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "e2e/temp_dir.h"
#include "pinger.h"
#include "pinger_test_support.h"

namespace {

using e2e::FileExists;
using e2e::ReadFile;
using e2e::TempDir;

// The texts a configuration may hold that the shell would otherwise interpret.
const char* const kAwkwardTexts[] = {
    "",
    "plain text",
    "double \" quote",
    "back\\slash",
    "trailing backslash \\",
    "\\\"",
    "dollar $HOME ${HOME} $1 $$",
    "back`quote` `id`",
    "$(touch PWNED)",
    "`touch PWNED`",
    "single ' quote",
    "glob * ? [a]",
    "; touch PWNED; #",
    "line\nbreak",
    "tab\there",
    "! history",
    "\xd0\x9a\xd0\xb8\xd1\x97\xd0\xb2 KOI8 \xeb\xc9\xa7\xd7",
};

TEST(QuoteScriptArg, EscapesTheFourSpecialCharacters)
{
    static const struct {
        const char* text;
        const char* quoted;
    } cases[] = {
        {"", "\"\""},
        {"abc", "\"abc\""},
        {"a\"b", "\"a\\\"b\""},
        {"a\\b", "\"a\\\\b\""},
        {"$x", "\"\\$x\""},
        {"`id`", "\"\\`id\\`\""},
        {"it's", "\"it's\""},
        {"a\nb!", "\"a\nb!\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.quoted, QuoteScriptArg(c.text)) << "text: " << c.text;
}

TEST(QuoteScriptArg, ShellReceivesEveryTextLiterally)
{
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    for (const char* text : kAwkwardTexts) {
        const std::string out = dir.Path("out");
        const std::string command = "cd '" + dir.path() + "' && printf '%s' " + QuoteScriptArg(text) + " > out";
        RunShellCommand(command);
        EXPECT_EQ(text, ReadFile(out)) << "command: " << command;
    }
    EXPECT_FALSE(FileExists(dir.Path("PWNED")));
}

TEST(RunShellCommand, WaitsForTheCommandAndReturnsItsStatus)
{
    TempDir dir;
    const std::string done = dir.Path("done");
    const int status = RunShellCommand("sleep 0.2; touch '" + done + "'; exit 3");
    EXPECT_TRUE(FileExists(done));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(3, WEXITSTATUS(status));

    const int missing = RunShellCommand("/nonexistent/script 2>/dev/null");
    ASSERT_TRUE(WIFEXITED(missing));
    EXPECT_EQ(127, WEXITSTATUS(missing));
}

volatile sig_atomic_t interrupts = 0;
void CountInterrupt(int) { interrupts = interrupts + 1; }

// system() ignores SIGINT in the caller while the command runs; a SIGINT meant to
// stop the daemon would be lost.
TEST(RunShellCommand, SignalToTheCallerDuringTheCommandIsNotLost)
{
    struct sigaction handler {}, old {};
    handler.sa_handler = CountInterrupt;
    sigemptyset(&handler.sa_mask);
    ASSERT_EQ(0, sigaction(SIGINT, &handler, &old));
    interrupts = 0;

    RunShellCommand("kill -INT $PPID; sleep 0.1");
    const int seen = interrupts;
    sigaction(SIGINT, &old, nullptr);
    EXPECT_EQ(1, seen);
}

TEST(RunShellCommand, ChildStartsWithDefaultSignalsAndNoExtraDescriptors)
{
    TempDir dir;
    const int leaked = open("/dev/null", O_RDONLY);  // no close-on-exec
    ASSERT_GE(leaked, 3);

    struct sigaction ignore {}, oldInt {}, oldPipe {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &oldInt);
    sigaction(SIGPIPE, &ignore, &oldPipe);
    sigset_t block, oldMask;
    sigemptyset(&block);
    sigaddset(&block, SIGTERM);
    sigaddset(&block, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &block, &oldMask);

    const std::string out = dir.Path("status");
    // The shell's own state, seen by the command that replaces it.
    RunShellCommand("exec > '" + out + "'; [ -e /proc/$$/fd/" + std::to_string(leaked) +
                    " ] && echo leaked; exec grep -E '^Sig(Blk|Ign)' /proc/self/status");

    pthread_sigmask(SIG_SETMASK, &oldMask, nullptr);
    sigaction(SIGINT, &oldInt, nullptr);
    sigaction(SIGPIPE, &oldPipe, nullptr);
    close(leaked);

    EXPECT_EQ("SigBlk:\t0000000000000000\nSigIgn:\t0000000000000000\n", ReadFile(out));
}

// ---------------------------------------------------------------------------
// Whole commands of PINGER through the real shell.

// The scripts run with the test's temporary directory as working directory, so that
// a quoting fault (a "$(touch PWNED)" that the shell executes) leaves its file there
// and not in the build folder, where it would fail every later run.
class RealScriptTest : public ::testing::Test {
protected:
    RealScriptTest()
    {
        PINGER::SetScriptRunner(nullptr);
        char* cwd = getcwd(nullptr, 0);
        if (cwd != nullptr)
            previousDir = cwd;
        free(cwd);
        EXPECT_EQ(0, chdir(dir.path().c_str())) << dir.path();
    }
    ~RealScriptTest() override { EXPECT_EQ(0, chdir(previousDir.c_str())) << previousDir; }

    // Writes a script that stores its arguments, NUL-terminated, in "args".
    std::string WriteRecordingScript()
    {
        return dir.Write("record args.sh",
                         "#!/bin/sh\nprintf '%s\\0' \"$@\" > '" + dir.Path("args") + "'\n", 0755);
    }

    std::vector<std::string> RecordedArgs() const
    {
        std::vector<std::string> args;
        const std::string all = ReadFile(dir.Path("args"));
        size_t start = 0;
        for (size_t end; (end = all.find('\0', start)) != std::string::npos; start = end + 1)
            args.push_back(all.substr(start, end - start));
        return args;
    }

    ScopedPingerSeams seams;
    TempDir dir;
    std::string previousDir;
};

TEST_F(RealScriptTest, ScriptReceivesTheConfiguredTextsLiterally)
{
    const std::string script = WriteRecordingScript();
    // The script path holds a blank: the configured command is used as it stands, so
    // the operator quotes it.
    PINGER::SetScriptName("'" + script + "'");

    PingerParams params = MakeParams("10.0.0.7");
    params.address = "a\"b\\c$d`e $(touch PWNED)";
    params.description = "";
    std::vector<std::string> expected = {"Alive", "10.0.0.7", params.address, ""};
    const size_t texts = sizeof kAwkwardTexts / sizeof kAwkwardTexts[0];
    for (size_t n = 0; n < 8; ++n) {
        params.bits[n].name_1 = kAwkwardTexts[(2 * n) % texts];
        params.bits[n].name_0 = kAwkwardTexts[(2 * n + 1) % texts];
        params.bits[n].normalValue = static_cast<int>(n % 2);
        expected.push_back(n % 2 == 0 ? "1" : "0");
        expected.push_back(n % 2 == 0 ? params.bits[n].name_1 : params.bits[n].name_0);
    }
    expected.push_back("36.0");

    PINGER pinger(params, 0);
    pinger.Update(0, 36, 1);
    EXPECT_EQ(expected, RecordedArgs());
    EXPECT_FALSE(FileExists(dir.Path("PWNED")));
}

// Runs one Alive event of a pinger with the script /bin/echo and returns what the
// script wrote to standard output.
std::string EchoAlive(int quiet, const TempDir& dir)
{
    PINGER::SetScriptName("/bin/echo");
    PingerParams params = MakeParams("10.0.0.7");
    params.address = "Main st";
    params.description = "rack";
    PINGER pinger(params, quiet);

    const std::string out = dir.Path("stdout");
    fflush(stdout);
    const int saved = dup(1);
    const int file = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(file, 1);
    close(file);
    pinger.Update(0, 36, 1);
    dup2(saved, 1);
    close(saved);
    return ReadFile(out);
}

TEST_F(RealScriptTest, ForegroundScriptOutputReachesStandardOutput)
{
    EXPECT_EQ("Alive 10.0.0.7 Main st rack 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 36.0\n", EchoAlive(0, dir));
}

TEST_F(RealScriptTest, QuietScriptOutputIsDiscarded)
{
    EXPECT_EQ("", EchoAlive(1, dir));
}

}  // namespace
