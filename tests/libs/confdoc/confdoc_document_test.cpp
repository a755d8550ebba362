// The document: loading, diagnostics, macros, includes, required options and
// node lookup.
#include "confdoc.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <grp.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "confdoc_test_util.h"

namespace {

using confdoc_test::Diagnostic;
using confdoc_test::Dump;
using confdoc_test::Load;
using confdoc_test::LoadResult;
using confdoc_test::RealPath;
using confdoc_test::ScratchDir;
using confdoc_test::WorkingDir;

// Sets an environment variable for the life of the object.
class EnvVar {
public:
    // setenv's last argument 1 overwrites any value the variable already has; only the name
    // pointer is kept, so the name must outlive the object (every use here passes a string
    // literal).
    EnvVar(const char* name, const char* value) : name_(name) { setenv(name, value, 1); }
    // The variable is removed, not restored to an earlier value, which is why the tests use names
    // with a CONFDOC_TEST_ prefix that nothing else sets.
    ~EnvVar() { unsetenv(name_); }

private:
    const char* name_;
};

// realpath fails with ENOENT before any open is tried, and the document stays empty; the percent
// sequences in the name must show up unchanged in the message, so the path is printed as text and
// not used as a format.
TEST(ConfDocDocumentTest, MissingFileFailsInRealpath)
{
    ScratchDir dir;
    std::string path = dir.path() + "/no%such%n%s.conf";
    ConfDocument doc(ConfDocument::CASE_INSENSITIVE);
    LoadResult loaded = Load(doc, path);
    EXPECT_EQ(-1, loaded.result);
    EXPECT_EQ("CONFDOC: realpath(" + path + ") failed: " + strerror(ENOENT) + "\n", loaded.stderrText);
    EXPECT_EQ(nullptr, doc.getFirstNode());
}

// ran stays false when the pipe, fork or privilege drop failed, and the tests then stop with an
// assertion instead of checking result.
struct ChildLoad {
    bool ran;            // the child dropped its privileges and loaded
    int result;          // setContent's result in the child
    std::string stderrText;
};

// Root may open any file, so permission checks load the document in a child
// that runs as nobody (uid and gid 65534), from the working directory dir.
ChildLoad LoadAsNobody(const std::string& dir, const std::string& path)
{
    // This runs only as root: for any other user setgroups fails, the child exits with 100, and
    // ran comes back false.
    ChildLoad out{false, 0, ""};
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return out;
    // Flushing first keeps anything the parent has buffered from being written a second time by
    // the child.
    fflush(stderr);
    pid_t pid = fork();
    if (pid == -1)
        return out;
    if (pid == 0) {
        close(pipeFds[0]);
        // Supplementary groups and the gid must be dropped before setuid, because once the uid is
        // no longer root the later calls would fail. chdir makes relative include names resolve
        // against dir.
        if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0 || chdir(dir.c_str()) != 0)
            _exit(100);
        // From here on the child's diagnostics go into the pipe instead of the test's stderr.
        dup2(pipeFds[1], STDERR_FILENO);
        ConfDocument doc(ConfDocument::CASE_INSENSITIVE);
        int result = doc.setContent(path.c_str());
        // _exit skips the test framework's exit handlers in the child. Exit code 100 is kept for
        // setup failures, so it cannot collide with these three codes.
        _exit(result + 1);  // -1, 0 and 1 become 0, 1 and 2
    }
    // The parent must close its write end, or read would never see end of file after the child
    // exits.
    close(pipeFds[1]);
    char buf[512];
    ssize_t n;
    // The pipe is drained before waitpid, so a child with a lot of output never blocks on a full
    // pipe.
    while ((n = read(pipeFds[0], buf, sizeof buf)) > 0)
        out.stderrText.append(buf, static_cast<size_t>(n));
    close(pipeFds[0]);
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) == 100)
        return out;
    out.ran = true;
    // Undoes the child's shift: exit status 0 gives -1, 1 gives 0 and 2 gives 1.
    out.result = WEXITSTATUS(status) - 1;
    return out;
}

// The file is owned by the root test process with mode 0600, so nobody can resolve the path but
// cannot open it; the message names the resolved path.
TEST(ConfDocDocumentTest, UnreadableFileFailsToOpen)
{
    ScratchDir dir;
    std::string path = dir.Write("secret.conf", "key value\n");
    ASSERT_EQ(0, chmod(path.c_str(), 0600));
    ChildLoad loaded = LoadAsNobody(dir.path(), path);
    ASSERT_TRUE(loaded.ran) << "could not run as nobody";
    EXPECT_EQ(-1, loaded.result);
    EXPECT_EQ("CONFDOC: failed to open file '" + RealPath(path) + "': " + strerror(EACCES) + "\n",
              loaded.stderrText);
}

TEST(ConfDocDocumentTest, UnreadableIncludeIsReportedWithTheIncludingLine)
{
    ScratchDir dir;
    std::string secret = dir.Write("secret.conf", "key value\n");
    ASSERT_EQ(0, chmod(secret.c_str(), 0600));
    std::string path = dir.Write("main.conf", "a 1\nIncludeFile secret.conf\n");
    ChildLoad loaded = LoadAsNobody(dir.path(), path);
    ASSERT_TRUE(loaded.ran) << "could not run as nobody";
    EXPECT_EQ(-1, loaded.result);
    EXPECT_EQ(Diagnostic(RealPath(path), 2, std::string("secret.conf: ") + strerror(EACCES)), loaded.stderrText);
}

TEST(ConfDocDocumentTest, PercentInFileNameIsPrintedLiterally)
{
    ScratchDir dir;
    std::string path = dir.Write("100%s%d%n.conf", "a 1\n\n<Pinger 10.0.0.5>\n");
    ConfDocument doc(ConfDocument::CASE_INSENSITIVE);
    LoadResult loaded = Load(doc, path);
    EXPECT_EQ(-1, loaded.result);
    EXPECT_EQ(Diagnostic(RealPath(path), 3, "unclosed tag Pinger"), loaded.stderrText);
}

// A derived document can route the diagnostics elsewhere.
class RecordingDocument : public ConfDocument {
public:
    RecordingDocument() : ConfDocument(CASE_SENSITIVE) {}
    // Formats into a 256-byte buffer, so vsnprintf cuts off longer text; each message is stored as
    // "line:file:text", with "-" standing for a null file name.
    void error(int lineNum, const char* fileName, const char* fmt, ...) override
    {
        char text[256];
        va_list args;
        va_start(args, fmt);
        vsnprintf(text, sizeof text, fmt, args);
        va_end(args);
        messages.push_back(std::to_string(lineNum) + ":" + (fileName ? fileName : "-") + ":" + text);
    }
    std::vector<std::string> messages;
};

// setContent must report through the virtual error, so the override gets the message and nothing
// reaches stderr.
TEST(ConfDocDocumentTest, ErrorIsVirtual)
{
    ScratchDir dir;
    std::string path = dir.Write("a.conf", "</C>\n");
    RecordingDocument doc;
    LoadResult loaded = Load(doc, path);
    EXPECT_EQ(-1, loaded.result);
    EXPECT_EQ("", loaded.stderrText);
    ASSERT_EQ(1u, doc.messages.size());
    EXPECT_EQ("1:" + RealPath(path) + ":not matched closing tag </C>", doc.messages[0]);
}

TEST(ConfDocDocumentTest, ErrorFormatsWithAndWithoutLine)
{
    ConfDocument doc(ConfDocument::CASE_SENSITIVE);
    testing::internal::CaptureStderr();
    // With a nonzero line the file and line are printed, and "%s" in the file name stays literal.
    doc.error(7, "/x/%s.conf", "value %d of %s", 3, "k");
    // A zero line leaves out the file name completely, even when one is given.
    doc.error(0, "/ignored", "plain %s", "text");
    EXPECT_EQ("CONFDOC: file '/x/%s.conf', line 7: value 3 of k\nCONFDOC: plain text\n",
              testing::internal::GetCapturedStderr());
}

// One macro case: dump is Dump's rendering of the tree after loading, and result is setContent's
// return value.
struct MacroCase {
    const char* text;
    ConfDocument::CaseSensitive sensitivity;
    const char* dump;
    int result;
    int errorLine;  // 0: no diagnostic
    const char* message;
};

TEST(ConfDocDocumentTest, Macros)
{
    EnvVar home("CONFDOC_TEST_HOME", "/root");
    // The nested variable's value is itself a macro, to show that a substituted value is not
    // expanded again.
    EnvVar nested("CONFDOC_TEST_NESTED", "${CONFDOC_TEST_HOME}");
    const auto I = ConfDocument::CASE_INSENSITIVE;
    const auto S = ConfDocument::CASE_SENSITIVE;
    // The table's rules: ":-" supplies a default, which may be empty or contain escaped quotes.
    // "$" without "{" and "$ {" stay literal, and so does an unfinished "${". A missing name with
    // no default gives -1 and a diagnostic. A name that only the node itself or a later node
    // carries stays as written, with no error. Nodes inside sections are found too. A node without
    // a value is passed over for a later one of the same name. Each value is substituted on its
    // own.
    const MacroCase cases[] = {
        {"x ${CONFDOC_TEST_HOME}/x\n", I, "x=</root/x>", 0, 0, ""},
        {"x ${NOSUCH_CONFDOC:-def}\n", I, "x=<def>", 0, 0, ""},
        {"x a${NOSUCH_CONFDOC:-}b\n", I, "x=<ab>", 0, 0, ""},
        {"x \"${NOSUCH_CONFDOC:-\\'a b\\'}\"\n", I, "x=<a b>", 0, 0, ""},
        {"x \"${NOSUCH_CONFDOC:-\\\"q}\"\n", I, "x=<>", 0, 0, ""},
        {"x \"$a${CONFDOC_TEST_HOME}$ {c}\"\n", I, "x=<$a/root$ {c}>", 0, 0, ""},
        {"x a${b\n", I, "x=<a${b>", 0, 0, ""},
        {"x ${NOSUCH_CONFDOC}\n", I, "x=<>", -1, 1, "substitution not found and default value not given"},
        {"\nx ${A:b}\n", I, "x=<>", -1, 2, "incorrect macro substitution syntax"},
        {"x ${A:}\n", I, "x=<>", -1, 1, "incorrect macro substitution syntax"},
        {"x a}${b\n", I, "x=<a}>", -1, 1, "unterminated '{'"},
        // Earlier macros of a failing value stay replaced.
        {"x ${CONFDOC_TEST_HOME}-${NOSUCH_CONFDOC}-z\n", I, "x=</root->", -1, 1,
         "substitution not found and default value not given"},
        // Nodes in document order; an earlier node gives its substituted value.
        {"Base /srv\nPath ${Base}/data\n", I, "Base=</srv> Path=</srv/data>", 0, 0, ""},
        {"A a\nB ${A}x\nC ${B}y\n", I, "A=<a> B=<ax> C=<axy>", 0, 0, ""},
        {"A ${B}\nB ${C}\nC c\n", I, "A=<${C}> B=<c> C=<c>", 0, 0, ""},
        {"A ${A}\n", I, "A=<${A}>", 0, 0, ""},
        {"<S>\nDeep 1\n</S>\nx ${Deep}\n", I, "S{Deep=<1>} x=<1>", 0, 0, ""},
        {"Empty\nEmpty 2\nx ${Empty}\n", I, "Empty Empty=<2> x=<2>", 0, 0, ""},
        {"Base /srv\nPath ${base}\n", I, "Base=</srv> Path=</srv>", 0, 0, ""},
        {"Base /srv\nPath ${base}\n", S, "Base=</srv> Path=<>", -1, 2,
         "substitution not found and default value not given"},
        // The environment comes first and is searched with the exact name.
        {"CONFDOC_TEST_HOME /etc\nx ${CONFDOC_TEST_HOME}\n", I, "CONFDOC_TEST_HOME=</etc> x=</root>", 0, 0, ""},
        {"x ${confdoc_test_home:-lower}\n", I, "x=<lower>", 0, 0, ""},
        // A replacement is not scanned again.
        {"x ${CONFDOC_TEST_NESTED}\n", I, "x=<${CONFDOC_TEST_HOME}>", 0, 0, ""},
        {"<P ${CONFDOC_TEST_HOME}>\n</P>\n", I, "P=</root>", 0, 0, ""},
        {"x ${CONFDOC_TEST_HOME} ${NOSUCH_CONFDOC:-d} plain\n", I, "x=</root>=<d>=<plain>", 0, 0, ""},
    };
    ScratchDir dir;
    // Every case rewrites the same macro.conf and loads it into a fresh document with that case's
    // sensitivity.
    for (const MacroCase& c : cases) {
        SCOPED_TRACE(std::string("file text: \"") + c.text + "\"");
        std::string path = dir.Write("macro.conf", c.text);
        ConfDocument doc(c.sensitivity);
        LoadResult loaded = Load(doc, path);
        EXPECT_EQ(c.result, loaded.result);
        EXPECT_EQ(c.dump, Dump(doc));
        // Without an expected line the case expects nothing at all on stderr.
        EXPECT_EQ(c.errorLine ? Diagnostic(RealPath(path), c.errorLine, c.message) : "", loaded.stderrText);
    }
}

// The file ends inside a continuation line, so setContent returns 1 and skips substitution, the
// include and the required-option check: no diagnostics, the macro stays as written, and the
// unfinished "last" line is dropped.
TEST(ConfDocDocumentTest, UnfinishedMainFileSkipsLaterSteps)
{
    ScratchDir dir;
    std::string path = dir.Write("main.conf", "x ${NOSUCH_CONFDOC}\nIncludeFile other.conf\nlast 1 \\\n");
    ConfDocument doc(ConfDocument::CASE_INSENSITIVE);
    const char* required[] = {"Script_name", nullptr};
    doc.setRequiredOptionNames(required);
    LoadResult loaded = Load(doc, path);
    EXPECT_EQ(1, loaded.result);
    EXPECT_EQ("", loaded.stderrText);
    EXPECT_EQ("x=<${NOSUCH_CONFDOC}> IncludeFile=<other.conf>", Dump(doc));
}

// Names match without regard to case, a node with no values counts as present, and a node inside a
// section counts too; only the first missing name in list order is reported, as "x 1" shows.
TEST(ConfDocDocumentTest, RequiredOptions)
{
    static const struct {
        const char* text;
        const char* missing;  // nullptr: all present
    } cases[] = {
        {"Script_name /x\nPing_timeout 5\n", nullptr},
        {"script_name\nPING_TIMEOUT 5\n", nullptr},  // present without values counts
        {"<S>\nScript_name /x\n</S>\nPing_timeout 5\n", nullptr},
        {"Ping_timeout 5\n", "Script_name"},
        {"x 1\n", "Script_name"},
        {"Script_name /x\n", "Ping_timeout"},
    };
    ScratchDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("file text: \"") + c.text + "\"");
        std::string path = dir.Write("req.conf", c.text);
        ConfDocument doc(ConfDocument::CASE_INSENSITIVE);
        // The list of names ends with a null pointer.
        const char* required[] = {"Script_name", "Ping_timeout", nullptr};
        doc.setRequiredOptionNames(required);
        LoadResult loaded = Load(doc, path);
        EXPECT_EQ(c.missing ? -1 : 0, loaded.result);
        EXPECT_EQ(c.missing ? "CONFDOC: required option '" + std::string(c.missing) + "' not specified\n" : "",
                  loaded.stderrText);
    }
}

// With CASE_SENSITIVE the required name must match exactly, so "script_name" does not satisfy
// "Script_name".
TEST(ConfDocDocumentTest, RequiredOptionsCaseSensitive)
{
    ScratchDir dir;
    std::string path = dir.Write("req.conf", "script_name /x\n");
    ConfDocument doc(ConfDocument::CASE_SENSITIVE);
    const char* required[] = {"Script_name", nullptr};
    doc.setRequiredOptionNames(required);
    LoadResult loaded = Load(doc, path);
    EXPECT_EQ(-1, loaded.result);
    EXPECT_EQ("CONFDOC: required option 'Script_name' not specified\n", loaded.stderrText);
}

class ConfDocIncludeTest : public testing::Test {
protected:
    // dir_ is declared before cwd_, so it exists before cwd_ switches into it; relative include
    // names then resolve inside the scratch directory.
    ConfDocIncludeTest() : cwd_(dir_.path()) {}

    // mainPath_ keeps main.conf's path so the tests can build diagnostics and file names from it.
    LoadResult LoadMain(const std::string& text, ConfDocument& doc)
    {
        mainPath_ = dir_.Write("main.conf", text);
        return Load(doc, mainPath_);
    }

    ScratchDir dir_;
    WorkingDir cwd_;
    std::string mainPath_;
    ConfDocument doc_{ConfDocument::CASE_INSENSITIVE};
};

// Nodes from an include are appended at top level after all of the main file's nodes, even when
// IncludeFile sits inside a section; they carry the included file's resolved path and their own
// line numbers.
TEST_F(ConfDocIncludeTest, IncludedNodesFollowAtTopLevel)
{
    dir_.Write("a.conf", "fromA 1\n<SA>\ninner 2\n</SA>\n");
    LoadResult loaded = LoadMain("<S>\nincludefile a.conf\n</S>\nlast 1\n", doc_);
    EXPECT_EQ(0, loaded.result);
    EXPECT_EQ("", loaded.stderrText);
    EXPECT_EQ("S{includefile=<a.conf>} last=<1> fromA=<1> SA{inner=<2>}", Dump(doc_));
    const ConfDocumentNode* fromA = doc_.findNode("fromA", nullptr, nullptr);
    ASSERT_NE(nullptr, fromA);
    EXPECT_EQ(RealPath(dir_.path() + "/a.conf"), fromA->fileName);
    EXPECT_EQ(1, fromA->lineNumber);
    EXPECT_EQ(RealPath(mainPath_), doc_.getFirstNode()->fileName);
}

// The include name is resolved against the working directory, not the including file's directory,
// so sub/main.conf gets the top-level inc.conf.
TEST_F(ConfDocIncludeTest, PathsAreRelativeToTheWorkingDirectory)
{
    dir_.Write("inc.conf", "where cwd\n");
    dir_.Write("sub/inc.conf", "where sub\n");
    std::string path = dir_.Write("sub/main.conf", "IncludeFile inc.conf\n");
    LoadResult loaded = Load(doc_, path);
    EXPECT_EQ(0, loaded.result);
    EXPECT_EQ("IncludeFile=<inc.conf> where=<cwd>", Dump(doc_));
}

// Each file's nodes follow the nodes already loaded, so a.conf's nodes come first and then
// b.conf's; the check also treats ./a.conf as the a.conf already read.
TEST_F(ConfDocIncludeTest, NestedIncludesAndFilesReadOnce)
{
    dir_.Write("a.conf", "a 1\nIncludeFile b.conf\n");
    dir_.Write("b.conf", "b 1\nIncludeFile main.conf a.conf\nIncludeFile ./a.conf c.conf\n");
    dir_.Write("c.conf", "c 1\n");
    LoadResult loaded = LoadMain("m 1\nIncludeFile a.conf a.conf\n", doc_);
    EXPECT_EQ(0, loaded.result);
    EXPECT_EQ("", loaded.stderrText);
    // main.conf and a.conf were read already: the rest of each such line is
    // skipped, c.conf included.
    EXPECT_EQ("m=<1> IncludeFile=<a.conf>=<a.conf> a=<1> IncludeFile=<b.conf> b=<1> "
              "IncludeFile=<main.conf>=<a.conf> IncludeFile=<./a.conf>=<c.conf>",
              Dump(doc_));
}

// The include path is substituted before the file is opened, and the IncludeFile node keeps the
// substituted path as its value.
TEST_F(ConfDocIncludeTest, IncludePathMayUseMacros)
{
    EnvVar dir("CONFDOC_TEST_DIR", dir_.path().c_str());
    dir_.Write("x.conf", "x 1\n");
    LoadResult loaded = LoadMain("IncludeFile ${CONFDOC_TEST_DIR}/x.conf\n", doc_);
    EXPECT_EQ(0, loaded.result);
    EXPECT_EQ("IncludeFile=<" + dir_.path() + "/x.conf> x=<1>", Dump(doc_));
}

// A missing include is reported against the including line; the name keeps its %s literally and
// ends with the ENOENT text.
TEST_F(ConfDocIncludeTest, MissingIncludeIsReportedWithTheIncludingLine)
{
    LoadResult loaded = LoadMain("a 1\nIncludeFile no%s.conf\n", doc_);
    EXPECT_EQ(-1, loaded.result);
    EXPECT_EQ(Diagnostic(RealPath(mainPath_), 2, std::string("no%s.conf: ") + strerror(ENOENT)),
              loaded.stderrText);
}

// Any error inside an included file names that file and its own line, and the whole load returns
// -1.
TEST_F(ConfDocIncludeTest, ErrorsInsideAnIncludeNameThatFile)
{
    static const struct {
        const char* text;
        int line;
        const char* message;
    } cases[] = {
        {"ok 1\n<T>\n", 2, "unclosed tag T"},
        {"</T>\n", 1, "not matched closing tag </T>"},
        {"x 'open\n", 1, "unterminated quote"},
        {"\n\nx ${NOSUCH_CONFDOC}\n", 3, "substitution not found and default value not given"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("included text: \"") + c.text + "\"");
        std::string inc = dir_.Write("inc.conf", c.text);
        ConfDocument doc(ConfDocument::CASE_INSENSITIVE);
        LoadResult loaded = LoadMain("a 1\nIncludeFile inc.conf\n", doc);
        EXPECT_EQ(-1, loaded.result);
        EXPECT_EQ(Diagnostic(RealPath(inc), c.line, c.message), loaded.stderrText);
    }
}

// inc1.conf ends inside a continuation line; its unfinished words are dropped, but inc2.conf is
// still read.
TEST_F(ConfDocIncludeTest, UnfinishedIncludeDoesNotRunIntoTheNextFile)
{
    dir_.Write("inc1.conf", "p 1 \\\n");
    dir_.Write("inc2.conf", "q 2\n");
    LoadResult loaded = LoadMain("IncludeFile inc1.conf inc2.conf\n", doc_);
    EXPECT_EQ(0, loaded.result);
    EXPECT_EQ("IncludeFile=<inc1.conf>=<inc2.conf> q=<2>", Dump(doc_));

    // The result is that of the last file read ...
    ConfDocument last(ConfDocument::CASE_INSENSITIVE);
    loaded = LoadMain("IncludeFile inc2.conf inc1.conf\n", last);
    EXPECT_EQ(1, loaded.result);
    // ... unless required options decide it.
    ConfDocument required(ConfDocument::CASE_INSENSITIVE);
    const char* names[] = {"q", nullptr};
    required.setRequiredOptionNames(names);
    loaded = LoadMain("IncludeFile inc2.conf inc1.conf\n", required);
    EXPECT_EQ(0, loaded.result);
}

// The required name is given in lower case and is found in the included file, because the document
// is case-insensitive.
TEST_F(ConfDocIncludeTest, RequiredOptionFromAnInclude)
{
    dir_.Write("inc.conf", "Script_name /x\n");
    const char* names[] = {"script_name", nullptr};
    doc_.setRequiredOptionNames(names);
    EXPECT_EQ(0, LoadMain("IncludeFile inc.conf\n", doc_).result);
}

// findNode(name, parent, after): a null parent searches the top level, a parent searches only that
// section's direct children, and a start node resumes the search after it.
TEST(ConfDocDocumentTest, FindNode)
{
    ScratchDir dir;
    std::string path = dir.Write("find.conf", "a 1\n<S>\na 2\n<T>\na 3\n</T>\nb 1\na 4\n</S>\nA 5\n");
    ConfDocument doc(ConfDocument::CASE_INSENSITIVE);
    ASSERT_EQ(0, Load(doc, path).result);

    const ConfDocumentNode* top1 = doc.findNode("a", nullptr, nullptr);
    ASSERT_NE(nullptr, top1);
    EXPECT_STREQ("1", top1->getValue(0));
    const ConfDocumentNode* top2 = doc.findNode("a", nullptr, top1);
    ASSERT_NE(nullptr, top2);
    EXPECT_STREQ("5", top2->getValue(0));
    EXPECT_EQ(nullptr, doc.findNode("a", nullptr, top2));

    const ConfDocumentNode* s = doc.findNode("s", nullptr, nullptr);
    ASSERT_NE(nullptr, s);
    const ConfDocumentNode* in1 = doc.findNode("A", s, nullptr);
    ASSERT_NE(nullptr, in1);
    EXPECT_STREQ("2", in1->getValue(0));
    const ConfDocumentNode* in2 = doc.findNode("a", s, in1);
    ASSERT_NE(nullptr, in2);
    EXPECT_STREQ("4", in2->getValue(0));  // "a 3" belongs to T
    EXPECT_EQ(nullptr, doc.findNode("a", s, in2));

    // A start node of another document leaves nothing to search.
    ConfDocument other(ConfDocument::CASE_INSENSITIVE);
    ASSERT_EQ(0, Load(other, path).result);
    // A start node that is not in this document's list yields null instead of falling back to the
    // first node.
    EXPECT_EQ(nullptr, doc.findNode("a", nullptr, other.getFirstNode()));
    EXPECT_EQ(nullptr, doc.findNode("missing", nullptr, nullptr));

    ConfDocument sensitive(ConfDocument::CASE_SENSITIVE);
    ASSERT_EQ(0, Load(sensitive, path).result);
    // With CASE_SENSITIVE only "A 5" matches "A", not the "a" nodes.
    const ConfDocumentNode* upper = sensitive.findNode("A", nullptr, nullptr);
    ASSERT_NE(nullptr, upper);
    EXPECT_STREQ("5", upper->getValue(0));
}

// An empty file loads with result 0 and leaves no nodes to find.
TEST(ConfDocDocumentTest, EmptyFile)
{
    ScratchDir dir;
    std::string path = dir.Write("empty.conf", "");
    ConfDocument doc(ConfDocument::CASE_INSENSITIVE);
    LoadResult loaded = Load(doc, path);
    EXPECT_EQ(0, loaded.result);
    EXPECT_EQ(nullptr, doc.getFirstNode());
    EXPECT_EQ(nullptr, doc.findNode("x", nullptr, nullptr));
}

} // namespace
