// The reference's SNMP chapter against a running korvelin_fg: its walk command, run on the
// agent configured with the example's file as the chapter says, returns exactly the objects
// its tables list, with the types they give.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/daemon_support.h"
#include "reference_doc.h"

namespace {

// How the command-line tools print values of each type the chapter names.
const std::map<std::string, std::set<std::string>> kToolTypes = {
    {"Integer32", {"INTEGER"}},
    {"Unsigned32", {"Gauge32"}},
    {"OCTET STRING", {"STRING", "Hex-STRING"}},
};

std::string Show(const std::map<std::string, std::string>& objects)
{
    std::string s;
    for (const auto& o : objects)
        s += "  " + o.first + " " + o.second + "\n";
    return s;
}

using DocsSnmp = daemon_e2e::DaemonTest;

TEST_F(DocsSnmp, WalkGivesTheDocumentedObjects)
{
    const std::string md = e2e::ReadFile(reference_doc::SourcePath("docs/snmp.md"));

    // The documented objects, with row 1 for the table's cells: OID -> type.
    std::map<std::string, std::string> documented;
    // Both tables feed one map keyed by OID, so each documented object is expected exactly once in
    // the walk.
    for (const char* heading : {"Scalar objects", "The pinger table"}) {
        for (const std::vector<std::string>& row : reference_doc::TableAfter(md, heading)) {
            // Each row must have four cells: the first cell's first backquoted name is the OID and
            // the third cell is the type.
            ASSERT_EQ(4u, row.size()) << heading;
            std::string oid = reference_doc::NamesInCell(row[0]).at(0);
            // A table OID ending in ".r" stands for any row; it becomes row 1, the only row with
            // one pinger, so "X.r" turns into "X.1". The size check keeps at least one character
            // before ".r".
            if (oid.size() > 2 && oid.compare(oid.size() - 2, 2, ".r") == 0)
                oid.replace(oid.size() - 1, 1, "1");
            documented[oid] = row[2];
            // Each documented type must be one whose tool spelling kToolTypes knows, or the type
            // check further down could not judge it.
            EXPECT_EQ(1u, kToolTypes.count(row[2])) << oid << ": type " << row[2];
        }
    }

    std::string walk;
    // The loop keeps overwriting `walk`, so the last "sh" block that starts with "snmpwalk " is
    // the one that runs.
    for (const reference_doc::FencedBlock& block : reference_doc::FencedBlocks(md))
        if (block.info == "sh" && block.text.compare(0, 9, "snmpwalk ") == 0)
            walk = block.text;
    ASSERT_NE("", walk) << "no snmpwalk command in docs/snmp.md";

    daemon_e2e::DaemonConf conf = daemon_e2e::OnePinger(daemon_e2e::WriteRecorderScript(dir()));
    dir().Write("page.tpl", "<html><body>\n");
    e2e::ProcessOptions options = DaemonOptions(conf);
    // The agent reads the shipped examples/snmp configuration, and its persistent state goes under
    // the temporary directory.
    options.env = {{"SNMPCONFPATH", reference_doc::SourcePath("examples/snmp")},
                   {"SNMP_PERSISTENT_DIR", dir().Path("persist")}};
    e2e::Process* daemon = Start(options);
    ASSERT_TRUE(daemon);
    // Both UDP ports must be bound before the datagram is sent; on timeout, the daemon's
    // description and stderr explain why.
    ASSERT_TRUE(e2e::WaitUntil([] { return e2e::IsUdpPortBound(4000) && e2e::IsUdpPortBound(1161); }))
        << daemon->Describe() << "\n" << daemon->Stderr();
    ASSERT_TRUE(daemon_e2e::SendFormat2("127.0.0.2", 0x05, 40));
    // The walk waits until the recorder script has logged a call, so the table row holds data
    // rather than only the initial state.
    ASSERT_TRUE(e2e::WaitUntil([&] { return !daemon_e2e::ReadCalls(dir()).empty(); }));

    e2e::ProcessOptions tool;
    tool.argv = {"/bin/sh", "-c", walk};
    // The command-line tools get their own configuration and persistent directory, apart from the
    // agent's.
    tool.env = {{"SNMPCONFPATH", dir().Path("client")}, {"SNMP_PERSISTENT_DIR", dir().Path("client")}};
    const e2e::CommandResult r = e2e::RunCommand(tool, std::chrono::seconds(60));
    ASSERT_EQ(0, r.exit_code) << r.Describe();

    // ".OID = TYPE: value" lines; a long Hex-STRING goes on over lines without the dot.
    std::map<std::string, std::string> walked;
    std::istringstream lines(r.out);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t eq = line.find(" = ");
        const size_t colon = line.find(": ", eq);
        // Lines that do not start with '.' are skipped, including the continuation lines of a long
        // Hex-STRING. If " = " is missing, find(": ", npos) returns npos, so that case is skipped
        // as well.
        if (line.empty() || line[0] != '.' || eq == std::string::npos || colon == std::string::npos)
            continue;
        // ".1.2.3 = INTEGER: 5" is stored as key "1.2.3" (the dot dropped) with type "INTEGER".
        walked[line.substr(1, eq - 1)] = line.substr(eq + 3, colon - eq - 3);
    }

    std::set<std::string> documentedOids, walkedOids;
    for (const auto& o : documented)
        documentedOids.insert(o.first);
    for (const auto& o : walked)
        walkedOids.insert(o.first);
    // The OID sets are compared first so that a missing or extra object is reported with both
    // listings.
    EXPECT_EQ(documentedOids, walkedOids) << "documented:\n" << Show(documented) << "walked:\n" << Show(walked);
    for (const auto& o : walked) {
        // Objects that are undocumented, or that have an unknown type, have already failed above.
        // The count check also keeps operator[] from inserting into `documented`.
        if (documented.count(o.first) == 0 || kToolTypes.count(documented[o.first]) == 0)
            continue;
        // The walked type must be one of the tool spellings for the documented type; for example,
        // "Unsigned32" accepts only "Gauge32".
        EXPECT_EQ(1u, kToolTypes.at(documented[o.first]).count(o.second))
            << o.first << ": documented " << documented[o.first] << ", walked " << o.second;
    }
}

}  // namespace
