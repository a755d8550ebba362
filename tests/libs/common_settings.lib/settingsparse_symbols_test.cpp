// Checks the exported interface of the shipped files libsettingsparse.so and
// settingsparse.o with the binutils that users of those files would use.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/command.h"

namespace {

struct Symbol {
    char type;         // nm's letter
    std::string name;  // demangled
};

// What a command prints; fails the test when the command fails.
std::string Output(const std::vector<std::string>& argv)
{
    const e2e::CommandResult result = e2e::RunCommand(argv);
    EXPECT_EQ(0, result.exit_code) << result.Describe();
    return result.out;
}

// Defined symbols from `nm <args> <file>`: "<address> <type> <name>" lines.
std::vector<Symbol> DefinedSymbols(std::vector<std::string> args, const std::string& file)
{
    args.insert(args.begin(), KORVELIN_NM);
    args.push_back(file);
    std::vector<Symbol> symbols;
    std::istringstream in(Output(args));
    std::string line;
    while (std::getline(in, line)) {
        // Undefined symbols have no address: the line starts with blanks.
        if (line.size() < 20 || line[0] == ' ')
            continue;
        size_t sp = line.find(' ');
        if (sp == std::string::npos || sp + 3 > line.size())
            continue;
        symbols.push_back({line[sp + 1], line.substr(sp + 3)});
    }
    return symbols;
}

const std::string kString =
    "std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> > const&";

// The class's interface and how many symbols of that name (constructor and
// destructor forms) each must have.
struct Expected {
    std::string name;
    int count;
    const char* types;  // accepted nm letters
};

const std::vector<Expected>& Interface()
{
    static const std::vector<Expected> list = {
        {"COMMON_SETTINGS::COMMON_SETTINGS()", 2, "T"},      // complete, base
        {"COMMON_SETTINGS::~COMMON_SETTINGS()", 3, "T"},     // base, complete, deleting
        {"COMMON_SETTINGS::ParseYesNo(" + kString + ", bool*)", 1, "T"},
        {"COMMON_SETTINGS::ParseInt(" + kString + ", int*)", 1, "T"},
        {"COMMON_SETTINGS::ParseIntInRange(" + kString + ", int, int, int*)", 1, "T"},
        {"COMMON_SETTINGS::ParseDouble(" + kString + ", double*)", 1, "T"},
        {"COMMON_SETTINGS::ParseDoubleInRange(" + kString + ", double, double, double*)", 1, "T"},
        {"COMMON_SETTINGS::GetStrError[abi:cxx11]() const", 1, "T"},
        {"COMMON_SETTINGS::Reload()", 1, "T"},
        {"vtable for COMMON_SETTINGS", 1, "VDR"},
        {"typeinfo for COMMON_SETTINGS", 1, "VDR"},
        {"typeinfo name for COMMON_SETTINGS", 1, "VDR"},
    };
    return list;
}

void ExpectInterface(const std::vector<Symbol>& symbols)
{
    for (const Expected& e : Interface()) {
        SCOPED_TRACE(e.name);
        int count = 0;
        for (const Symbol& s : symbols) {
            if (s.name != e.name)
                continue;
            ++count;
            EXPECT_NE(nullptr, strchr(e.types, s.type)) << "type " << s.type;
        }
        EXPECT_EQ(e.count, count);
    }
}

// Every strong global definition must belong to the class; the weak ones are
// the standard library's inline instances.
void ExpectNothingElseStrong(const std::vector<Symbol>& symbols)
{
    const std::string strong = "TDRB";
    for (const Symbol& s : symbols) {
        if (strong.find(s.type) == std::string::npos)
            continue;
        EXPECT_EQ(0u, s.name.rfind("COMMON_SETTINGS::", 0)) << "unexpected export: " << s.type << " " << s.name;
    }
}

TEST(SettingsParseSymbols, SharedLibraryExportsTheClassInterface)
{
    std::vector<Symbol> symbols = DefinedSymbols({"-D", "-C"}, KORVELIN_SETTINGSPARSE_SO);
    ASSERT_FALSE(symbols.empty());
    ExpectInterface(symbols);
    ExpectNothingElseStrong(symbols);
}

TEST(SettingsParseSymbols, ObjectDefinesTheClassInterface)
{
    std::vector<Symbol> symbols = DefinedSymbols({"-C"}, KORVELIN_SETTINGSPARSE_O);
    ASSERT_FALSE(symbols.empty());
    ExpectInterface(symbols);
    ExpectNothingElseStrong(symbols);
}

TEST(SettingsParseSymbols, ObjectIsRelocatable)
{
    std::string header = Output({KORVELIN_READELF, "-h", KORVELIN_SETTINGSPARSE_O});
    EXPECT_NE(std::string::npos, header.find("REL (Relocatable file)")) << header;
}

TEST(SettingsParseSymbols, SharedLibraryHasNoSonameAndStandardDependencies)
{
    std::string dynamic = Output({KORVELIN_READELF, "-d", KORVELIN_SETTINGSPARSE_SO});
    EXPECT_EQ(std::string::npos, dynamic.find("(SONAME)")) << dynamic;

    std::set<std::string> allowed = {"libstdc++.so.6", "libm.so.6", "libgcc_s.so.1", "libc.so.6"};
#ifdef KORVELIN_SANITIZED
    // Sanitizer builds link their run-time libraries into everything.
    allowed.insert({"libasan.so.8", "libubsan.so.1", "libtsan.so.2"});
#endif
    std::istringstream in(dynamic);
    std::string line;
    int needed = 0;
    while (std::getline(in, line)) {
        if (line.find("(NEEDED)") == std::string::npos)
            continue;
        ++needed;
        size_t open = line.find('[');
        size_t close = line.find(']');
        ASSERT_TRUE(open != std::string::npos && close != std::string::npos) << line;
        std::string lib = line.substr(open + 1, close - open - 1);
        EXPECT_TRUE(allowed.count(lib)) << "unexpected dependency " << lib;
    }
    EXPECT_GT(needed, 0);
}

} // namespace
