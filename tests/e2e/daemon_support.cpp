/*
 * Builds the daemon's configuration text from DaemonConf and PingerConf, writes a shell alarm
 * script that appends each call's arguments to calls.log, and parses that log back into Call
 * records. Datagrams are encoded with pinger_datagram and sent to UDP port 4000 from a chosen
 * source address. DaemonPortOwner finds the process holding that port by matching the socket's
 * inode against /proc/<pid>/fd links. DaemonTest ties these to the fixture's folder: DaemonOptions
 * writes korvelin.conf and builds the command, StartDaemon starts it, StartListening also waits
 * for the bound port and the output page, and WaitForCalls polls calls.log.
 */
#include "e2e/daemon_support.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "pinger_datagram.h"

namespace daemon_e2e {

// Each of the eight characters of orders becomes the Order value of one bit section; with the
// default "01234567", Bit3 (input in3) gets "Order 3". orders.at throws std::out_of_range when
// fewer than eight characters are given.
std::string Bits(const std::string& orders) {
  std::string text;
  for (int n = 0; n < 8; ++n) {
    const std::string d = std::to_string(n);
    text += "  <Bit" + d + " in" + d + ">\n"
            "    Order " + orders.at(static_cast<size_t>(n)) + "\n"
            "    name_bad bad" + d + "\n"
            "    name_norm ok" + d + "\n"
            "  </Bit" + d + ">\n";
  }
  return text;
}

// Fixed settings besides the DaemonConf fields: template page.tpl, which no helper here writes, a
// page period of 5 and UTF-8 encoding.
std::string ConfigText(const DaemonConf& conf) {
  std::string text =
      "# written by the end-to-end test\n"
      "Script_name " + conf.script + "\n"
      "Tpl_file_name page.tpl\n"
      "Output_file_name " + conf.output + "\n"
      "Ping_warning_timeout " + std::to_string(conf.warning) + "\n"
      "Ping_timeout " + std::to_string(conf.dead) + "\n"
      "Update_web_page_period 5\n"
      "Html_encoding utf-8\n";
  // One <Pinger ip> section each; extra lines go before the bit sections, and an empty bits field
  // means Bits() with its default orders.
  for (const PingerConf& p : conf.pingers) {
    text += "<Pinger " + p.ip + ">\n"
            "  name " + p.name + "\n"
            "  Address " + p.address + "\n"
            "  Description " + p.description + "\n"
            "  n " + std::to_string(p.n) + "\n" +
            p.extra + (p.bits.empty() ? Bits() : p.bits) + "</Pinger>\n";
  }
  return text;
}

DaemonConf OnePinger(const std::string& script) {
  DaemonConf conf;
  conf.script = script;
  conf.pingers.push_back(PingerConf{});
  conf.pingers.back().ip = "127.0.0.2";
  return conf;
}

std::string WriteRecorderScript(const e2e::TempDir& dir, const std::string& sleep_on_event) {
  std::string script =
      "#!/bin/sh\n"
      "printf '%s\\n' \"$#\" \"$@\" >> '" + dir.Path("calls.log") + "'\n"
      "echo \"SCRIPT-OUT $1\"\n";
  // With an empty sleep_on_event no sleeping branch is written.
  if (!sleep_on_event.empty()) {
    script += "if [ \"$1\" = '" + sleep_on_event + "' ]; then\n"
              "  touch '" + dir.Path("sleeping") + "'\n"
              "  sleep 60\n"
              "fi\n";
  }
  return dir.Write("alarm.sh", script, 0755);
}

std::vector<Call> ReadCalls(const e2e::TempDir& dir) {
  std::vector<Call> calls;
  std::istringstream in(e2e::ReadFile(dir.Path("calls.log")));
  std::string line;
  // A record is complete once all its lines (each with its line feed) are there.
  while (std::getline(in, line)) {
    // getline sets eof only when the last line lacks its line feed, so a line still being written
    // ends the scan.
    if (in.eof()) break;
    const int count = std::atoi(line.c_str());
    Call call;
    for (int i = 0; i < count && std::getline(in, line) && !in.eof(); ++i)
      call.args.push_back(line);
    if (static_cast<int>(call.args.size()) != count) break;
    calls.push_back(call);
  }
  return calls;
}

std::vector<std::string> Events(const std::vector<Call>& calls, const std::string& ip) {
  std::vector<std::string> events;
  for (const Call& c : calls) {
    // args[1] is the script's second argument, the pinger's address.
    if (ip.empty() || (c.args.size() > 1 && c.args[1] == ip)) events.push_back(c.event());
  }
  return events;
}

namespace {

bool Send(const std::string& source_ip, const std::vector<uint8_t>& data) {
  std::string error;
  const bool ok = e2e::SendDatagram(source_ip, 4000, data.data(), data.size(), &error);
  // Records a failure but still returns the result so callers can also ASSERT on it.
  EXPECT_TRUE(ok) << source_ip << ": " << error;
  return ok;
}

}  // namespace

bool SendFormat1(const std::string& source_ip, uint8_t inputs) {
  return Send(source_ip, pinger_datagram::EncodeFormat1(inputs));
}

bool SendFormat2(const std::string& source_ip, uint8_t inputs, uint8_t reading) {
  return Send(source_ip, pinger_datagram::EncodeFormat2(inputs, reading));
}

pid_t DaemonPortOwner() {
  // The process with a descriptor on the socket.
  const std::string inode = e2e::UdpPortInode(4000);
  // No inode: nothing has the port bound.
  if (inode.empty()) return -1;
  const std::string target = "socket:[" + inode + "]";
  DIR* proc = opendir("/proc");
  if (!proc) return -1;
  pid_t owner = -1;
  while (dirent* entry = readdir(proc)) {
    const pid_t pid = static_cast<pid_t>(std::atol(entry->d_name));
    // Entries of /proc whose name is not a number parse to 0 and are skipped; so are processes
    // whose fd folder cannot be opened.
    if (pid <= 0) continue;
    const std::string fd_dir = "/proc/" + std::string(entry->d_name) + "/fd";
    DIR* fds = opendir(fd_dir.c_str());
    if (!fds) continue;
    while (dirent* fd = readdir(fds)) {
      char link[256];
      const ssize_t n = readlink((fd_dir + "/" + fd->d_name).c_str(), link, sizeof link - 1);
      // A socket's descriptor links to "socket:[inode]"; "." and ".." fail readlink and are passed
      // over.
      if (n > 0 && std::string(link, static_cast<size_t>(n)) == target) owner = pid;
    }
    closedir(fds);
    // Stops at the first process found, after scanning all of its descriptors.
    if (owner > 0) break;
  }
  closedir(proc);
  return owner;
}

e2e::ProcessOptions DaemonTest::DaemonOptions(const DaemonConf& conf, const std::string& program) {
  e2e::ProcessOptions options;
  // argv[1] is the path returned by Write, and cwd is the folder so a relative output name like
  // page.html lands there.
  options.argv = {e2e::ProgramPath(program), dir().Write("korvelin.conf", ConfigText(conf))};
  options.cwd = dir().path();
  return options;
}

e2e::Process* DaemonTest::StartDaemon(const DaemonConf& conf, const std::string& program) {
  return Start(DaemonOptions(conf, program));
}

e2e::Process* DaemonTest::StartListening(const DaemonConf& conf) {
  // The page check comes after the signal handlers are installed, which in
  // turn come after the bind: only once the page exists may a test signal
  // the daemon (before that a signal would kill it with the default action).
  const std::string page = dir().Path(conf.output);
  // Removing the page first keeps a page left by an earlier start in the same test, as when the
  // shutdown tests loop over two signals, from satisfying the wait.
  std::remove(page.c_str());
  e2e::Process* daemon = StartDaemon(conf);
  if (!daemon) return nullptr;
  if (!e2e::WaitUntil([&] { return e2e::IsUdpPortBound(4000) && e2e::FileExists(page); })) {
    ADD_FAILURE() << "port 4000 never bound or " << page << " never created: "
                  << daemon->Describe() << "\n" << daemon->Stdout() << daemon->Stderr();
    // The started process stays with the fixture and is killed in TearDown.
    return nullptr;
  }
  return daemon;
}

std::vector<Call> DaemonTest::WaitForCalls(size_t count, std::chrono::milliseconds timeout) {
  std::vector<Call> calls;
  e2e::WaitUntil(
      [&] {
        // Re-reads the whole log on each poll; after the timeout the last read is returned even if
        // it holds fewer than count calls.
        calls = ReadCalls(dir());
        return calls.size() >= count;
      },
      timeout);
  return calls;
}

}  // namespace daemon_e2e
