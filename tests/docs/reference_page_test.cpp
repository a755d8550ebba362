// The reference against the daemon where it names things rather than shows examples: the
// names the status page offers, the template functions, the wall-screen template with
// pingers in every state, and the files it quotes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "e2e/temp_dir.h"
#include "example_pingers.h"
#include "htmler.h"
#include "param_data.h"
#include "reference_doc.h"
#include "std_fn_list.h"
#include "udf_fn.h"
#include "udf_fn_factory.h"

namespace {

using template_parser_ns::param_data;
using Names = std::set<std::string>;

std::string Show(const Names& names)
{
    std::string s;
    for (const std::string& n : names)
        s += " " + n;
    return s;
}

// The names in the first column of the table under `heading` of docs/status-page.md.
Names DocumentedNames(const std::string& heading)
{
    Names names;
    const std::string md = e2e::ReadFile(reference_doc::SourcePath("docs/status-page.md"));
    for (const std::vector<std::string>& row : reference_doc::TableAfter(md, heading))
        for (const std::string& name : reference_doc::NamesInCell(row.at(0)))
            names.insert(name);
    return names;
}

Names Keys(param_data* hash)
{
    Names keys;
    for (auto& entry : hash->hash())
        keys.insert(entry.key);
    return keys;
}

TEST(DocsPageNames, EveryNameThePageOffersIsDocumentedAndNoOther)
{
    ExamplePingers example;
    HTMLER htmler;
    std::unique_ptr<param_data> root(htmler.MakePageData(example.pingers));
    const Names topLevel = DocumentedNames("At the top level");
    EXPECT_EQ(Keys(root.get()), topLevel) << "offered:" << Show(Keys(root.get())) << "\ndocumented:" << Show(topLevel);
    const Names inRow = DocumentedNames("In each row of PING_INFO");
    for (param_data* row : root->hash().find("PING_INFO")->value->array())
        EXPECT_EQ(Keys(row), inRow) << "offered:" << Show(Keys(row)) << "\ndocumented:" << Show(inRow);
}

// Every function of the table exists under that name, and takes one argument exactly when
// the table says "one text".
TEST(DocsFunctions, ExistAndTakeTheDocumentedArguments)
{
    template_parser_ns::udf_fn_factory factory;
    template_parser_ns::std_fn_list().set_all(&factory);
    const std::string md = e2e::ReadFile(reference_doc::SourcePath("docs/template-language.md"));
    const std::vector<std::vector<std::string>> rows = reference_doc::TableAfter(md, "## Functions");
    EXPECT_FALSE(rows.empty()) << "no table under the heading Functions";
    for (const std::vector<std::string>& row : rows) {
        const std::string name = reference_doc::NamesInCell(row.at(0)).at(0);
        try {
            template_parser_ns::udf_fn* fn = factory.get(name);
            EXPECT_EQ(row.at(1) == "one text", fn->accept_params() == template_parser_ns::udf_fn::ONE_PARAM)
                << name << ": documented arguments '" << row.at(1) << "'";
        } catch (const std::logic_error& e) {
            ADD_FAILURE() << name << ": " << e.what();
        }
    }
    factory.clear();
}

// The wall-screen template through the page writer, with pingers brought into the states
// of each case: every pinger that is not Live is listed, once, and no Live one.
TEST(DocsWallScreen, ListsExactlyThePingersThatAreNotLive)
{
    enum State { LIVE, WARNING, DEAD_AFTER_SENDING, NEVER_HEARD };
    static const struct {
        const char* what;
        std::vector<State> states;
    } cases[] = {
        {"all live", {LIVE, LIVE, LIVE}},
        {"one of each", {WARNING, LIVE, DEAD_AFTER_SENDING, NEVER_HEARD}},
        {"none live", {NEVER_HEARD, WARNING}},
        {"no pinger", {}},
    };
    const char* const stateNames[] = {"Live", "Warning", "Dead", "Dead"};
    for (const auto& c : cases) {
        UseUtc();
        ScopedPingerSeams seams;
        std::vector<PINGER> pingers;
        for (size_t i = 0; i < c.states.size(); ++i) {
            PingerParams params = MakeParams(("10.0.1." + std::to_string(i + 1)).c_str());
            params.name = "pinger-" + std::string(1, static_cast<char>('a' + i));
            pingers.emplace_back(params, 0);
        }
        PINGER::SetTimeouts(10, 20);
        // The last datagram 25 seconds before the page for the dead, 15 for the warning
        // and none for the live pingers; the writer's timeout check then decides.
        auto sendIf = [&](State s) {
            for (size_t i = 0; i < pingers.size(); ++i)
                if (c.states[i] == s)
                    pingers[i].Update(0, 40, 2);
        };
        sendIf(DEAD_AFTER_SENDING);
        seams.clock.Advance(10);
        sendIf(WARNING);
        seams.clock.Advance(15);
        sendIf(LIVE);
        for (PINGER& p : pingers)
            p.Update();

        e2e::TempDir dir;
        HTMLER htmler;
        const std::string tpl = e2e::ReadFile(reference_doc::SourcePath("examples/wallscreen.tpl"));
        ConfigureExampleHtmler(htmler, dir.Write("wall.tpl", tpl), dir.Path("wall.html"));
        ASSERT_EQ(0, htmler.WriteHtml(pingers)) << c.what << ": " << htmler.GetStrError();
        const std::string page = dir.Read("wall.html");
        for (size_t i = 0; i < pingers.size(); ++i) {
            ASSERT_EQ(stateNames[c.states[i]], pingers[i].GetStatusName()) << c.what << ", pinger " << i;
            const std::string listed = "\n" + pingers[i].GetName() + ", : " + pingers[i].GetStatusName() + "\n";
            const size_t at = page.find(listed);
            if (c.states[i] == LIVE) {
                EXPECT_EQ(std::string::npos, page.find(pingers[i].GetName())) << c.what << ", pinger " << i << "\n"
                                                                              << page;
            } else {
                EXPECT_NE(std::string::npos, at) << c.what << ", pinger " << i << "\n" << page;
                EXPECT_EQ(std::string::npos, page.find(listed, at + 1)) << c.what << ", pinger " << i << "\n"
                                                                        << page;
            }
        }
        EXPECT_NE(std::string::npos, page.find("</html>")) << c.what << "\n" << page;
    }
}

// Lines of a configuration file without comments and blank lines.
std::string Settings(const std::string& text)
{
    std::istringstream in(text);
    std::string line, kept;
    while (std::getline(in, line))
        if (!line.empty() && line[0] != '#')
            kept += line + "\n";
    return kept;
}

// The footer the reference shows is the one the page writer adds.
TEST(DocsQuotedFiles, FooterIsThePageWritersOwn)
{
    int quoted = 0;
    for (const reference_doc::FencedBlock& block :
         reference_doc::FencedBlocks(e2e::ReadFile(reference_doc::SourcePath("docs/status-page.md")))) {
        if (block.info != "html footer")
            continue;
        ++quoted;
        EXPECT_EQ(std::string(body_tpl), block.text) << "status-page.md:" << block.line;
    }
    EXPECT_EQ(1, quoted) << "status-page.md quotes the footer once, in an \"html footer\" block";
}

// A "conf <file>" block quotes a shipped file's settings exactly.
TEST(DocsQuotedFiles, MatchTheShippedFiles)
{
    for (const std::string& path : reference_doc::MarkdownFiles()) {
        for (const reference_doc::FencedBlock& block : reference_doc::FencedBlocks(e2e::ReadFile(path))) {
            if (block.info.compare(0, 5, "conf ") != 0)
                continue;
            const std::string file = block.info.substr(5);
            const std::string shipped = e2e::ReadFile(reference_doc::SourcePath(file));
            ASSERT_NE("", shipped) << path << ":" << block.line << ": no file " << file;
            EXPECT_EQ(Settings(shipped), block.text) << path << ":" << block.line << " quotes " << file;
        }
    }
}

// Every relative link of the reference leads to a file of the source tree.
TEST(DocsLinks, LeadToExistingFiles)
{
    for (const std::string& path : reference_doc::MarkdownFiles()) {
        const std::string md = e2e::ReadFile(path);
        const std::string dir = path.substr(0, path.rfind('/') + 1);
        for (size_t open = md.find("]("); open != std::string::npos; open = md.find("](", open + 2)) {
            const size_t close = md.find(')', open);
            ASSERT_NE(std::string::npos, close) << path;
            const std::string target = md.substr(open + 2, close - open - 2);
            const std::string file = target.substr(0, target.find('#'));
            if (file.empty() || target.find("://") != std::string::npos)
                continue;
            EXPECT_TRUE(e2e::FileExists(dir + file)) << path << " links to " << target;
        }
    }
}

}  // namespace
