// The example status page in a real browser: the daemon runs the shipped
// example configuration and template, a pinger sends, and headless Chromium
// opens the page the way an operator would, on a phone and on a wall screen.
//
// Chromium is a test-only dependency (scripts/test.sh installs it). When it
// cannot run on this machine the test is skipped, saying why.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/daemon_support.h"

namespace {

#ifndef KORVELIN_EXAMPLES_DIR
#error "KORVELIN_EXAMPLES_DIR must name the examples folder"
#endif

const std::chrono::milliseconds kBrowserTimeout{90000};

// Appended to a copy of the page: reads what the browser laid out and shows
// it in a <pre id="seen"> that --dump-dom prints.
const char kProbe[] = R"(<script>
(function () {
  var out = [];
  var css = function (e, p) { return getComputedStyle(e).getPropertyValue(p); };
  var shown = function (e) { var r = e.getBoundingClientRect(); return r.width > 0 && r.height > 0; };
  var rows = document.querySelectorAll('tbody tr.pinger');
  out.push('rows=' + rows.length);
  out.push('charset=' + document.characterSet);
  out.push('overflow=' + (document.documentElement.scrollWidth > window.innerWidth));
  rows.forEach(function (row, i) {
    var badge = row.querySelector('.badge');
    var cells = row.querySelectorAll('td');
    var hidden = 0;
    cells.forEach(function (c) { if (!shown(c) || c.getBoundingClientRect().right > window.innerWidth + 1) hidden++; });
    out.push('row' + i + '.status=' + badge.textContent + ' visible=' + shown(badge) + ' bg=' + css(badge, 'background-color'));
    out.push('row' + i + '.cells=' + cells.length + ' hidden=' + hidden);
    var temp = row.querySelector('td.temp span');
    out.push('row' + i + '.temp=' + temp.className + ':' + temp.textContent + ' color=' + css(temp, 'color'));
    row.querySelectorAll('.in').forEach(function (e, b) {
      out.push('row' + i + '.in' + b + '=' + e.className.replace('in in-', '') + ':' + e.textContent +
               ' visible=' + shown(e) + ' bg=' + css(e, 'background-color'));
    });
  });
  var pre = document.createElement('pre');
  pre.id = 'seen';
  pre.textContent = '\n' + out.join('\n') + '\n';
  document.body.appendChild(pre);
})();
</script>
)";

using Seen = std::map<std::string, std::string>;

// The "key=value" lines of the probe's output in a dumped DOM.
Seen ParseSeen(const std::string& dom) {
  Seen seen;
  const size_t start = dom.find("<pre id=\"seen\">");
  if (start == std::string::npos) return seen;
  std::istringstream in(dom.substr(start, dom.find("</pre>", start) - start));
  std::string line;
  while (std::getline(in, line)) {
    const size_t eq = line.find('=');
    if (eq != std::string::npos) seen[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return seen;
}

// The text of `value` up to its first blank (the part before " visible=...").
std::string Head(const std::string& value) { return value.substr(0, value.find(' ')); }

// The value of "name=" inside a probe value ("bg=rgb(1, 2, 3)" -> "rgb(1, 2, 3)").
std::string Field(const std::string& value, const std::string& name) {
  const size_t at = value.find(" " + name + "=");
  if (at == std::string::npos) return "";
  const size_t start = at + name.size() + 2;
  const size_t end = name == "bg" || name == "color" ? std::string::npos : value.find(' ', start);
  return value.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::string Show(const Seen& seen) {
  std::string s;
  for (const auto& kv : seen) s += "  " + kv.first + "=" + kv.second + "\n";
  return s;
}

class PageBrowserTest : public daemon_e2e::DaemonTest {
 protected:
  std::vector<std::string> Chromium(const std::string& width_height) const {
    return {"chromium", "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic",
            "--no-first-run", "--disable-background-networking", "--disable-component-update",
            "--disable-sync", "--user-data-dir=" + dir().Path("chromium-profile-" + width_height),
            "--window-size=" + width_height};
  }

  // Runs Chromium with `args` after its fixed options; fails the test on a
  // browser that does not finish.
  e2e::CommandResult Browse(const std::string& width_height,
                            const std::vector<std::string>& args) const {
    std::vector<std::string> argv = Chromium(width_height);
    argv.insert(argv.end(), args.begin(), args.end());
    return e2e::RunCommand(argv, kBrowserTimeout);
  }

  // Why Chromium cannot run here, or "" when it can.
  std::string WhyNoBrowser() const {
    const e2e::CommandResult r = Browse("800,600", {"--dump-dom", "about:blank"});
    if (!r.started) return "chromium is not installed (" + r.error + ")";
    if (r.exit_code != 0 || r.out.find("<html") == std::string::npos)
      return "chromium does not run here: " + r.Describe();
    return "";
  }
};

TEST_F(PageBrowserTest, ExamplePageShowsEveryPingerOnPhoneAndWallScreen) {
  const std::string why = WhyNoBrowser();
  if (!why.empty()) GTEST_SKIP() << "Skipping the browser test: " << why;

  for (const char* name : {"korvelin.conf", "korvelin.tpl", "alarm.sh"}) {
    const std::string text = e2e::ReadFile(std::string(KORVELIN_EXAMPLES_DIR) + "/" + name);
    ASSERT_FALSE(text.empty()) << name;
    dir().Write(name, text, std::string(name) == "alarm.sh" ? 0755 : 0644);
  }
  e2e::ProcessOptions options;
  options.argv = {e2e::ProgramPath("korvelin_fg"), "./korvelin.conf"};
  options.cwd = dir().path();
  e2e::Process* daemon = Start(options);
  ASSERT_TRUE(daemon);
  ASSERT_TRUE(e2e::WaitUntil([] { return e2e::IsUdpPortBound(4000); })) << daemon->Describe();

  // The example's first pinger: door open (input 0 set, normal 0), 25 degrees;
  // the second never sends.
  ASSERT_TRUE(daemon_e2e::SendFormat2("127.0.0.1", 0x01, 25));
  ASSERT_TRUE(daemon_e2e::SendFormat2("127.0.0.1", 0x01, 25));
  ASSERT_TRUE(e2e::WaitUntil([&] {
    const std::string page = dir().Read("status.html");
    return page.find("<tr class=\"pinger status-Live\">") != std::string::npos &&
           page.find("</html>") != std::string::npos;
  })) << dir().Read("status.html");
  const std::string page = dir().Read("status.html");
  EXPECT_NE(page.find("<meta http-equiv=\"refresh\" content=\"5\">"), std::string::npos);
  EXPECT_NE(page.find("charset=utf-8"), std::string::npos);

  const std::string probe = page.substr(0, page.rfind("</body>")) + kProbe + "</body></html>\n";
  dir().Write("seen.html", probe);
  const std::string url = "file://" + dir().Path("seen.html");

  for (const char* screen : {"390,844", "1920,1080"}) {
    SCOPED_TRACE(screen);
    const e2e::CommandResult r = Browse(screen, {"--dump-dom", url});
    ASSERT_EQ(r.exit_code, 0) << r.Describe();
    const Seen seen = ParseSeen(r.out);
    const std::string all = Show(seen);

    EXPECT_EQ(seen.count("rows") ? seen.at("rows") : "", "2") << all;
    EXPECT_EQ(seen.count("charset") ? seen.at("charset") : "", "UTF-8") << all;
    EXPECT_EQ(seen.count("overflow") ? seen.at("overflow") : "", "false")
        << "the page is wider than the screen\n" << all;
    if (seen.size() < 10) continue;

    EXPECT_EQ(Head(seen.at("row0.status")), "Live") << all;
    EXPECT_EQ(Head(seen.at("row1.status")), "Dead") << all;
    EXPECT_EQ(Field(seen.at("row0.status"), "visible"), "true") << all;
    EXPECT_NE(Field(seen.at("row0.status"), "bg"), Field(seen.at("row1.status"), "bg"))
        << "Live and Dead look alike\n" << all;
    for (const char* row : {"row0", "row1"})
      EXPECT_EQ(seen.at(std::string(row) + ".cells"), "10 hidden=0") << all;

    EXPECT_EQ(Head(seen.at("row0.temp")), "TemperatureStateOk:25.0") << all;
    EXPECT_EQ(Head(seen.at("row1.temp")), "temperature_disabled:---") << all;

    // Inputs of the first pinger: state class and text, each visible.
    const std::vector<std::string> inputs = {
        "0:Door open", "1:Smoke detector quiet", "1:Mains power on", "_disabled:---",
        "_disabled:---", "_disabled:---", "_disabled:---", "_disabled:---"};
    for (size_t b = 0; b < inputs.size(); ++b) {
      const std::string& v = seen.at("row0.in" + std::to_string(b));
      EXPECT_EQ(v.substr(0, v.find(" visible=")), inputs[b]) << all;
      EXPECT_EQ(Field(v, "visible"), "true") << "input " << b << "\n" << all;
    }
    const std::string alarm = Field(seen.at("row0.in0"), "bg");
    const std::string normal = Field(seen.at("row0.in1"), "bg");
    const std::string disabled = Field(seen.at("row0.in3"), "bg");
    EXPECT_NE(alarm, normal) << all;
    EXPECT_NE(alarm, disabled) << all;
    EXPECT_NE(normal, disabled) << all;
    // The pinger that never sent: no input state to show.
    EXPECT_EQ(seen.at("row1.in0").substr(0, 5), "1:---") << all;
  }

  // Pictures of both screens, for a person to look at: taken only when the
  // test's directory is kept (KORVELIN_E2E_KEEP).
  for (const char* screen : {"390,844", "1920,1080"}) {
    if (std::getenv("KORVELIN_E2E_KEEP") == nullptr) break;
    const std::string png = dir().Path(std::string("status-") + screen + ".png");
    const e2e::CommandResult r =
        Browse(screen, {"--screenshot=" + png, "file://" + dir().Path("status.html")});
    EXPECT_EQ(r.exit_code, 0) << r.Describe();
    EXPECT_EQ(e2e::ReadFile(png).substr(0, 4), "\x89PNG") << png;
  }
  EXPECT_TRUE(daemon->IsRunning()) << daemon->Describe();
}

}  // namespace
