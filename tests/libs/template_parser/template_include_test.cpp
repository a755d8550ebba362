// Included files against a real directory tree, the loader, and the limits on
// what a template can make the parser do (nesting, self-inclusion, include count).
#include "template_text.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "e2e/temp_dir.h"
#include "loader_base.h"
#include "param_data.h"
#include "template_test_util.h"

namespace {

using template_parser_ns::loader_base;
using template_parser_ns::param_data;
using template_parser_ns::template_text;

// Renders `tmpl` (see template_test::Render) with the test functions and the
// given include directories.
std::string RenderWithDirs(const std::string& tmpl, const std::vector<std::string>& dirs,
                           const std::string& data = "", loader_base* loader = nullptr) {
    // The function table lives in this frame and stays alive until Render returns, so the factory
    // pointer stored in the options is valid for the whole parse, bind and render.
    template_test::TestFunctions fns;
    template_test::Options o;
    o.factory = fns.get();
    o.includeDirs = dirs;
    o.loader = loader;
    return template_test::Render(tmpl, data, o);
}

// Wraps the name in single quotes. For example, Include("x") gives <TMPL_INCLUDE 'x'>, which is 18
// characters long.
std::string Include(const std::string& name) {
    return "<TMPL_INCLUDE '" + name + "'>";
}

std::string Column(const std::string& tag) {
    return "at line 1 column " + std::to_string(tag.size() + 1) + ".";
}

// Builds a small tree in a temporary directory. "de" sits beside "d" and shares its first letter.
// "d/sub" exists only as a directory, because a file is written under it. "d/fifo" is a named
// pipe, so a non-regular file can be named in an include.
class TemplateInclude : public ::testing::Test {
protected:
    TemplateInclude() {
        dir.Write("d/x", "X");
        dir.Write("d/a/b/x", "ABX");
        dir.Write("de/x", "DE");
        dir.Write("b/x", "BX");
        dir.Write("d/sub/keep", "");
        // mkfifo returns 0 on success. The fifo case below depends on the pipe being there.
        EXPECT_EQ(mkfifo(dir.Path("d/fifo").c_str(), 0600), 0);
    }

    e2e::TempDir dir;
};

// Each case pairs one include tag with a list of include directories. The expected text is either
// the included file's contents or the error the render reports.
TEST_F(TemplateInclude, PathsBelowTheIncludeDirectories) {
    const std::string d = dir.Path("d");
    // Twenty "../" steps climb above the filesystem root. The expected error is "Invalid Path"
    // rather than "not in IncludePath".
    const std::string up20 = [] {
        std::string s;
        for (int i = 0; i < 20; ++i) s += "../";
        return s + "x";
    }();
    // The cases show several rules. Dots and doubled slashes are normalized before the check. An
    // absolute name under an include directory is accepted. An empty directory entry is passed
    // over. A name that only starts with the directory's text is refused. The first matching
    // directory is the one opened, even when a later one holds the file.
    const struct {
        std::string tmpl;
        std::vector<std::string> dirs;
        std::string expected;
    } cases[] = {
        {Include("x"), {d}, "X"},
        {Include("x"), {d + "/"}, "X"},
        {Include("sub/../x"), {d}, "X"},
        {Include("a//b/./x"), {d}, "ABX"},
        {Include(d + "/x"), {d}, "X"},
        {Include("x"), {"", d}, "X"},
        {Include("../x"), {d}, "error: File: '" + d + "/../x' not in IncludePath " + Column(Include("../x"))},
        {Include(up20), {d}, "error: Invalid Path for include: '" + d + "/" + up20 + "' " + Column(Include(up20))},
        {Include("/etc/passwd"), {d}, "error: File: '/etc/passwd' not in IncludePath " + Column(Include("/etc/passwd"))},
        // A directory whose name merely starts with the include directory's.
        {Include(d + "e/x"), {d}, "error: File: '" + d + "e/x' not in IncludePath " + Column(Include(d + "e/x"))},
        {Include("../de/x"), {d}, "error: File: '" + d + "/../de/x' not in IncludePath " + Column(Include("../de/x"))},
        {Include("x"), {dir.Path("a"), dir.Path("b")}, "error: Cannot open file '" + dir.Path("a") + "/x' for reading."},
        {Include("x"), {}, "error: File: '' not in IncludePath at line 1 column 19."},
        {Include("sub"), {d}, "error: Cannot read file '" + d + "/sub'."},
        {Include("fifo"), {d}, "error: Cannot read file '" + d + "/fifo'."},
        {"1\n\t" + Include("x") + "<TMPL_INCLUDE>", {d}, "error: Need at least one parameter at line 2 column 42"},
    };
    // The template goes into the failure message, so a failing row can be told apart from the
    // others.
    for (const auto& c : cases) EXPECT_EQ(RenderWithDirs(c.tmpl, c.dirs), c.expected) << "template: " << c.tmpl;
}

// A relative include directory is resolved against the working directory. The test moves into the
// temporary tree and moves back at the end.
TEST_F(TemplateInclude, RelativeIncludeDirectory) {
    char cwd[PATH_MAX];
    // The old working directory is saved first so that it can be restored. An ASSERT stops the
    // test before any chdir if this fails.
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    EXPECT_EQ(RenderWithDirs(Include("d/x"), {"./"}), "X");
    // "./d/../de/x" normalizes to a path inside "./" and is accepted. The "../x" error below
    // quotes the joined path as written, "./../x", not as resolved.
    EXPECT_EQ(RenderWithDirs(Include("./d/../de/x"), {"./"}), "DE");
    EXPECT_EQ(RenderWithDirs(Include("../x"), {"./"}),
              "error: File: './../x' not in IncludePath " + Column(Include("../x")));
    // This runs even when the EXPECTs above fail, so later tests still start from the original
    // directory.
    EXPECT_EQ(chdir(cwd), 0);
}

// An included file's tags join the including list. They bind to the same data and render at the
// include's place, inside loops and conditions as well.
TEST_F(TemplateInclude, IncludedTextsBindAndRenderInPlace) {
    const std::string d = dir.Path("d");
    dir.Write("d/row", "<TMPL_VAR a>");
    dir.Write("d/outer", "(<TMPL_VAR a>" + Include("inner") + "<TMPL_VAR a>)");
    dir.Write("d/inner", "[" + Include("row") + "]");
    dir.Write("d/brk", "x<TMPL_BREAK ECHO(b)>y");
    dir.Write("d/bad", "line 1\n<TMPL_VARx>");
    dir.Write("d/stray", "s</TMPL_IF>lost");
    // From the cases: a fired break in an included file also stops the rest of the including text
    // ("ax" drops "z"). A stray closing tag in an included file drops the text after it without an
    // error. Syntax errors are placed by line and column in the included file.
    const struct {
        std::string tmpl;
        const char* data;
        std::string expected;
    } cases[] = {
        {"<" + Include("row").substr(1), "a=1", "1"},
        {Include("outer") + "!", "a=1", "(1[1]1)!"},
        {"<TMPL_LOOP rows>" + Include("row") + ",</TMPL_LOOP>", "rows=[a=1|a=2]", "1,2,"},
        {"<TMPL_IF a>" + Include("outer") + "</TMPL_IF>", "a=1", "(1[1]1)"},
        {"a" + Include("brk") + "z", "b=1", "ax"},
        {"a" + Include("brk") + "z", "b=", "axyz"},
        {"<TMPL_IF b>" + Include("brk") + "</TMPL_IF>z", "b=1", "x"},
        {"a" + Include("stray") + "b", "", "asb"},
        {"a" + Include("bad"), "", "error: Syntax error in <TMPL_VAR at line 2 column 10."},
    };
    // The data string goes into the failure message along with the template.
    for (const auto& c : cases)
        EXPECT_EQ(RenderWithDirs(c.tmpl, {d}, c.data), c.expected) << "template: " << c.tmpl << "\ndata: " << c.data;
}

TEST_F(TemplateInclude, SelfInclusionEndsWithAnError) {
    const std::string d = dir.Path("d");
    dir.Write("d/self", "a" + Include("self"));
    dir.Write("d/ping", "\n" + Include("pong"));
    dir.Write("d/pong", Include("ping"));
    EXPECT_EQ(RenderWithDirs(Include("self"), {d}),
              "error: TMPL_INCLUDE: file '" + d + "/self' includes itself at line 1 column 23.");
    EXPECT_EQ(RenderWithDirs(Include("ping"), {d}),
              "error: TMPL_INCLUDE: file '" + d + "/ping' includes itself at line 1 column 22.");
    // The same file twice side by side is no cycle.
    dir.Write("d/twice", Include("x") + Include("x"));
    // The check follows only the chain of files currently being included, so two sibling includes
    // of "x" render "XX".
    EXPECT_EQ(RenderWithDirs(Include("twice"), {d}), "XX");
}

// Files f0 to f{depth} each include the next one. Opening f{depth} goes one level past
// kMaxIncludeDepth. The error is placed just past the tag that names it, as Column(last) computes.
TEST_F(TemplateInclude, LongAndWideIncludeChainsAreBounded) {
    const std::string d = dir.Path("d");
    const int depth = template_text::kMaxIncludeDepth;
    for (int i = 0; i <= depth; ++i) dir.Write("d/f" + std::to_string(i), Include("f" + std::to_string(i + 1)));
    const std::string last = Include("f" + std::to_string(depth));
    EXPECT_EQ(RenderWithDirs(Include("f0"), {d}),
              "error: TMPL_INCLUDE: file '" + d + "/f" + std::to_string(depth) + "' nested deeper than " +
                  std::to_string(depth) + " includes " + Column(last));
    // Making f{depth-1} plain text shortens the chain to within the limit, so the whole chain
    // renders to "end".
    dir.Write("d/f" + std::to_string(depth - 1), "end");
    EXPECT_EQ(RenderWithDirs(Include("f0"), {d}), "end");

    // Every level includes the next one twice: 2^12 includes.
    for (int i = 0; i < 12; ++i)
        dir.Write("d/w" + std::to_string(i), Include("w" + std::to_string(i + 1)) + Include("w" + std::to_string(i + 1)));
    // With w12 as the leaf, the tree holds 2+4+…+4096 = 8190 includes, which is past the
    // 1000-per-template limit.
    dir.Write("d/w12", "w");
    const std::string got = RenderWithDirs(Include("w0"), {d});
    EXPECT_NE(got.find("error: TMPL_INCLUDE: file '" + d + "/w"), std::string::npos) << got;
    EXPECT_NE(got.find("is one include too many (at most 1000 per template)"), std::string::npos) << got;
    // Up to the limit they all render.
    dir.Write("d/w3", "w");
    EXPECT_EQ(RenderWithDirs(Include("w0"), {d}), "wwwwwwww");
}

// A loader passed in by the caller replaces file reading. The "/v" paths exist only in its map.
// The name it is given is the include directory joined with the included name.
TEST_F(TemplateInclude, CallersLoaderIsUsedAndKept) {
    class MapLoader : public loader_base {
    public:
        // The count records how many files were requested. at() throws for a name that is not in
        // the map.
        void load_file(const std::string& name) override {
            ++loads;
            data = files.at(name);
        }
        std::map<std::string, std::string> files;
        int loads = 0;
    };
    MapLoader loader;
    loader.files["/v/a"] = "A" + Include("b") + "a";
    loader.files["/v/b"] = "B";
    EXPECT_EQ(RenderWithDirs(Include("a") + "!", {"/v"}, "", &loader), "ABa!");
    // One load for "a" and one for the "b" that it includes.
    EXPECT_EQ(loader.loads, 2);

    // A loader the object made for earlier includes gives way to the caller's.
    template_text t(nullptr, 1, 1, 9, false, true, false, false);
    t.set_include_dir({dir.Path("d"), "/v"});
    t.parse(Include("x"));
    EXPECT_TRUE(t.ownLoader);
    t.set_file_opener(&loader);
    EXPECT_FALSE(t.ownLoader);
    // An absolute name under the "/v" directory goes through the caller's loader. That is the
    // third load.
    t.parse(Include("/v/b"));
    EXPECT_EQ(loader.loads, 3);
    std::unique_ptr<param_data> root = template_test::Data("");
    t.param(root.get());
    bool brk = false;
    // The output holds the text of both parse calls, so the second parse added to what the first
    // had built.
    EXPECT_EQ(t.output(brk), "XB");
}

// The file is 40000 bytes, so it needs several reads. The letters cycle through the alphabet, so
// any chunk that was dropped, repeated or shifted would break equality.
TEST(TemplateLoader, ReadsWholeFilesInChunks) {
    e2e::TempDir dir;
    std::string big(40000, 'a');
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + i % 26);
    const std::string path = dir.Write("big", big);
    loader_base loader;
    loader.load_file(path);
    EXPECT_EQ(*loader.get_data(), big);

    // With a NUL at offset 100, the expected data keeps bytes 0 to 99 and then resumes at 16384.
    // The rest of the first 16384-byte chunk after the NUL is not in the result.
    std::string withNul = big;
    withNul[100] = '\0';
    loader.load_file(dir.Write("nul", withNul));
    EXPECT_EQ(*loader.get_data(), big.substr(0, 100) + big.substr(16384));

    loader.load_file(dir.Write("empty", ""));
    EXPECT_EQ(*loader.get_data(), "");
    // A file that cannot be opened raises std::logic_error carrying this message. FAIL is reached
    // only if nothing is thrown.
    try {
        loader.load_file(dir.Path("missing"));
        FAIL() << "no error";
    } catch (const std::logic_error& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot open file '" + dir.Path("missing") + "' for reading.");
    }
}

// Each of three block openers is repeated 100000 times, both with and without strict mode. The
// error is placed just past opener number limit+1, at column (limit+1)*tag.size()+1.
TEST(TemplateLimits, DeepNestingEndsWithAnError) {
    const int limit = template_text::kMaxNestingDepth;
    for (const char* open : {"<TMPL_IF x>", "<TMPL_LOOP x>", "<TMPL_UNLESS x>"}) {
        std::string deep;
        for (int i = 0; i < 100000; ++i) deep += open;
        const std::string tag = open;
        for (bool strict : {true, false}) {
            template_test::Options o;
            o.strict = strict;
            EXPECT_EQ(template_test::ParseError(deep, o),
                      "Blocks and includes nested deeper than " + std::to_string(limit) + " levels at line 1 column " +
                          std::to_string((limit + 1) * tag.size() + 1) + ".")
                << open;
        }
    }
    // Up to the limit the blocks parse, bind and render.
    std::string ok, close;
    for (int i = 0; i < limit; ++i) {
        ok += "<TMPL_IF x>";
        close += "</TMPL_IF>";
    }
    EXPECT_EQ(template_test::Render(ok + "!" + close, "x=1"), "!");
    // One more enclosing TMPL_IF goes past the limit. 11 is the length of "<TMPL_IF x>".
    EXPECT_EQ(template_test::ParseError("<TMPL_IF x>" + ok + "!" + close + "</TMPL_IF>"),
              "Blocks and includes nested deeper than " + std::to_string(limit) + " levels at line 1 column " +
                  std::to_string((limit + 1) * 11 + 1) + ".");
}

}  // namespace
