/*
 * Checks the numeric value of every RESULT_DATA code and the text GetErrorString gives for it. It
 * then inspects the compiled object that defines GetErrorString with nm and readelf. The tool and
 * library paths come from macros. OutputLines runs each command through e2e::RunCommand, fails the
 * test on a nonzero exit and splits the output into lines. SymbolNames builds on it to collect
 * symbol names of chosen types, so one test can confirm that the object refers only to symbols the
 * C and C++ run-time libraries define.
 */
#include "zdm_error.h"

#include <gtest/gtest.h>

#include "e2e/command.h"

#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

TEST(GetErrorString, TextOfEveryCode)
{
    static const struct {
        RESULT_DATA code;
        int value;
        const char* text;
    } cases[] = {
        {SUCCESS, 0, "OK:   Work finished successfully"},
        {ERROR_CONFIG_READ, 100000, "FAIL: Read config file"},
        {ERROR_PORT_NUM, 100001, "FAIL: Port value incorrect"},
        {ERROR_CLEAR_SID_DIR, 100002, "FAIL: ClearSidDir() return fail"},
        {ERROR_UNKNOWN_HTTP_METHOD, 100003, "FAIL: Umknown HTTP method"},
        {ERROR_NULL_HTTP_METHOD, 100004, "FAIL: NULL HTTP method"},
        {ERROR_UNKNOWN_QUERY, 100005, "FAIL: Unknown query"},
        {ERROR_LOGIN, 100006, "FAIL: Login Error"},
        {ERROR_PREPARE_USER_SELECTION_PAGE_0, 100007, "FAIL: Prepare user selection page [0]"},
        {ERROR_ADD_IFACE, 100008, "FAIL: Add iface"},
        {ERROR_ADD_TARIFF, 100009, "FAIL: Add tariff"},
        {ERROR_ADD_GROUP, 100010, "FAIL: Add group"},
        {ERROR_ADD_USER, 100011, "FAIL: Add user"},
        {ERROR_CREATE_SID, 100012, "FAIL: Create sid"},
        {ERROR_SET_SID, 100013, "FAIL: Set sid"},
        {ERROR_UPDATE_SID, 100014, "FAIL: Update sid"},
        {ERROR_READ_SID_DATA, 100015, "FAIL: Read sid data"},
        {ERROR_WRITE_SID_DATA, 100016, "FAIL: Write sid data"},
        {ERROR_REMOVE_EXPIRED_SID, 100017, "FAIL: Remove expired sids"},
        {ERROR_MEMORY_ALLOCATE, 102000, "FAIL: Error memory allocation"},
        {ERROR_MEMORY_DESPOSE, 102001, "FAIL: Error memory depose"},
        {ERROR_NULL_QUERY, 102002, "FAIL: Query is NULL"},
        {ERROR_QUERY, 102003, "FAIL: Error query"},
        {ERROR_ARC_DATA_FULL, 103000, "FAIL: Arc data is full"},
        {ERROR_ARC_PERCENT, 103001, "FAIL: Arc percent != 100%"},
        {TODO, 103002, "FAIL: Unknown error"},
    };
    // A change to the enum's underlying size fails the build here rather than showing up as a
    // wrong value at run time.
    static_assert(sizeof(RESULT_DATA) == 4, "4 bytes wide");
    for (const auto& c : cases) {
        EXPECT_EQ(static_cast<int>(c.code), c.value) << c.text;
        EXPECT_STREQ(GetErrorString(c.code), c.text) << "code " << c.value;
    }
    // Values just past each block of codes, below all of them, and in the gap between the first
    // two blocks all fall back to the unknown-error text.
    for (int v : {1, 99999, 100018, 102004, 103003, 101000})
        EXPECT_STREQ(GetErrorString(static_cast<RESULT_DATA>(v)), "FAIL: Unknown error") << v;
}

// The lines a command prints; fails the test when the command fails.
std::vector<std::string> OutputLines(const std::vector<std::string>& argv)
{
    const e2e::CommandResult result = e2e::RunCommand(argv);
    EXPECT_EQ(result.exit_code, 0) << result.Describe();
    std::vector<std::string> lines;
    std::istringstream in(result.out);
    // getline drops each newline, and a last line without one is still kept.
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Names from `nm -P <args> <file>` ("name type [value size]" lines, names
// left mangled) whose type letter is one of `types`, symbol versions removed.
std::set<std::string> SymbolNames(std::vector<std::string> args, const std::string& file,
                                  const std::string& types)
{
    // nm options go between '-P' and the file. -P prints one line per symbol with the name first
    // and the type letter second, which the parse below relies on.
    args.insert(args.begin(), {KORVELIN_NM, "-P"});
    args.push_back(file);
    std::set<std::string> names;
    for (const std::string& line : OutputLines(args)) {
        std::istringstream fields(line);
        std::string name, type;
        // Lines with fewer than two fields are skipped. Cutting at '@' removes version suffixes,
        // so library names match the plain references in the object.
        if (fields >> name >> type && types.find(type) != std::string::npos)
            names.insert(name.substr(0, name.find('@')));
    }
    return names;
}

TEST(ResultTextObject, DefinesGetErrorString)
{
    bool found = false;
    // -C demangles, so the symbol appears with its parameter list, and it must start a line
    // followed by type T, a defined code symbol.
    for (const std::string& line :
         OutputLines({KORVELIN_NM, "-P", "-C", KORVELIN_RESULTTEXT_O}))
        found = found || line.rfind("GetErrorString(RESULT_DATA) T ", 0) == 0;
    EXPECT_TRUE(found) << "no text symbol GetErrorString(RESULT_DATA)";

    bool relocatable = false;
    // The ELF header's type field confirms that the input is an unlinked object file.
    for (const std::string& line :
         OutputLines({KORVELIN_READELF, "-h", KORVELIN_RESULTTEXT_O}))
        relocatable = relocatable || line.find("REL (Relocatable file)") != std::string::npos;
    EXPECT_TRUE(relocatable);
}

TEST(ResultTextObject, NeedsOnlyTheCAndCxxRunTime)
{
    std::set<std::string> runtime;
    for (const char* lib : {KORVELIN_LIBC, KORVELIN_LIBSTDCXX, KORVELIN_LIBM, KORVELIN_LIBGCC_S}) {
        // The dynamic symbol tables of the run-time libraries, defined entries only. The type
        // letters cover code, weak, indirect, data, BSS and read-only symbols in either case.
        const std::set<std::string> names = SymbolNames({"-D", "--defined-only"}, lib, "TtWiVvDdBbRr");
        ASSERT_FALSE(names.empty()) << lib;
        runtime.insert(names.begin(), names.end());
    }
    // Confirms that the library tables were really read before the object is judged against them.
    ASSERT_EQ(runtime.count("memcpy"), 1u) << "run-time symbols were not read";
    // Every undefined (U) or weak undefined (w) reference in the object must be defined by one of
    // those libraries.
    for (const std::string& name : SymbolNames({"--undefined-only"}, KORVELIN_RESULTTEXT_O, "Uw"))
        EXPECT_EQ(runtime.count(name), 1u) << "undefined symbol outside the run time: " << name;
}

}  // namespace
