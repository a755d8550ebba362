// Every checked example of the operator's reference (docs/*.md), rendered with the real
// template engine and page writer and compared byte for byte with the output (or the
// error message) the reference shows. See reference_doc.h for how examples are written.
#include <gtest/gtest.h>
#include <unistd.h>

#include <dirent.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "e2e/temp_dir.h"
#include "example_pingers.h"
#include "htmler.h"
#include "param_data.h"
#include "reference_doc.h"
#include "template_text.h"

namespace {

using reference_doc::Example;
using template_parser_ns::param_data;
using template_parser_ns::template_text;

// Parsed, bound and rendered with the settings of the page writer (own standard
// functions, tab width 9, strict, loop variables and global lookups off, includes
// from the working directory).
std::string Render(const std::string& text, param_data* data)
{
    template_text tmpl(nullptr, 1, 1, 9, false, true, false, false);
    tmpl.set_include_dir({"./"});
    tmpl.parse(text);
    tmpl.param(data);
    bool brk = true;
    return tmpl.output(brk);
}

// The names in `dir`, sorted, one a line.
std::string Listing(const std::string& dir)
{
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (const dirent* entry = readdir(d))
            if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
                names.push_back(entry->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    std::string listing;
    for (const std::string& name : names)
        listing += name + "\n";
    return listing;
}

// Runs the test in a fresh working directory, for includes and page files.
class ReferenceExample : public ::testing::TestWithParam<Example> {
protected:
    void SetUp() override
    {
        ASSERT_NE(nullptr, getcwd(oldDir, sizeof oldDir));
        ASSERT_EQ(0, chdir(dir.path().c_str()));
    }
    void TearDown() override { ASSERT_EQ(0, chdir(oldDir)); }

    // The rendered text, or the error's message followed by a line feed.
    std::string Run(const Example& e)
    {
        for (const auto& file : e.files)
            dir.Write(file.first, file.second);
        try {
            if (e.mode.empty()) {
                std::unique_ptr<param_data> data(reference_doc::ParseData(e.data));
                return Render(e.tmpl, data.get());
            }
            ExamplePingers example;
            HTMLER htmler;
            ConfigureExampleHtmler(htmler, "page.tpl", "page.html");
            if (e.mode == "page") {
                std::unique_ptr<param_data> data(htmler.MakePageData(example.pingers));
                return Render(e.tmpl, data.get());
            }
            dir.Write("page.tpl", e.tmpl);
            dir.Write("page.html", "");  // as the daemon's start-up leaves it
            if (htmler.WriteHtml(example.pingers) != 0)
                return htmler.GetStrError() + "\n";
            return dir.Read("page.html");
        } catch (const std::logic_error& error) {
            return std::string(error.what()) + "\n";
        }
    }

    e2e::TempDir dir;
    char oldDir[PATH_MAX] = {};
};

TEST_P(ReferenceExample, RendersAsShown)
{
    const Example& e = GetParam();
    ASSERT_EQ("", e.problem) << e.where;
    if (!e.shipped.empty()) {
        const std::string shipped = e2e::ReadFile(reference_doc::SourcePath(e.shipped));
        EXPECT_EQ(shipped, e.tmpl) << e.where << ": the template differs from " << e.shipped;
    }
    const std::string got = Run(e);
    EXPECT_EQ(e.expected, got) << e.where << ": the " << (e.expectError ? "error" : "output")
                               << " differs from the reference's\n--- template ---\n"
                               << e.tmpl << "--- reference shows ---\n"
                               << e.expected << "--- the daemon gives ---\n"
                               << got;
    if (e.checkFilesAfter) {
        EXPECT_EQ(e.filesAfter, Listing(dir.path())) << e.where << ": the files after it differ from the reference's";
    }
}

INSTANTIATE_TEST_SUITE_P(Docs, ReferenceExample, ::testing::ValuesIn(reference_doc::TemplateExamples()),
                         [](const ::testing::TestParamInfo<Example>& info) { return info.param.name; });

}  // namespace
