// The lexer and parser of configuration files: words, quotes, escapes,
// comments, continuation lines, sections and closing tags.
#include "confdoc.h"

#include <gtest/gtest.h>

#include <string>

#include "confdoc_test_util.h"

namespace {

using confdoc_test::Diagnostic;
using confdoc_test::Dump;
using confdoc_test::Load;
using confdoc_test::RealPath;
using confdoc_test::ScratchDir;

struct SyntaxCase {
    const char* text;     // file content
    const char* dump;     // expected tree (see Dump)
    int result;           // setContent's result
    int errorLine;        // line of the expected diagnostic (0: none)
    const char* message;  // the diagnostic's message
};

// Each case gets its own caseN.conf and a fresh document; the expected diagnostic uses the
// resolved path because that is the one the document reports.
void CheckCases(const SyntaxCase* cases, size_t count, ConfDocument::CaseSensitive sensitivity)
{
    ScratchDir dir;
    for (size_t i = 0; i < count; ++i) {
        const SyntaxCase& c = cases[i];
        SCOPED_TRACE("file text: \"" + std::string(c.text) + "\"");
        std::string path = dir.Write("case" + std::to_string(i) + ".conf", c.text);
        ConfDocument doc(sensitivity);
        confdoc_test::LoadResult loaded = Load(doc, path);
        EXPECT_EQ(c.result, loaded.result);
        EXPECT_EQ(c.dump, Dump(doc));
        std::string expectedErr = c.errorLine != 0 ? Diagnostic(RealPath(path), c.errorLine, c.message) : "";
        EXPECT_EQ(expectedErr, loaded.stderrText);
    }
}

TEST(ConfDocSyntaxTest, WordsQuotesEscapesAndComments)
{
    // Rules in this table: "=" and runs of blanks separate words. Outside quotes, '#' and ';' end
    // the line. Quoted and unquoted parts next to each other join into one word, and an empty
    // quoted word adds no value. A backslash escapes only a quote character, so a\nb keeps all
    // four characters, and in a\\'b the first backslash stays. An unterminated quote drops its
    // line and everything after it.
    static const SyntaxCase cases[] = {
        {"key value\n", "key=<value>", 0, 0, ""},
        {"key=value\n", "key=<value>", 0, 0, ""},
        {"key = value\n", "key=<value>", 0, 0, ""},
        {"key    =value\n", "key=<value>", 0, 0, ""},
        {"key==value\n", "key=<value>", 0, 0, ""},
        {"\tkey\tvalue \r\n", "key=<value>", 0, 0, ""},
        {"key v1 v2   v3\n", "key=<v1>=<v2>=<v3>", 0, 0, ""},
        {"key\n", "key", 0, 0, ""},
        {"Ping_timeout 60", "Ping_timeout=<60>", 0, 0, ""},
        {"key 'a b' c\n", "key=<a b>=<c>", 0, 0, ""},
        {"key \"a = b\"\n", "key=<a = b>", 0, 0, ""},
        {"key 'it''s'\n", "key=<its>", 0, 0, ""},
        {"key 'a # b'\n", "key=<a # b>", 0, 0, ""},
        {"key \"a ; b\"\n", "key=<a ; b>", 0, 0, ""},
        {"key a#b\n", "key=<a>", 0, 0, ""},
        {"key a;b c\n", "key=<a>", 0, 0, ""},
        {"ab'c d'e\n", "abc de", 0, 0, ""},
        {"key \"a'b\n", "key=<ab>", 0, 0, ""},
        {"key '' x\n", "key=<x>", 0, 0, ""},
        {"key \\'x\\'\n", "key=<'x'>", 0, 0, ""},
        {"key \"\\\"q\\\"\"\n", "key=<\"q\">", 0, 0, ""},
        {"key 'say \\'hi\\''\n", "key=<say 'hi'>", 0, 0, ""},
        {"key a\\nb\n", "key=<a\\nb>", 0, 0, ""},
        {"key a\\rb\n", "key=<a\\rb>", 0, 0, ""},
        {"key C:\\dir\n", "key=<C:\\dir>", 0, 0, ""},
        {"key a\\\\'b\n", "key=<a\\'b>", 0, 0, ""},
        {"key trailing\\", "key=<trailing\\>", 0, 0, ""},
        {"# comment\n\n   \n; another\n", "", 0, 0, ""},
        {"a 1 # comment 'not a quote\nb 2\n", "a=<1> b=<2>", 0, 0, ""},
        {"key 'abc\n", "", -1, 1, "unterminated quote"},
        {"x 1\nkey \"abc\ny 2\n", "x=<1>", -1, 2, "unterminated quote"},
    };
    // The count is the array's size divided by the size of one case.
    CheckCases(cases, sizeof cases / sizeof cases[0], ConfDocument::CASE_INSENSITIVE);
}

TEST(ConfDocSyntaxTest, ContinuationLines)
{
    static const SyntaxCase cases[] = {
        {"key one \\\ntwo\n", "key=<one>=<two>", 0, 0, ""},
        {"key one\\\ntwo\n", "key=<one>=<two>", 0, 0, ""},
        {"key one \\\r\ntwo\r\n", "key=<one>=<two>", 0, 0, ""},
        {"a 1 \\\nb 2\n", "a=<1>=<b>=<2>", 0, 0, ""},
        {"key \\\n\\\nlast\n", "key=<last>", 0, 0, ""},
        {"key 'one \\\ntwo'\n", "key=<one two>", 0, 0, ""},
        {"key 'abc\\\ndef' ghi\n", "key=<abcdef>=<ghi>", 0, 0, ""},
        {"key 'a \\\nb \\\nc'\n", "key=<a b c>", 0, 0, ""},
        {"key x'a \\\nb'y z\n", "key=<xa by>=<z>", 0, 0, ""},
        // A continuation line that adds nothing keeps the quoted text going.
        {"key 'a \\\n\\\nb'\n", "key=<a b>", 0, 0, ""},
        {"key 'a \\\n\\\n\\\nb' c\n", "key=<a b>=<c>", 0, 0, ""},
        // Quoted text opened right before the continuation starts a word of
        // its own on the next line.
        {"key '\\\nabc'\n", "key=<abc>", 0, 0, ""},
        {"key 'a' '\\\nb'\n", "key=<a>=<b>", 0, 0, ""},
        {"key '\\\n\\\nb'\n", "key=<b>", 0, 0, ""},
        // Quotes closed at the start of the next line end the word there.
        {"key 'abc \\\n'x y\n", "key=<abc x>=<y>", 0, 0, ""},
        {"key 'abc \\\n' x\n", "key=<abc >=<x>", 0, 0, ""},
        {"key 'abc \\\n'=x\n", "key=<abc >=<x>", 0, 0, ""},
        // The words of a line the file leaves unfinished are dropped.
        {"a 1\nb 2 \\\n", "a=<1>", 1, 0, ""},
        {"a 1\nb 'x \\\n", "a=<1>", 1, 0, ""},
    };
    CheckCases(cases, sizeof cases / sizeof cases[0], ConfDocument::CASE_INSENSITIVE);
}

TEST(ConfDocSyntaxTest, SectionsAndClosingTags)
{
    // A section opens with <Name values> and may hold nodes on the same line. A closing tag needs
    // no '>' and matches without regard to case here. A tag name at the end of a line opens a
    // section without values, so the next line's word becomes a child. A stray '>' only separates
    // words.
    static const SyntaxCase cases[] = {
        {"<A>\nx 1\n<B>\ny 2\n</B>\nz 3\n</A>\n", "A{x=<1> B{y=<2>} z=<3>}", 0, 0, ""},
        {"<Pinger 10.0.0.5>\nname p\n</Pinger>\nafter 1\n", "Pinger=<10.0.0.5>{name=<p>} after=<1>", 0, 0, ""},
        {"<Bit0> Order 1\n</Bit0>\n", "Bit0{Order=<1>}", 0, 0, ""},
        {"<A> x 1 </A> y 2\n", "A{x=<1>} y=<2>", 0, 0, ""},
        {"<A>\n</A\n", "A", 0, 0, ""},
        {"<A>\n</a>\n", "A", 0, 0, ""},
        {"<Pinger\n10.0.0.5>\n</Pinger>\n", "Pinger{10.0.0.5}", 0, 0, ""},
        {"<Pinger 'a b' c>\n</Pinger>\n", "Pinger=<a b>=<c>", 0, 0, ""},
        {"<A>\n<B>\n</B>\n<C>\n</C>\n</A>\n", "A{B C}", 0, 0, ""},
        {"<A>\n<A>\n<A>\n</A>\n</A>\n</A>\n", "A{A{A}}", 0, 0, ""},
        {"key> next 1\n", "key next=<1>", 0, 0, ""},
        // Words after a closing tag's name are values of the node created
        // last on the same line; with no such node they are ignored.
        {"<P>\n</P extra>\n", "P", 0, 0, ""},
        {"<P>\n</P >\n", "P", 0, 0, ""},
        {"<P> k 1 </P extra more>\n", "P{k=<1>=<extra>=<more>}", 0, 0, ""},
        {"<P> </P extra>\n", "P=<extra>", 0, 0, ""},
        {"<P> k 1 </P >\n", "P{k=<1>=<>}", 0, 0, ""},
        // A closing tag closes the newest open section of its name.
        {"<A>\n<A>\n</A>\n", "A{A}", -1, 1, "unclosed tag A"},
        {"<A>\n<B>\n</A>\n", "A{B}", -1, 2, "unclosed tag B"},
        {"</C>\n", "", -1, 1, "not matched closing tag </C>"},
        {"<A>\n</A>\n</A>\n", "A", -1, 3, "not matched closing tag </A>"},
        {"x 1\n<Pinger 10.0.0.5>\nname n\n", "x=<1> Pinger=<10.0.0.5>{name=<n>}", -1, 2, "unclosed tag Pinger"},
    };
    CheckCases(cases, sizeof cases / sizeof cases[0], ConfDocument::CASE_INSENSITIVE);
}

TEST(ConfDocSyntaxTest, CaseSensitiveClosingTags)
{
    // Under CASE_SENSITIVE "</a>" does not close A; only that diagnostic is reported, not a second
    // one about A being unclosed.
    static const SyntaxCase cases[] = {
        {"<A>\n</A>\n", "A", 0, 0, ""},
        {"<A>\n</a>\n", "A", -1, 2, "not matched closing tag </a>"},
    };
    CheckCases(cases, sizeof cases / sizeof cases[0], ConfDocument::CASE_SENSITIVE);
}

// For example, 509 characters plus the newline make 510 bytes, which fit in one read. 510
// characters plus the newline fill exactly 511 bytes and already warn, even though the line is
// complete.
TEST(ConfDocSyntaxTest, LongLinesAreSplitAt511Bytes)
{
    static const struct {
        size_t length;  // characters before the newline
        bool warning;
    } cases[] = {{509, false}, {510, true}, {511, true}, {600, true}, {1100, true}};
    ScratchDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE("line of " + std::to_string(c.length) + " characters");
        // "key " plus length minus 4 letters gives a line of exactly length characters.
        std::string line = "key " + std::string(c.length - 4, 'a');
        std::string path = dir.Write("long.conf", line + "\nnext 1\n");
        ConfDocument doc(ConfDocument::CASE_INSENSITIVE);
        confdoc_test::LoadResult loaded = Load(doc, path);
        EXPECT_EQ(0, loaded.result);

        // Every read returns at most 511 bytes; each read is a line of its own.
        std::string expected;
        std::string warnings;
        size_t pos = 0;
        int lineNo = 0;
        std::string rest = line + "\n";
        while (pos < rest.size()) {
            std::string piece = rest.substr(pos, 511);
            ++lineNo;
            if (piece.size() == 511)
                warnings += Diagnostic(RealPath(path), lineNo, "warning: line too long");
            pos += piece.size();
            if (lineNo == 1) {
                // The first piece's value is everything after "key ", up to the newline if the
                // piece holds it.
                expected = "key=<" + piece.substr(4, piece.find('\n') == std::string::npos
                                                           ? std::string::npos
                                                           : piece.find('\n') - 4) + ">";
            } else if (piece != "\n") {
                if (piece.back() == '\n')
                    piece.pop_back();
                expected += " " + piece;
            }
        }
        EXPECT_EQ(expected + " next=<1>", Dump(doc));
        EXPECT_EQ(c.warning ? warnings : "", loaded.stderrText);
        const ConfDocumentNode* next = doc.findNode("next", nullptr, nullptr);
        ASSERT_NE(nullptr, next);
        // Each piece counts as one line, so "next" sits one line after the last piece.
        EXPECT_EQ(lineNo + 1, next->lineNumber);
    }
}

TEST(ConfDocSyntaxTest, NodeRecordsLineAndFile)
{
    ScratchDir dir;
    std::string path = dir.Write("lines.conf", "\n# c\nkey one \\\ntwo\n<S v>\nopt\n</S>\n");
    ConfDocument doc(ConfDocument::CASE_INSENSITIVE);
    ASSERT_EQ(0, Load(doc, path).result);
    // The comment and blank lines add no nodes, so the continued "key" line is the first node.
    const ConfDocumentNode* key = doc.getFirstNode();
    ASSERT_NE(nullptr, key);
    EXPECT_EQ(4, key->lineNumber);  // where its logical line ended
    EXPECT_EQ(RealPath(path), key->fileName);
    EXPECT_EQ(&doc, key->document);
    // closed is set on plain nodes as well as on closed sections.
    EXPECT_TRUE(key->closed);
    EXPECT_EQ(nullptr, key->previousNode);
    const ConfDocumentNode* section = key->getNextNode();
    ASSERT_NE(nullptr, section);
    EXPECT_EQ(key, section->previousNode);
    EXPECT_EQ(5, section->lineNumber);
    EXPECT_TRUE(section->closed);
    EXPECT_EQ(6, section->getChildNode()->lineNumber);
    // previousNode links siblings only, so a section's first child has none.
    EXPECT_EQ(nullptr, section->getChildNode()->previousNode);
    EXPECT_EQ(2, key->valuesCount);
    // Indexes outside 0 to valuesCount-1 return null instead of reading past the values.
    EXPECT_EQ(nullptr, key->getValue(2));
    EXPECT_EQ(nullptr, key->getValue(-1));
}

// my_strcmp returns only -1, 0 or 1, comparing bytes as unsigned, so "\xe0" sorts after "a".
// my_strcasecmp returns the difference of the bytes after folding uppercase ASCII to lower: "B" vs
// "a" gives 'b'-'a' = 1, "Z" vs "a" gives 25, "abc" vs "ab" gives 'c' minus the terminator, and
// '[' is not folded.
TEST(ConfDocSyntaxTest, CompareFunctions)
{
    static const struct {
        const char* a;
        const char* b;
        int cmp;      // my_strcmp
        int casecmp;  // my_strcasecmp
    } cases[] = {
        {"Pinger", "Pinger", 0, 0},
        {"Pinger", "PINGER", 1, 0},
        {"a", "b", -1, -1},
        {"b", "a", 1, 1},
        {"B", "a", -1, 1},
        {"Z", "a", -1, 25},
        {"abc", "ab", 1, 'c'},
        {"ab", "abc", -1, -'c'},
        {"", "", 0, 0},
        {"\xe0", "a", 1, 0xe0 - 'a'},
        {"\xc0", "\xe0", -1, 0xc0 - 0xe0},  // no locale: only ASCII letters fold
        {"[", "a", -1, '[' - 'a'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.a + "\" vs \"" + c.b + "\"");
        EXPECT_EQ(c.cmp, my_strcmp(c.a, c.b));
        EXPECT_EQ(c.casecmp, my_strcasecmp(c.a, c.b));
    }
}

} // namespace
