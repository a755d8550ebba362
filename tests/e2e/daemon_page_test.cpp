// The status page end to end: the real daemon renders real templates from its
// working directory while datagrams and timeouts change the pingers.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "e2e/daemon_support.h"

namespace {

using daemon_e2e::DaemonConf;
using daemon_e2e::Events;
using daemon_e2e::OnePinger;

// What the daemon appends to every template, as it starts.
const char kFooterStart[] = "\n\n\n<p align=\"center\" class=\"text1\">&nbsp;</p>\n";

class PageTest : public daemon_e2e::DaemonTest {
 protected:
  // The rendered template part of a page: the text before the footer ("" for
  // a page without one, e.g. the empty page the start-up check leaves).
  std::string Page(const std::string& name = "page.html") const {
    const std::string page = dir().Read(work_ + name);
    const size_t footer = page.find(kFooterStart);
    return footer == std::string::npos ? "" : page.substr(0, footer);
  }

  // Waits until the page's template part is `expected`.
  ::testing::AssertionResult WaitForPage(const std::string& expected,
                                         const std::string& name = "page.html") const {
    if (e2e::WaitUntil([&] { return Page(name) == expected; }))
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << name << " never became \"" << expected << "\"; it holds \""
           << dir().Read(work_ + name)
           << "\"";
  }

  // Waits until the daemon has copied a template that starts with `start` into
  // its work file (which a failed page write leaves behind).
  ::testing::AssertionResult WaitForWorkFile(const std::string& start) const {
    if (e2e::WaitUntil([&] { return dir().Read(work_ + "page.tpl.tpl").rfind(start, 0) == 0; }))
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "no work file starting with \"" << start << "\"";
  }

  // True when the page still holds `expected` after several more writer turns.
  bool PageStays(const std::string& expected, const std::string& name = "page.html") const {
    return !e2e::WaitUntil([&] { return dir().Read(work_ + name).rfind(expected, 0) != 0; },
                           std::chrono::milliseconds(2000));
  }

  bool WorkFileExists() const { return e2e::FileExists(dir().Path(work_ + "page.tpl.tpl")); }

  // Where the daemon runs, relative to dir(): "" or a folder name and "/".
  std::string work_;
};

TEST_F(PageTest, FirstPageThenDatagramsAndTimeouts) {
  DaemonConf conf = OnePinger("/bin/true");
  conf.warning = 2;
  conf.dead = 4;
  conf.pingers.push_back(conf.pingers[0]);
  conf.pingers[1].ip = "127.0.0.3";
  dir().Write("page.tpl",
              "<TMPL_VAR pingers_num>:<TMPL_LOOP PING_INFO>[<TMPL_VAR PingNumber> "
              "<TMPL_VAR PingerStatus> <TMPL_VAR Bit0> <TMPL_VAR Temperature>]</TMPL_LOOP>");
  e2e::Process* daemon = StartListening(conf);
  ASSERT_TRUE(daemon);
  EXPECT_TRUE(WaitForPage("2:[1 Dead --- ---][2 Dead --- ---]"));
  EXPECT_NE(dir().Read("page.html").find("<p align=\"center\" class=\"text1\">"
                                         "Korvelin v.2.03 /Linux x32</p>\n"),
            std::string::npos);

  ASSERT_TRUE(daemon_e2e::SendFormat2("127.0.0.2", 0x01, 25));
  EXPECT_TRUE(WaitForPage("2:[1 Live in0 bad0 25.0][2 Dead --- ---]"));
  // A successful write removes its work file once the page is closed, and the
  // next write makes a new one while it runs: between writes there is none.
  EXPECT_TRUE(e2e::WaitUntil([&] { return !WorkFileExists(); }));

  // Silence: the page follows the timeout checks.
  EXPECT_TRUE(WaitForPage("2:[1 Warning in0 bad0 25.0][2 Dead --- ---]"));
  EXPECT_TRUE(WaitForPage("2:[1 Dead in0 bad0 25.0][2 Dead --- ---]"));
  EXPECT_TRUE(daemon->IsRunning()) << daemon->Describe();
}

TEST_F(PageTest, TemplateErrorKeepsTheLastPageUntilTheTemplateIsMended) {
  dir().Write("page.tpl", "good:<TMPL_VAR pingers_num>");
  e2e::Process* daemon = StartListening(OnePinger("/bin/true"));
  ASSERT_TRUE(daemon);
  ASSERT_TRUE(WaitForPage("good:1"));

  dir().Write("page.tpl", "bad:<TMPL_VARx pingers_num>");
  ASSERT_TRUE(WaitForWorkFile("bad:"));
  EXPECT_TRUE(PageStays("good:1"));
  EXPECT_TRUE(WorkFileExists());
  EXPECT_TRUE(daemon->IsRunning()) << daemon->Describe();

  dir().Write("page.tpl", "mended:<TMPL_VAR pingers_num>");
  EXPECT_TRUE(WaitForPage("mended:1"));
  EXPECT_TRUE(e2e::WaitUntil([&] { return !WorkFileExists(); }));
}

TEST_F(PageTest, IncludesOnlyFromBelowTheWorkingDirectory) {
  // The daemon runs in dir()/work; dir()/outside.inc lies next to it.
  work_ = "work/";
  dir().Write("outside.inc", "outside");
  dir().Write("work/parts/rows.inc",
              "<TMPL_LOOP PING_INFO>row <TMPL_VAR PingNumber></TMPL_LOOP>");
  dir().Write("work/page.tpl", "inc:<TMPL_INCLUDE 'parts/rows.inc'>");
  e2e::ProcessOptions options = DaemonOptions(OnePinger("/bin/true"));
  options.cwd = dir().Path("work");
  e2e::Process* daemon = Start(options);
  ASSERT_TRUE(daemon);
  ASSERT_TRUE(WaitForPage("inc:row 1"));

  for (const char* name : {"../outside.inc", "parts/../../outside.inc", "/etc/passwd"}) {
    dir().Write("work/page.tpl", std::string("refused:<TMPL_INCLUDE '") + name + "'>");
    ASSERT_TRUE(WaitForWorkFile("refused:")) << name;
    EXPECT_TRUE(PageStays("inc:row 1")) << name;
    EXPECT_TRUE(daemon->IsRunning()) << daemon->Describe();
  }
}

TEST_F(PageTest, OutputDirectoryVanishesAndComesBack) {
  DaemonConf conf = OnePinger("/bin/true");
  conf.output = "out/page.html";
  dir().Write("out/page.html", "");
  dir().Write("page.tpl", "page:<TMPL_VAR pingers_num>");
  e2e::Process* daemon = StartListening(conf);
  ASSERT_TRUE(daemon);
  ASSERT_TRUE(WaitForPage("page:1", "out/page.html"));

  ASSERT_EQ(0, unlink(dir().Path("out/page.html").c_str()));
  ASSERT_EQ(0, rmdir(dir().Path("out").c_str()));
  // A failed page write leaves the work file behind.
  ASSERT_TRUE(e2e::WaitUntil([&] { return WorkFileExists(); }));
  EXPECT_TRUE(daemon->IsRunning()) << daemon->Describe();

  ASSERT_EQ(0, mkdir(dir().Path("out").c_str(), 0755));
  EXPECT_TRUE(WaitForPage("page:1", "out/page.html"));
  EXPECT_TRUE(e2e::WaitUntil([&] { return !WorkFileExists(); }));
}

TEST_F(PageTest, TemplateDeletedOrShortenedWhileRunning) {
  dir().Write("page.tpl",
              "a longer first template: <TMPL_LOOP PING_INFO><TMPL_VAR PingerStatus></TMPL_LOOP>");
  e2e::Process* daemon = StartListening(OnePinger("/bin/true"));
  ASSERT_TRUE(daemon);
  ASSERT_TRUE(WaitForPage("a longer first template: Dead"));

  // Deleted: the pages go on from the last template read.
  ASSERT_EQ(0, unlink(dir().Path("page.tpl").c_str()));
  ASSERT_TRUE(daemon_e2e::SendFormat1("127.0.0.2", 0));
  EXPECT_TRUE(WaitForPage("a longer first template: Live"));

  dir().Write("page.tpl", "short:<TMPL_VAR pingers_num>");
  EXPECT_TRUE(WaitForPage("short:1"));
  EXPECT_TRUE(daemon->IsRunning()) << daemon->Describe();
}

// A FIFO at the template, work file or page name while the daemon runs: the
// page writer must not wait on it with the pinger mutex held, so datagrams
// are still applied and silence still turns into Warning and Dead.
class FifoWhileRunningTest : public PageTest,
                             public ::testing::WithParamInterface<const char*> {};

TEST_P(FifoWhileRunningTest, DatagramsAndTimeoutsGoOn) {
  const std::string name = GetParam();
  DaemonConf conf = OnePinger(daemon_e2e::WriteRecorderScript(dir()));
  conf.warning = 1;
  conf.dead = 3;
  dir().Write("page.tpl", "<TMPL_LOOP PING_INFO>format <TMPL_VAR Version></TMPL_LOOP>");
  e2e::Process* daemon = StartListening(conf);
  ASSERT_TRUE(daemon);
  ASSERT_TRUE(WaitForPage("format -"));

  const std::string fifo = dir().Path(name);
  unlink(fifo.c_str());
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0644)) << name;
  ASSERT_TRUE(daemon_e2e::SendFormat2("127.0.0.2", 0, 36));
  const std::vector<daemon_e2e::Call> calls = WaitForCalls(3);
  EXPECT_EQ(Events(calls), (std::vector<std::string>{"Alive", "Warning", "Dead"})) << name;
  // The pages go on from the last template text read.
  if (name == "page.tpl") {
    EXPECT_TRUE(WaitForPage("format 2"));
  }
  EXPECT_TRUE(daemon->IsRunning()) << name << ": " << daemon->Describe();
  struct stat st;
  ASSERT_EQ(0, lstat(fifo.c_str(), &st)) << name;
  EXPECT_TRUE(S_ISFIFO(st.st_mode)) << name;
}

INSTANTIATE_TEST_SUITE_P(Names, FifoWhileRunningTest,
                         ::testing::Values("page.tpl", "page.tpl.tpl", "page.html"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           std::string name = info.param;
                           for (char& c : name) {
                             if (c == '.') c = '_';
                           }
                           return name;
                         });

// A FIFO nobody reads at the page's name at start-up: the start-up check
// refuses it at once, as any page it cannot write.
TEST_F(PageTest, FifoAsThePageStopsTheStart) {
  const std::string page = dir().Path("page.html");
  ASSERT_EQ(0, mkfifo(page.c_str(), 0644));
  for (const std::string program : {"korvelin_fg", "korvelin"}) {
    const e2e::CommandResult r =
        e2e::RunCommand(DaemonOptions(OnePinger("/bin/true"), program));
    EXPECT_EQ(r.exit_code, 255) << program << ": " << r.Describe();
    EXPECT_EQ(r.out, "Cannot write file 'page.html'. Check permissions\n") << program;
    struct stat st;
    ASSERT_EQ(0, lstat(page.c_str(), &st)) << program;
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << program;
  }
}

}  // namespace
