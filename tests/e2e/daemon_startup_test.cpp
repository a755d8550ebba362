// Start-up of korvelin_fg and korvelin: failures with their messages and
// statuses, the output page check, the default configuration path and the
// daemon build's detaching.
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "e2e/daemon_support.h"

namespace {

using daemon_e2e::OnePinger;
using StartupTest = daemon_e2e::DaemonTest;

// Each case runs under both builds, which must refuse it the same way: status 255, exactly the
// given standard output, and no page.html left in the folder.
TEST_F(StartupTest, RefusedStartsPrintTheirMessageAndEndWith255) {
  const std::string good = daemon_e2e::ConfigText(OnePinger("/bin/true"));
  static const struct {
    const char* label;
    std::vector<std::string> args;  // after the program; "@" is the folder
    std::string config;             // written to @/korvelin.conf when not empty
    std::string out;
    // An empty err_part always matches, since find("") returns 0.
    std::string err_part;           // expected inside standard error
  } cases[] = {
      {"two arguments", {"a.conf", "b.conf"}, good, "Too many parameters\n", ""},
      {"missing configuration", {"@/none.conf"}, "",
       "ReadSettings error: Cannot read file '@/none.conf'\n", "CONFDOC: realpath("},
      {"bad value", {"@/korvelin.conf"}, good + "Ping_timeout 0\n",
       "ReadSettings error: Incorrect Ping_timeout value: '0'\n", ""},
      {"unknown key", {"@/korvelin.conf"}, good + "Log_name x.log\n",
       "ReadSettings error: Unknown parameter'Log_name'\n", ""},
      {"unwritable output page", {"@/korvelin.conf"},
       good + "Output_file_name no/such/dir/page.html\n",
       "Cannot write file 'no/such/dir/page.html'. Check permissions\n", ""},
      {"output page is a directory", {"@/korvelin.conf"}, good + "Output_file_name .\n",
       "Cannot write file '.'. Check permissions\n", ""},
  };
  // Takes the text by value and replaces every '@' with the folder's path, so "@/none.conf"
  // becomes "<folder>/none.conf" both in the arguments and in the expected message.
  auto at = [&](std::string text) {
    for (size_t p = text.find('@'); p != std::string::npos; p = text.find('@'))
      text.replace(p, 1, dir().path());
    return text;
  };
  for (const std::string program : {"korvelin_fg", "korvelin"}) {
    for (const auto& c : cases) {
      // The file is not removed between cases or programs; the case with no configuration names a
      // different file, so whatever an earlier case left in korvelin.conf does not matter to it.
      if (!c.config.empty()) dir().Write("korvelin.conf", c.config);
      e2e::ProcessOptions options;
      options.argv = {e2e::ProgramPath(program)};
      for (const std::string& a : c.args) options.argv.push_back(at(a));
      // Relative paths in the configuration, such as no/such/dir/page.html or ".", resolve inside
      // the test's folder.
      options.cwd = dir().path();
      e2e::CommandResult r = e2e::RunCommand(options);
      EXPECT_EQ(r.exit_code, 255) << program << ", " << c.label << ": " << r.Describe();
      EXPECT_EQ(r.out, at(c.out)) << program << ", " << c.label;
      EXPECT_NE(r.err.find(c.err_part), std::string::npos)
          << program << ", " << c.label << ": " << r.err;
      // page.html is the output name ConfigText writes by default; none of these refused starts
      // may create it.
      EXPECT_FALSE(e2e::FileExists(dir().Path("page.html"))) << program << ", " << c.label;
    }
  }
}

TEST_F(StartupTest, PortInUseIsABindError) {
  e2e::UdpSocket holder;
  std::string error;
  // The holder lives until the test ends, so both programs find the port already taken on
  // 127.0.0.1.
  ASSERT_TRUE(holder.Bind("127.0.0.1", 4000, &error)) << error;
  for (const std::string program : {"korvelin_fg", "korvelin"}) {
    e2e::CommandResult r = e2e::RunCommand(DaemonOptions(OnePinger("/bin/true"), program));
    EXPECT_EQ(r.exit_code, 255) << program << ": " << r.Describe();
    // The bind failure goes to standard error, unlike the configuration messages of the previous
    // test, which are expected on standard output.
    EXPECT_EQ(r.err, "Bind error: Address already in use\n") << program;
    EXPECT_EQ(r.out, "") << program;
    // The page check comes after the socket: the page is not touched.
    EXPECT_FALSE(e2e::FileExists(dir().Path("page.html"))) << program;
  }
}

TEST_F(StartupTest, PageInAFolderWithoutWritePermissionStopsTheStart) {
  // As an unprivileged user in the test's folder (root's, mode 0755).
  dir().Write("korvelin.conf", daemon_e2e::ConfigText(OnePinger("/bin/true")));
  for (const std::string program : {"korvelin_fg", "korvelin"}) {
    e2e::ProcessOptions options;
    options.argv = {e2e::ProgramPath(program), "korvelin.conf"};
    options.cwd = dir().path();
    // The same ids that ChildCanRunAsAnotherUser checks; this user must not be able to create
    // page.html in the folder.
    options.uid = 65534;
    options.gid = 65534;
    e2e::CommandResult r = e2e::RunCommand(options);
    EXPECT_EQ(r.exit_code, 255) << program << ": " << r.Describe();
    EXPECT_EQ(r.out, "Cannot write file 'page.html'. Check permissions\n") << program;
    EXPECT_FALSE(e2e::FileExists(dir().Path("page.html"))) << program;
  }
}

// No configuration argument: with korvelin.conf in its working directory, korvelin_fg still starts
// and binds the port.
TEST_F(StartupTest, ReadsTheDefaultConfigurationAndReplacesThePage) {
  dir().Write("korvelin.conf", daemon_e2e::ConfigText(OnePinger("/bin/true")));
  // Stale content that the start must remove.
  dir().Write("page.html", "an old page");
  e2e::ProcessOptions options;
  options.argv = {e2e::ProgramPath("korvelin_fg")};
  options.cwd = dir().path();
  e2e::Process* daemon = Start(options);
  ASSERT_TRUE(daemon);
  ASSERT_TRUE(e2e::WaitUntil([] { return e2e::IsUdpPortBound(4000); }))
      << daemon->Describe() << "\n" << daemon->Stdout();
  // Emptied by the start-up check, then the first page (with no template: the
  // footer alone).
  EXPECT_TRUE(e2e::WaitUntil([&] {
    return dir().Read("page.html").find("</html>") != std::string::npos;
  }));
  // The old text must be gone, not merely followed by the new page.
  EXPECT_EQ(dir().Read("page.html").find("an old page"), std::string::npos);
  EXPECT_TRUE(daemon->IsRunning());
}

// The started korvelin returns 0 while a separate process keeps port 4000 and runs the alarm
// script.
TEST_F(StartupTest, DaemonBuildReturnsAtOnceWhileItsChildRuns) {
  e2e::ProcessOptions options =
      DaemonOptions(OnePinger(daemon_e2e::WriteRecorderScript(dir())), "korvelin");
  // Captures the started process's standard output in a known file, checked at the end for script
  // output.
  options.stdout_path = dir().Path("korvelin.stdout");
  e2e::Process* parent = Start(options);
  ASSERT_TRUE(parent);
  ASSERT_TRUE(parent->WaitExit(e2e::kDefaultTimeout)) << "korvelin did not return";
  EXPECT_EQ(parent->exit_code(), 0) << parent->Describe();

  pid_t child = -1;
  // Polls until some process holds the port; the assignment inside the lambda keeps the pid found.
  ASSERT_TRUE(e2e::WaitUntil([&] { return (child = daemon_e2e::DaemonPortOwner()) > 0; }))
      << "nobody holds port 4000";
  EXPECT_NE(child, parent->pid());
  EXPECT_TRUE(e2e::ProcessAlive(child));
  // Detached (the parent may return before the child has got that far): a
  // session of its own, standard error on /dev/null.
  auto stderr_target = [child] {
    // readlink adds no terminator and returns -1 on failure; the length is clamped to 0, so a
    // failed read gives an empty string.
    char link[256] = "";
    const ssize_t n = readlink(("/proc/" + std::to_string(child) + "/fd/2").c_str(), link,
                               sizeof link - 1);
    return std::string(link, n > 0 ? static_cast<size_t>(n) : 0);
  };
  // getsid equal to the pid means the child leads a session of its own.
  EXPECT_TRUE(e2e::WaitUntil([&] { return getsid(child) == child; }))
      << "session " << getsid(child) << ", pid " << child;
  EXPECT_TRUE(e2e::WaitUntil([&] { return stderr_target() == "/dev/null"; }))
      << stderr_target();

  // It works: a datagram runs the script, whose output is discarded.
  ASSERT_TRUE(daemon_e2e::SendFormat2("127.0.0.2", 0, 36));
  std::vector<daemon_e2e::Call> calls = WaitForCalls(1);
  EXPECT_EQ(daemon_e2e::Events(calls), std::vector<std::string>{"Alive"});

  // As in DetachedOrphanIsAdoptedAndCanBeWaitedFor, the detached process becomes a child of the
  // test process once its parent has exited, so it can be signalled and reaped here.
  ASSERT_EQ(kill(child, SIGTERM), 0);
  int status = 0;
  ASSERT_TRUE(e2e::WaitChildExit(child, e2e::kDefaultTimeout, &status)) << "child did not end";
  // A SIGTERM shutdown must be a normal exit with status 0, not death by the signal.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
  // The script's SCRIPT-OUT line must not reach the file that captured the started process's
  // output.
  EXPECT_EQ(e2e::ReadFile(dir().Path("korvelin.stdout")).find("SCRIPT-OUT"), std::string::npos)
      << e2e::ReadFile(dir().Path("korvelin.stdout"));
}

TEST_F(StartupTest, ForegroundBuildLeavesTheScriptOutputOnItsStandardOutput) {
  e2e::Process* daemon = StartListening(OnePinger(daemon_e2e::WriteRecorderScript(dir())));
  ASSERT_TRUE(daemon);
  // Same session as the test process: the foreground build stays attached.
  EXPECT_EQ(getsid(daemon->pid()), getsid(0)) << "korvelin_fg must not detach";
  ASSERT_TRUE(daemon_e2e::SendFormat2("127.0.0.2", 0, 36));
  EXPECT_TRUE(e2e::WaitUntil([&] {
    // The script writes to the daemon's standard output, so its line appears in the daemon's
    // captured output.
    return daemon->Stdout().find("SCRIPT-OUT Alive\n") != std::string::npos;
  })) << daemon->Stdout();
}

// The shipped example (what scripts/run-example.sh runs): its configuration
// is accepted and its alarm script prints the events.
TEST_F(StartupTest, ShippedExampleRunsAndItsScriptPrintsEvents) {
  // Both files are copied with mode 0755 so that alarm.sh can run; the configuration's relative
  // paths then resolve in the test's folder.
  for (const char* name : {"korvelin.conf", "alarm.sh"}) {
    const std::string text = e2e::ReadFile(std::string(KORVELIN_EXAMPLES_DIR) + "/" + name);
    ASSERT_FALSE(text.empty()) << name;
    dir().Write(name, text, 0755);
  }
  e2e::ProcessOptions options;
  options.argv = {e2e::ProgramPath("korvelin_fg"), "./korvelin.conf"};
  options.cwd = dir().path();
  e2e::Process* daemon = Start(options);
  ASSERT_TRUE(daemon);
  ASSERT_TRUE(e2e::WaitUntil([] { return e2e::IsUdpPortBound(4000); }))
      << daemon->Describe() << "\n" << daemon->Stdout();

  for (uint8_t inputs : {0x00, 0x01, 0x03}) ASSERT_TRUE(daemon_e2e::SendFormat2("127.0.0.1", inputs, 36));
  EXPECT_TRUE(e2e::WaitUntil([&] {
    // The Bit1 line comes from the last datagram, so once it shows, the output from the earlier
    // ones is expected to be there as well.
    return daemon->Stdout().find(" Bit1 127.0.0.1 ") != std::string::npos;
  })) << daemon->Stdout();
  const std::string out = daemon->Stdout();
  EXPECT_NE(out.find(" Alive 127.0.0.1 \"Server room, rack 2\" \"Played by korvelin_sender\" "
                     "inputs: 0:closed(1) 1:quiet(1) 2:on(1) 3:1(1)"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find(" Timer 127.0.0.1 "), std::string::npos) << out;
  // Reading 36 is printed with one decimal, as 36.0.
  EXPECT_NE(out.find("temperature 36.0\n"), std::string::npos) << out;
  // The shipped configuration writes its page as status.html in the folder.
  EXPECT_TRUE(e2e::FileExists(dir().Path("status.html")));
}

}  // namespace
