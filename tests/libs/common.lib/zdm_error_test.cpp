#include "zdm_error.h"

#include <gtest/gtest.h>

#include <cstdio>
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
    static_assert(sizeof(RESULT_DATA) == 4, "4 bytes wide");
    for (const auto& c : cases) {
        EXPECT_EQ(static_cast<int>(c.code), c.value) << c.text;
        EXPECT_STREQ(GetErrorString(c.code), c.text) << "code " << c.value;
    }
    for (int v : {1, 99999, 100018, 102004, 103003, 101000})
        EXPECT_STREQ(GetErrorString(static_cast<RESULT_DATA>(v)), "FAIL: Unknown error") << v;
}

// The lines a shell command prints; fails the test when the command fails.
std::vector<std::string> OutputLines(const std::string& command)
{
    std::vector<std::string> lines;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        ADD_FAILURE() << "cannot start: " << command;
        return lines;
    }
    std::string line;
    for (int ch; (ch = fgetc(pipe)) != EOF;) {
        if (ch != '\n') {
            line += static_cast<char>(ch);
            continue;
        }
        lines.push_back(line);
        line.clear();
    }
    EXPECT_EQ(pclose(pipe), 0) << command;
    return lines;
}

// Names from `nm -P <args> <file>` ("name type [value size]" lines, names
// left mangled) whose type letter is one of `types`, symbol versions removed.
std::set<std::string> SymbolNames(const std::string& args, const std::string& file,
                                  const std::string& types)
{
    std::set<std::string> names;
    for (const std::string& line :
         OutputLines(std::string(KORVELIN_NM) + " -P " + args + " '" + file + "'")) {
        std::istringstream fields(line);
        std::string name, type;
        if (fields >> name >> type && types.find(type) != std::string::npos)
            names.insert(name.substr(0, name.find('@')));
    }
    return names;
}

TEST(ResultTextObject, DefinesGetErrorString)
{
    bool found = false;
    for (const std::string& line :
         OutputLines(std::string(KORVELIN_NM) + " -P -C '" + KORVELIN_RESULTTEXT_O + "'"))
        found = found || line.rfind("GetErrorString(RESULT_DATA) T ", 0) == 0;
    EXPECT_TRUE(found) << "no text symbol GetErrorString(RESULT_DATA)";

    bool relocatable = false;
    for (const std::string& line :
         OutputLines(std::string(KORVELIN_READELF) + " -h '" + KORVELIN_RESULTTEXT_O + "'"))
        relocatable = relocatable || line.find("REL (Relocatable file)") != std::string::npos;
    EXPECT_TRUE(relocatable);
}

TEST(ResultTextObject, NeedsOnlyTheCAndCxxRunTime)
{
    std::set<std::string> runtime;
    for (const char* lib : {KORVELIN_LIBC, KORVELIN_LIBSTDCXX, KORVELIN_LIBM, KORVELIN_LIBGCC_S}) {
        const std::set<std::string> names = SymbolNames("-D --defined-only", lib, "TtWiVvDdBbRr");
        ASSERT_FALSE(names.empty()) << lib;
        runtime.insert(names.begin(), names.end());
    }
    ASSERT_EQ(runtime.count("memcpy"), 1u) << "run-time symbols were not read";
    for (const std::string& name : SymbolNames("--undefined-only", KORVELIN_RESULTTEXT_O, "Uw"))
        EXPECT_EQ(runtime.count(name), 1u) << "undefined symbol outside the run time: " << name;
}

}  // namespace
