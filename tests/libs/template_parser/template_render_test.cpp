// Binding and rendering: variables, conditions, function calls, loops with their
// loop variables, declarations and the break protocol.
#include "template_text.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "param_data.h"
#include "template_test_util.h"

namespace {

using template_parser_ns::param_data;
using template_parser_ns::template_text;
using template_test::Data;
using template_test::Options;
using template_test::Render;

// One row of a rendering table. data uses the template_test::Data notation: "k=v" pairs joined by
// ";", and arrays in brackets with rows separated by "|".
struct Case {
    const char* tmpl;
    const char* data;
    const char* expected;
};

// Renders every case with the test functions and the given flags.
void RenderCases(const Case* begin, const Case* end, Options o = Options()) {
    // Test functions are added only when the caller's options name no factory. Options that carry
    // their own factory keep it.
    template_test::TestFunctions fns;
    if (o.factory == nullptr) o.factory = fns.get();
    for (const Case* c = begin; c != end; ++c)
        EXPECT_EQ(Render(c->tmpl, c->data, o), c->expected) << "template: " << c->tmpl << "\ndata: " << c->data;
}

// Deduces the array length so a table can be passed without its size.
template <std::size_t N>
void RenderCases(const Case (&cases)[N], Options o = Options()) {
    RenderCases(cases, cases + N, o);
}

// Whether any HASH row of the ARRAY under `name` holds `key`.
bool AnyRowHolds(param_data* root, const std::string& name, const std::string& key) {
    // The array under `name` must exist, because the result of find is dereferenced. Null rows and
    // rows that are not a HASH are skipped.
    for (param_data* row : root->hash().find(name)->value->array())
        if (row != nullptr && row->get_value_type() == param_data::HASH && row->hash().find(key) != row->hash().end())
            return true;
    return false;
}

// The seven names a loop can set in each row when its context variables are on.
const char* const kLoopVariables[] = {"__FIRST__", "__LAST__", "__INNER__", "__ODD__",
                                      "__EVEN__",  "__SIZE__", "__COUNTER__"};

// Truth rules from the cases: a missing name, an empty string and an empty array are false. "0"
// and a non-empty array are true. TMPL_UNLESS inverts the result.
TEST(TemplateBinding, VariablesAndConditions) {
    static const Case cases[] = {
        {"[<TMPL_VAR x>]", "x=1", "[1]"},
        {"[<TMPL_VAR x>]", "", "[]"},
        {"[<TMPL_VAR rows>]", "rows=[]", "error: ValType is not VAL"},
        {"<TMPL_IF v>T<TMPL_ELSE>F</TMPL_IF>", "v=", "F"},
        {"<TMPL_IF v>T<TMPL_ELSE>F</TMPL_IF>", "v=0", "T"},
        {"<TMPL_IF v>T<TMPL_ELSE>F</TMPL_IF>", "v=[]", "F"},
        {"<TMPL_IF v>T<TMPL_ELSE>F</TMPL_IF>", "v=[a=1]", "T"},
        {"<TMPL_IF v>T<TMPL_ELSE>F</TMPL_IF>", "", "F"},
        {"<TMPL_IF v>T</TMPL_IF>", "v=", ""},
        {"<TMPL_UNLESS v>T<TMPL_ELSE>F</TMPL_UNLESS>", "v=", "T"},
        {"<TMPL_UNLESS v>T<TMPL_ELSE>F</TMPL_UNLESS>", "v=0", "F"},
        {"<TMPL_UNLESS v>T<TMPL_ELSE>F</TMPL_UNLESS>", "v=[]", "T"},
        {"<TMPL_UNLESS v>T<TMPL_ELSE>F</TMPL_UNLESS>", "", "T"},
        {"<TMPL_IF ECHO(v)>T<TMPL_ELSE>F</TMPL_IF>", "v=0", "T"},
        {"<TMPL_IF ECHO(v)>T<TMPL_ELSE>F</TMPL_IF>", "v=", "F"},
        {"<TMPL_UNLESS ECHO(v)>T<TMPL_ELSE>F</TMPL_UNLESS>", "v=", "T"},
        {"<TMPL_IF a><TMPL_IF b>ab<TMPL_ELSE>a</TMPL_IF><TMPL_ELSE>-</TMPL_IF>", "a=1;b=", "a"},
        {"<TMPL_IF x><TMPL_VAR x><TMPL_DECLARE 'x' 'new'><TMPL_VAR x></TMPL_IF>", "x=old", "oldnew"},
        // Parts bind at rendering, after the whole list: a later declaration counts.
        {"<TMPL_IF x>[<TMPL_VAR y>]</TMPL_IF><TMPL_DECLARE 'y' 'late'>", "x=1", "[late]"},
        {"<TMPL_VAR v>|<TMPL_DECLARE 'v' 'new'>|<TMPL_VAR v>", "v=old", "old||new"},
        {"<TMPL_VAR v>|<TMPL_DECLARE 'v' 'new'>|<TMPL_VAR v>", "", "||new"},
    };
    // At the top level a declaration changes only the variables after it ("old||new"). A TMPL_IF
    // body binds after the whole list, so a later declaration still reaches it ("[late]").
    RenderCases(cases);
}

// An empty HASH is false and one with an entry is true. The change shows only after param is
// called again.
TEST(TemplateBinding, HashConditionCountsEntries) {
    std::unique_ptr<param_data> root = Data("");
    param_data* h = new param_data(param_data::HASH);
    // Entries go in together with the Hasher value of their key.
    root->hash().insert(param_data::pair_type{"h", h}, template_parser_ns::Hasher()("h"));
    template_text t(nullptr, 1, 1, 9, false, true, false, false);
    t.parse("<TMPL_IF h>full<TMPL_ELSE>empty</TMPL_IF>");
    bool brk = false;
    t.param(root.get());
    EXPECT_EQ(t.output(brk), "empty");
    h->hash_insert_new_var("k", "");
    t.param(root.get());
    EXPECT_EQ(t.output(brk), "full");
}

TEST(TemplateBinding, NullDataChangesNothing) {
    std::unique_ptr<param_data> root = Data("x=1");
    std::unique_ptr<param_data> val(new param_data(param_data::VAL));
    template_text t(nullptr, 1, 1, 9, false, true, false, false);
    t.parse("<TMPL_VAR x>");
    // When either pointer is null, param returns true and leaves both data and globalData unset.
    EXPECT_TRUE(t.param(nullptr, root.get()));
    EXPECT_TRUE(t.param(root.get(), nullptr));
    EXPECT_EQ(t.data, nullptr);
    EXPECT_EQ(t.globalData, nullptr);
    // A VAL where a HASH is needed is refused with std::logic_error. The empty template below
    // shows that this happens even when no tag would read the data.
    EXPECT_THROW(t.param(val.get()), std::logic_error);

    template_text empty(nullptr, 1, 1, 9, false, true, false, false);
    empty.parse("");
    try {
        empty.param(val.get());
        FAIL() << "no error";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "ValType is not HASH");
    }
    EXPECT_TRUE(empty.param(root.get()));
}

// Without __GLOBAL_VARS__, a loop row sees only its own entries. With it, names missing from the
// row fall back to the top-level data, and the row's own value still wins ("[G][own]").
TEST(TemplateBinding, GlobalLookups) {
    static const Case cases[] = {
        {"<TMPL_LOOP rows>[<TMPL_VAR g>]</TMPL_LOOP>", "g=G;rows=[a=1|g=own]", "[][own]"},
        {"<TMPL_LOOP __GLOBAL_VARS__ rows>[<TMPL_VAR g>]</TMPL_LOOP>", "g=G;rows=[a=1|g=own]", "[G][own]"},
        {"<TMPL_LOOP __GLOBAL_VARS__ rows><TMPL_IF g>y</TMPL_IF></TMPL_LOOP>", "g=G;rows=[a=1]", "y"},
        {"<TMPL_LOOP __GLOBAL_VARS__ rows><TMPL_UDF ECHO(g)></TMPL_LOOP>", "g=G;rows=[a=1]", "G"},
        {"<TMPL_LOOP rows><TMPL_UDF ECHO(g)></TMPL_LOOP>", "g=G;rows=[a=1]", ""},
        // A loop name is looked up in the current data only.
        {"<TMPL_LOOP __GLOBAL_VARS__ rows><TMPL_LOOP in>x</TMPL_LOOP></TMPL_LOOP>", "in=[a=1];rows=[a=1]", ""},
    };
    // Loop names are not looked up globally, so the nested "in" loop finds nothing.
    RenderCases(cases);
    static const Case off[] = {
        {"<TMPL_LOOP __NO_GLOBAL_VARS__ rows>[<TMPL_VAR g>]</TMPL_LOOP>", "g=G;rows=[a=1]", "[]"},
        {"<TMPL_LOOP rows>[<TMPL_VAR g>]</TMPL_LOOP>", "g=G;rows=[a=1]", "[G]"},
        {"<TMPL_LOOP rows><TMPL_LOOP in>x</TMPL_LOOP></TMPL_LOOP>", "in=[a=1];rows=[a=1]", ""},
    };
    Options o;
    // globalVars on makes fallback the default for every loop. __NO_GLOBAL_VARS__ turns it off for
    // one loop.
    o.globalVars = true;
    RenderCases(off, o);
}

TEST(TemplateFunctions, Calls) {
    // Quoted arguments are literals and bare ones are variable names. PAIR, TRIPLE and ECHO refuse
    // more arguments than they take. A missing or empty argument keeps TMPL_VAR from reaching BAD,
    // so no error appears. TMPL_UDF and TMPL_BREAK with a plain name print nothing.
    static const Case cases[] = {
        {"<TMPL_UDF ECHO('a')>", "a=1", "a"},
        {"<TMPL_UDF ECHO(a)>", "a=1", "1"},
        {"<TMPL_UDF ECHO(a)>", "", ""},
        {"<TMPL_UDF PAIR(a)>", "a=1", "1+"},
        {"<TMPL_UDF PAIR()>", "a=1", "error: Need at least one parameter at line 1 column 18"},
        {"<TMPL_UDF PAIR(a b)>", "a=1;b=2", "1+2"},
        {"<TMPL_UDF PAIR(a b c)>", "", "error: Attempt to call function with more than 2 parameters."},
        {"<TMPL_UDF TRIPLE(a b)>", "a=1;b=2", "1+2+"},
        {"<TMPL_UDF TRIPLE(a b c d)>", "", "error: Attempt to call function with more than 3 parameters."},
        {"<TMPL_UDF ECHO(a b)>", "", "error: Attempt to call function with more than 1 parameter."},
        {"<TMPL_UDF JOIN(a b 'c' d e)>", "a=1;b=2;d=4", "[1|2|c|4|]"},
        {"<TMPL_UDF BAD(a)>", "", "error: Function can accept ONLY 1, 2, 3 or > 3 paramaters."},
        {"<TMPL_UDF ECHO(rows)>", "rows=[]", "error: ValType is not VAL"},
        {"<TMPL_UDF x>|<TMPL_BREAK x>|", "x=1", "||"},
        {"<TMPL_VAR PAIR(a)>", "a=1", "1+"},
        {"<TMPL_VAR TRIPLE(a)>", "a=1", "1++"},
        {"<TMPL_VAR JOIN(a)>", "a=1", "[1]"},
        {"<TMPL_VAR BAD(a)>", "a=1", "error: Function can accept ONLY 1, 2, 3 or > 3 paramaters."},
        {"[<TMPL_VAR BAD(a)>]", "", "[]"},
        {"[<TMPL_VAR BAD(a)>]", "a=", "[]"},
        // Arguments are read when the function runs, after the whole list is bound.
        {"<TMPL_UDF ECHO(v)><TMPL_DECLARE 'v' 'late'>", "", "late"},
    };
    RenderCases(cases);
    // With no factory given, the built-in functions are available and HTMLESCAPE escapes angle
    // brackets.
    EXPECT_EQ(Render("<TMPL_VAR HTMLESCAPE(h)>", "h=<b>"), "&lt;b&gt;");
}

// An arity error in a TMPL_BREAK or TMPL_IF function surfaces during param. In a TMPL_UDF it
// surfaces only during output.
TEST(TemplateFunctions, ErrorsComeFromTheRightPass) {
    template_test::TestFunctions fns;
    std::unique_ptr<param_data> root = Data("a=1;b=2");
    bool brk = false;
    for (const char* tmpl : {"<TMPL_BREAK ECHO(a b)>", "<TMPL_IF ECHO(a b)>x</TMPL_IF>"}) {
        template_text t(fns.get(), 1, 1, 9, false, true, false, false);
        t.parse(tmpl);
        EXPECT_THROW(t.param(root.get()), std::logic_error) << tmpl;
    }
    template_text t(fns.get(), 1, 1, 9, false, true, false, false);
    t.parse("<TMPL_UDF ECHO(a b)>");
    EXPECT_TRUE(t.param(root.get()));
    EXPECT_THROW(t.output(brk), std::logic_error);
}

// Output before any param prints nothing. After binding, COUNT runs at each output, giving "1" and
// then "2".
TEST(TemplateFunctions, UdfRunsAtEveryRendering) {
    template_test::TestFunctions fns;
    std::unique_ptr<param_data> root = Data("");
    template_text t(fns.get(), 1, 1, 9, false, true, false, false);
    t.parse("<TMPL_UDF COUNT(a)>");
    bool brk = false;
    EXPECT_EQ(t.output(brk), "");  // never bound
    t.param(root.get());
    EXPECT_EQ(t.output(brk), "1");
    EXPECT_EQ(t.output(brk), "2");
}

// Calling execute_udf_fn directly with VAL data gives the HASH error, not the arity error that two
// arguments to ECHO would raise.
TEST(TemplateFunctions, DataThatIsNotAHash) {
    template_test::TestFunctions fns;
    std::unique_ptr<param_data> val(new param_data(param_data::VAL));
    template_parser_ns::stack_ref ref;
    ref.fn = fns.get()->get("ECHO");
    ref.params.emplace_back("a", true);
    ref.params.emplace_back("b", true);
    template_parser_ns::template_var any(nullptr);
    try {
        any.execute_udf_fn(ref, val.get(), val.get(), false);
        FAIL() << "no error";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "ValType is not HASH");
    }
}

// A break fires on "1" or "0" and not on an empty value. It ends the lists around it up to the
// enclosing loop row. The loop then goes on with the next row.
TEST(TemplateBreak, StopsTheListsAroundIt) {
    static const Case cases[] = {
        {"a<TMPL_VAR x><TMPL_BREAK ECHO(b)><TMPL_VAR y>c", "x=1;y=2;b=1", "a1"},
        {"a<TMPL_VAR x><TMPL_BREAK ECHO(b)><TMPL_VAR y>c", "x=1;y=2;b=0", "a1"},
        {"a<TMPL_VAR x><TMPL_BREAK ECHO(b)><TMPL_VAR y>c", "x=1;y=2;b=", "a12c"},
        {"a<TMPL_IF x>b<TMPL_BREAK ECHO(x)>c</TMPL_IF>d", "x=1", "ab"},
        {"a<TMPL_UNLESS x>b<TMPL_ELSE>B<TMPL_BREAK ECHO(x)>c</TMPL_UNLESS>d", "x=1", "aB"},
        {"<TMPL_LOOP rows>[<TMPL_VAR a><TMPL_BREAK ECHO(stop)>-</TMPL_LOOP>end",
         "rows=[a=1|a=2;stop=y|a=3|a=4]", "[1-[2[3-[4-end"},
        // A break in the last row ends that row only, as in every other row.
        {"<TMPL_LOOP rows>[<TMPL_VAR a><TMPL_BREAK ECHO(stop)>-</TMPL_LOOP>end", "rows=[a=1|a=2;stop=y]",
         "[1-[2end"},
        {"<TMPL_LOOP __CONTEXT_VARS__ rows>[<TMPL_VAR a><TMPL_BREAK ECHO(stop)>-</TMPL_LOOP>end",
         "rows=[a=1|a=2;stop=y]", "[1-[2end"},
        {"<TMPL_LOOP rows><TMPL_IF a><TMPL_BREAK ECHO(a)></TMPL_IF>x</TMPL_LOOP>y", "rows=[a=1|a=]", "xy"},
        // A TMPL_VAR bound in a row that a break cut short shows nothing of that
        // row in the next one.
        {"<TMPL_LOOP rows><TMPL_IF stop><TMPL_BREAK ECHO(stop)></TMPL_IF>[<TMPL_VAR x>]</TMPL_LOOP>",
         "rows=[x=1;stop=1|a=2]", "[]"},
    };
    RenderCases(cases);
}

// The first binding stops at the fired break, so x is never set. A second binding to other data
// shows x as empty rather than the skipped 1.
TEST(TemplateBreak, RebindingAfterABreakForgetsTheSkippedValues) {
    template_test::TestFunctions fns;
    template_text t(fns.get(), 1, 1, 9, false, true, false, false);
    t.parse("<TMPL_IF stop><TMPL_BREAK ECHO(stop)></TMPL_IF>[<TMPL_VAR x>]");
    std::unique_ptr<param_data> first = Data("x=1;stop=1");
    std::unique_ptr<param_data> second = Data("a=2");
    bool brk = false;
    t.param(first.get());
    EXPECT_EQ(t.output(brk), "");
    t.param(second.get());
    EXPECT_EQ(t.output(brk), "[]");
}

// param returns false when a break fired during binding. Nodes after the break keep an empty
// value, and the declaration writes nothing into the data.
TEST(TemplateBreak, BindingStopsAtAFiredBreak) {
    template_test::TestFunctions fns;
    std::unique_ptr<param_data> root = Data("x=1;y=2;b=1");
    template_text t(fns.get(), 1, 1, 9, false, true, false, false);
    t.parse("<TMPL_VAR x><TMPL_BREAK ECHO(b)><TMPL_VAR y><TMPL_DECLARE 'd' 'x'>");
    EXPECT_FALSE(t.param(root.get()));
    // In this parse, blocks 1 and 5 are the two TMPL_VAR nodes on either side of the break.
    auto* before = static_cast<template_parser_ns::template_var*>(t.blocks[1].node);
    auto* after = static_cast<template_parser_ns::template_var*>(t.blocks[5].node);
    EXPECT_EQ(before->value, "1");
    EXPECT_EQ(after->value, "");
    EXPECT_EQ(root->hash().find("d"), root->hash().end());

    // output resets brk: rendering an empty template turns a true flag false. Rendering t sets it
    // to true again and stops after "1".
    bool brk = true;
    template_text empty(nullptr, 1, 1, 9, false, true, false, false);
    empty.parse("");
    EXPECT_EQ(empty.output(brk), "");
    EXPECT_FALSE(brk);
    brk = false;
    EXPECT_EQ(t.output(brk), "1");
    EXPECT_TRUE(brk);
}

// Each set loop variable shows the row counter. In three rows, __FIRST__ is "1" only in row 1,
// __INNER__ is "2" only in row 2, and __LAST__ is "3" only in row 3. __ODD__ and __EVEN__
// alternate, and __SIZE__ is 3 in every row.
TEST(TemplateLoop, LoopVariables) {
    const std::string body =
        "<TMPL_VAR __FIRST__>,<TMPL_VAR __LAST__>,<TMPL_VAR __INNER__>,<TMPL_VAR __ODD__>,"
        "<TMPL_VAR __EVEN__>,<TMPL_VAR __SIZE__>,<TMPL_VAR __COUNTER__>;";
    const std::string on = "<TMPL_LOOP __CONTEXT_VARS__ rows>" + body + "</TMPL_LOOP>";
    const std::string off = "<TMPL_LOOP rows>" + body + "</TMPL_LOOP>";
    const struct {
        std::string tmpl;
        const char* data;
        const char* expected;
    } cases[] = {
        {on, "rows=[a=1|a=2|a=3]", "1,,,1,,3,1;,,2,,2,3,2;,3,,3,,3,3;"},
        {on, "rows=[a=1]", "1,1,,1,,1,1;"},
        {on, "rows=[a=1|a=2]", "1,,,1,,2,1;,2,,,2,2,2;"},
        {on, "rows=[]", ""},
        {on, "", ""},
        {on, "rows=x", "error: ValType is not ARRAY"},
        {off, "rows=[a=1|a=2]", ",,,,,,;,,,,,,;"},
        {off, "rows=[__COUNTER__=own]", ",,,,,,own;"},
        // The row's own entry is hidden while the loop's value is shown.
        {on, "rows=[__COUNTER__=own;__INNER__=in]", "1,1,in,1,,1,1;"},
        {"<TMPL_LOOP __NO_CONTEXT_VARS__ __CONTEXT_VARS__ rows><TMPL_VAR __SIZE__></TMPL_LOOP>", "rows=[a=1]", "1"},
        {"<TMPL_LOOP __context_vars__ rows><TMPL_VAR __SIZE__></TMPL_LOOP>", "rows=[a=1]", ""},
        {"<TMPL_LOOP rows __CONTEXT_VARS__><TMPL_VAR __SIZE__></TMPL_LOOP>", "rows=[a=1]", ""},
        {"<TMPL_LOOP a b rows>x</TMPL_LOOP>", "rows=[a=1|a=2]", "xx"},
        {"<TMPL_LOOP __CONTEXT_VARS__ rows><TMPL_VAR __COUNTER__>"
         "(<TMPL_LOOP __CONTEXT_VARS__ in><TMPL_VAR __COUNTER__>/<TMPL_VAR __SIZE__></TMPL_LOOP>)</TMPL_LOOP>",
         "rows=[in=[a=1|a=2]|in=[a=1]]", "1(1/22/2)2(1/1)"},
        {"<TMPL_LOOP __CONTEXT_VARS__ rows><TMPL_IF __FIRST__>first</TMPL_IF><TMPL_IF __LAST__>last</TMPL_IF>"
         "</TMPL_LOOP>",
         "rows=[a=1|a=2]", "firstlast"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Render(c.tmpl, c.data), c.expected) << "template: " << c.tmpl << "\ndata: " << c.data;

    // With context variables on by default, the same pair of keywords that turned them on above
    // now shows nothing.
    Options defaultOn;
    defaultOn.loopContextVars = true;
    EXPECT_EQ(Render("<TMPL_LOOP rows><TMPL_VAR __SIZE__></TMPL_LOOP>", "rows=[a=1]", defaultOn), "1");
    EXPECT_EQ(Render("<TMPL_LOOP __NO_CONTEXT_VARS__ __CONTEXT_VARS__ rows><TMPL_VAR __SIZE__></TMPL_LOOP>",
                     "rows=[a=1]", defaultOn),
              "");
}

// The VAL entries of each row are recorded before rendering. After each of two passes, a loop
// variable may be in a row only if it was there before, and then with its old value. This holds
// even when an error cut rendering short.
TEST(TemplateLoop, RowsHoldWhatTheyHeldBefore) {
    // Rows with and without entries of their own under the loop names; rendered
    // twice, and with errors passing through the first and the second row.
    static const struct {
        const char* tmpl;
        const char* data;
        const char* expected;
    } cases[] = {
        {"<TMPL_LOOP __CONTEXT_VARS__ rows><TMPL_VAR __COUNTER__></TMPL_LOOP>",
         "rows=[a=1|__COUNTER__=own;__FIRST__=f|__LAST__=l]", "123"},
        {"<TMPL_LOOP __CONTEXT_VARS__ rows><TMPL_VAR x></TMPL_LOOP>", "rows=[x=1|x=[]|x=3]",
         "error: ValType is not VAL"},
        {"<TMPL_LOOP __CONTEXT_VARS__ rows><TMPL_VAR x></TMPL_LOOP>", "rows=[x=[];__LAST__=own]",
         "error: ValType is not VAL"},
        {"<TMPL_LOOP __CONTEXT_VARS__ rows><TMPL_LOOP __CONTEXT_VARS__ in><TMPL_VAR x></TMPL_LOOP></TMPL_LOOP>",
         "rows=[in=[x=1|x=[]]]", "error: ValType is not VAL"},
        {"<TMPL_LOOP __CONTEXT_VARS__ rows><TMPL_DECLARE 'n' __COUNTER__><TMPL_VAR n></TMPL_LOOP>",
         "rows=[a=1|a=2]", "12"},
    };
    for (const auto& c : cases) {
        std::unique_ptr<param_data> root = Data(c.data);
        std::map<std::string, std::string> before;
        param_data::array_type& rows = root->hash().find("rows")->value->array();
        // Keys join the row index and the name, for example "1__COUNTER__", so rows do not mix.
        for (std::size_t i = 0; i < rows.size(); ++i)
            for (auto& e : rows[i]->hash())
                if (e.value->get_value_type() == param_data::VAL)
                    before[std::to_string(i) + e.key] = e.value->val();
        template_test::TestFunctions fns;
        // Both passes use the same data, so anything left behind by the first pass would show up
        // in the second.
        for (int pass = 0; pass < 2; ++pass) {
            template_text t(fns.get(), 1, 1, 9, false, true, false, false);
            std::string got;
            try {
                t.parse(c.tmpl);
                t.param(root.get());
                bool brk = false;
                got = t.output(brk);
            } catch (const std::logic_error& e) {
                got = std::string("error: ") + e.what();
            }
            EXPECT_EQ(got, c.expected) << "template: " << c.tmpl << "\ndata: " << c.data;
            for (std::size_t i = 0; i < rows.size(); ++i) {
                for (const char* name : kLoopVariables) {
                    auto it = rows[i]->hash().find(name);
                    const std::string key = std::to_string(i) + name;
                    if (before.count(key) == 0) {
                        EXPECT_EQ(it, rows[i]->hash().end()) << "row " << i << " " << name << " of " << c.tmpl;
                    } else {
                        ASSERT_NE(it, rows[i]->hash().end()) << "row " << i << " " << name << " of " << c.tmpl;
                        EXPECT_EQ(it->value->val(), before[key]) << "row " << i << " " << name << " of " << c.tmpl;
                    }
                }
            }
        }
    }
}

// The VAL row and the null row each come after a good row. Output then throws, and no row may keep
// the __FIRST__ that the good row received.
TEST(TemplateLoop, RowThatIsNotAHash) {
    // A VAL row and a null row after a good one.
    std::unique_ptr<param_data> valRow = Data("rows=[a=1]");
    valRow->hash().find("rows")->value->array_insert_new_var("x");
    std::unique_ptr<param_data> nullRow = Data("rows=[a=1]");
    nullRow->hash().find("rows")->value->array().push_back(nullptr);
    for (param_data* root : {valRow.get(), nullRow.get()}) {
        for (const char* tmpl : {"<TMPL_LOOP rows>x</TMPL_LOOP>", "<TMPL_LOOP __CONTEXT_VARS__ rows>x</TMPL_LOOP>"}) {
            const char* row = root == valRow.get() ? "VAL row" : "null row";
            template_text t(nullptr, 1, 1, 9, false, true, false, false);
            t.parse(tmpl);
            t.param(root);
            bool brk = false;
            try {
                t.output(brk);
                FAIL() << "no error for a " << row << " in " << tmpl;
            } catch (const std::logic_error& e) {
                EXPECT_STREQ(e.what(), "ValType is not HASH") << row << " in " << tmpl;
            }
            EXPECT_FALSE(AnyRowHolds(root, "rows", "__FIRST__")) << row << " in " << tmpl;
        }
    }
}

// Quoted names and values are literals. A bare name resolves to the variable's value ("n=target"
// declares "target"). A bare value copies the variable, and a missing one gives empty. Inside a
// loop the declaration writes into the row and does not take values from the global data.
TEST(TemplateDeclare, Declarations) {
    static const Case cases[] = {
        {"<TMPL_DECLARE 'v' 'x'><TMPL_VAR v>", "", "x"},
        {"<TMPL_DECLARE \"v\" \"x\"><TMPL_VAR v>", "v=old", "x"},
        {"<TMPL_DECLARE 'rows' 'x'>", "rows=[]", "error: ValType is not VAL"},
        {"<TMPL_DECLARE 'v' nope>[<TMPL_VAR v>]", "v=old", "[]"},
        {"<TMPL_DECLARE 'v' rows>", "rows=[]", "error: ValType is not VAL"},
        {"<TMPL_DECLARE nope 'x'>[<TMPL_VAR nope>]", "", "[]"},
        {"<TMPL_DECLARE n 'x'>[<TMPL_VAR target>][<TMPL_VAR n>]", "n=target", "[x][target]"},
        {"<TMPL_DECLARE n 'x'>[<TMPL_VAR target>][<TMPL_VAR n>]", "n=target;target=old", "[x][target]"},
        {"<TMPL_DECLARE n 'x'>", "n=[]", "error: ValType is not VAL"},
        {"<TMPL_DECLARE 'v' w>[<TMPL_VAR v>]", "w=copied", "[copied]"},
        {"<TMPL_LOOP __GLOBAL_VARS__ rows><TMPL_DECLARE 'v' g>[<TMPL_VAR v>]</TMPL_LOOP>", "g=G;rows=[a=1]", "[]"},
        {"<TMPL_LOOP __GLOBAL_VARS__ rows><TMPL_DECLARE n 'x'>[<TMPL_VAR G>]</TMPL_LOOP>", "n=G;rows=[a=1]", "[]"},
        {"<TMPL_LOOP rows><TMPL_DECLARE 'v' a></TMPL_LOOP><TMPL_LOOP rows><TMPL_VAR v></TMPL_LOOP>",
         "rows=[a=1|a=2]", "12"},
    };
    RenderCases(cases);
}

// Declaring an existing name reuses its node and only replaces its text.
TEST(TemplateDeclare, ReplacesInPlaceAndRefusesNonHashData) {
    std::unique_ptr<param_data> root = Data("v=old");
    param_data* node = root->hash().find("v")->value;
    template_text t(nullptr, 1, 1, 9, false, true, false, false);
    t.parse("<TMPL_DECLARE 'v' 'new'>");
    t.param(root.get());
    EXPECT_EQ(root->hash().find("v")->value, node);
    EXPECT_EQ(node->val(), "new");

    template_parser_ns::stack_ref ref;
    ref.params.emplace_back("v", false);
    ref.params.emplace_back("x", false);
    template_parser_ns::template_declare declare(ref);
    // A template_declare bound directly to VAL or ARRAY data refuses with its own message.
    for (param_data::e_value_type type : {param_data::VAL, param_data::ARRAY}) {
        param_data data(type);
        try {
            declare.param(&data, &data);
            FAIL() << "no error for type " << type;
        } catch (const std::logic_error& e) {
            EXPECT_STREQ(e.what(), "TMPL_declare: given data is *NOT* hash!");
        }
    }
}

// A second output without rebinding empties the top-level TMPL_VAR, while the TMPL_IF body and the
// loop still render their values. A new param restores it or takes in other data.
TEST(TemplateRender, RenderingTwiceWithoutBinding) {
    std::unique_ptr<param_data> root = Data("x=1;rows=[a=1|a=2]");
    template_text t(nullptr, 1, 1, 9, false, true, false, false);
    t.parse("[<TMPL_VAR x>]<TMPL_IF x>(<TMPL_VAR x>)</TMPL_IF><TMPL_LOOP rows><TMPL_VAR a></TMPL_LOOP>");
    t.param(root.get());
    bool brk = false;
    const std::string& first = t.output(brk);
    EXPECT_EQ(first, "[1](1)12");
    EXPECT_EQ(t.output(brk), "[](1)12");
    t.param(root.get());
    EXPECT_EQ(t.output(brk), "[1](1)12");
    // Binding to other data and rendering again.
    std::unique_ptr<param_data> other = Data("x=2;rows=[a=3]");
    t.param(other.get());
    EXPECT_EQ(t.output(brk), "[2](2)3");
}

// Without a caller's factory, the object builds its own registry of the built-in functions and
// owns it. With the caller's, it does not own it, and that registry still works after the object
// is gone.
TEST(TemplateText, Registries) {
    {
        template_text t(nullptr, 1, 1, 9, false, true, false, false);
        for (const char* name : {"URLESCAPE", "NUM_FORMAT", "HTMLESCAPE", "IN_SET", "HREF_PARAM", "FORM_PARAM",
                                 "ISEMAIL", "ISALPHA", "ISALNUM", "ISNUM", "ISINT", "ISFLOAT", "ISTRUE"})
            EXPECT_NE(t.get_fn_factory()->get(name), nullptr) << name;
        EXPECT_TRUE(t.ownFactory);
    }
    template_test::TestFunctions fns;
    {
        template_text t(fns.get(), 1, 1, 9, false, true, false, false);
        t.parse("<TMPL_UDF ECHO('x')>");
        EXPECT_FALSE(t.ownFactory);
    }
    // The caller's registry and its functions are still there.
    EXPECT_EQ(Render("<TMPL_UDF ECHO('x')>", "", [&] {
                  Options o;
                  o.factory = fns.get();
                  return o;
              }()),
              "x");
}

// clear_template empties the block list, so output gives nothing. The same object can parse and
// bind again afterwards.
TEST(TemplateText, ClearTemplate) {
    std::unique_ptr<param_data> root = Data("x=1");
    template_text t(nullptr, 1, 1, 9, false, true, false, false);
    t.parse("a<TMPL_VAR x><TMPL_IF x>b</TMPL_IF>");
    t.param(root.get());
    t.clear_template();
    EXPECT_TRUE(t.blocks.empty());
    bool brk = false;
    EXPECT_EQ(t.output(brk), "");
    t.parse("again<TMPL_VAR x>");
    t.param(root.get());
    EXPECT_EQ(t.output(brk), "again1");
}

// The order a page writer follows: set include directories, parse, bind with param, then output.
// Plain names pass through HTMLESCAPE unchanged.
TEST(TemplateText, PageWriterCallingOrder) {
    std::unique_ptr<param_data> root = Data("title=T;PING_INFO=[name=a|name=b]");
    template_text t(nullptr, 1, 1, 9, false, true, false, false);
    t.set_include_dir({"./"});
    t.parse("<h1><TMPL_VAR title></h1>\n<TMPL_LOOP PING_INFO><p><TMPL_VAR HTMLESCAPE(name)></p></TMPL_LOOP>\n");
    t.param(root.get());
    bool brk = false;
    const std::string page = t.output(brk);
    EXPECT_EQ(page, "<h1>T</h1>\n<p>a</p><p>b</p>\n");
}

}  // namespace
