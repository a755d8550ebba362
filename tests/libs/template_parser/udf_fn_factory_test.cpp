/*
 * Tests the ownership rules of udf_fn_factory and how std_fn_list registers the standard
 * functions. probe_fn writes its id into a vector that the test owns when it is destroyed, so each
 * test can see exactly which objects the factory deleted and in what order. get_error turns a
 * failed lookup into its message text. The tests expect that installing, removing and destroying
 * the factory delete nothing, and that only clear deletes, once per distinct object, after which
 * every lookup fails.
 */
#include "udf_fn_factory.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "std_fn_list.h"
#include "std_test_fn.h"
#include "std_text_fn.h"
#include "udf_fn.h"

namespace {

using template_parser_ns::std_fn_list;
using template_parser_ns::udf_fn;
using template_parser_ns::udf_fn_factory;

// A function that records its destruction in a log shared by the test.
class probe_fn : public udf_fn {
public:
    // The log is not owned and must outlive the probe, because the destructor appends to it.
    probe_fn(std::string id, std::vector<std::string>* log) : id_(std::move(id)), log_(log) {}
    ~probe_fn() override { log_->push_back(id_); }
    int accept_params() override { return ONE_PARAM; }
    void handler() override {}
    // Returning the id lets a test prove an object is still alive by calling it after the factory
    // has let go of it.
    const std::string& result() override { return id_; }

private:
    std::string id_;
    std::vector<std::string>* log_;
};

// Returns the logic_error message from get. If get succeeds it returns "(found)", so an unexpected
// hit shows as a readable mismatch rather than an exception.
std::string get_error(udf_fn_factory& f, const std::string& name) {
    try {
        f.get(name);
    } catch (const std::logic_error& e) {
        return e.what();
    }
    return "(found)";
}

TEST(UdfFnFactoryTest, GetOfAbsentNameNamesIt) {
    udf_fn_factory f;
    EXPECT_EQ("User defined function `NOPE' not exist in this factory.", get_error(f, "NOPE"));
    // An empty name gets the same message, with nothing between the quotes.
    EXPECT_EQ("User defined function `' not exist in this factory.", get_error(f, ""));
}

TEST(UdfFnFactoryTest, InstallUnderTakenNameKeepsOldObjectAlive) {
    std::vector<std::string> destroyed;
    probe_fn* first = new probe_fn("first", &destroyed);
    probe_fn* second = new probe_fn("second", &destroyed);
    udf_fn_factory f;
    f.install_udf_fn("F", first);
    // A second install under a taken name replaces the mapping but does not delete the old object.
    // That is why first is still callable below, why clear logs only "second", and why the test
    // has to delete first itself.
    f.install_udf_fn("F", second);
    EXPECT_EQ(second, f.get("F"));
    EXPECT_TRUE(destroyed.empty());
    EXPECT_EQ("first", first->result());
    f.clear();
    EXPECT_EQ(std::vector<std::string>{"second"}, destroyed);
    delete first;
}

TEST(UdfFnFactoryTest, RemoveForgetsWithoutDeleting) {
    std::vector<std::string> destroyed;
    probe_fn* fn = new probe_fn("x", &destroyed);
    udf_fn_factory f;
    f.install_udf_fn("X", fn);
    f.remove_udf_fn("X");
    // Removing an already removed name, or one that was never installed, must not throw.
    f.remove_udf_fn("X");  // absent: nothing happens
    f.remove_udf_fn("never there");
    EXPECT_EQ("User defined function `X' not exist in this factory.", get_error(f, "X"));
    EXPECT_TRUE(destroyed.empty());
    // After remove the factory no longer knows fn, so clear deletes nothing and the test keeps
    // ownership.
    f.clear();
    EXPECT_TRUE(destroyed.empty());
    delete fn;
}

TEST(UdfFnFactoryTest, ClearDeletesEachObjectOnceInNameOrder) {
    std::vector<std::string> destroyed;
    udf_fn_factory f;
    f.install_udf_fn("b", new probe_fn("b", &destroyed));
    f.install_udf_fn("C", new probe_fn("C", &destroyed));
    f.install_udf_fn("a", new probe_fn("a", &destroyed));
    f.install_udf_fn("null", nullptr);
    // One object under two names is deleted once.
    probe_fn* shared = new probe_fn("shared", &destroyed);
    f.install_udf_fn("s1", shared);
    f.install_udf_fn("s2", shared);
    // The names in byte order are C, a, b, null, s1, s2. Uppercase sorts before lowercase, the
    // null entry is skipped, and shared is deleted at s1 and not again at s2. The result is the
    // expected log C, a, b, shared.
    f.clear();
    EXPECT_EQ((std::vector<std::string>{"C", "a", "b", "shared"}), destroyed);
    for (const char* name : {"a", "b", "C", "null", "s1", "s2"})
        EXPECT_EQ(std::string("User defined function `") + name + "' not exist in this factory.",
                  get_error(f, name));
    // A second clear on the now empty factory logs nothing more, so the count stays at four.
    f.clear();  // empty: nothing more
    EXPECT_EQ(4u, destroyed.size());
}

TEST(UdfFnFactoryTest, DestructorDeletesNoFunction) {
    std::vector<std::string> destroyed;
    probe_fn* fn = new probe_fn("x", &destroyed);
    {
        // The factory is on the heap so its destructor runs here, before the check that fn
        // survived.
        udf_fn_factory* f = new udf_fn_factory;
        f->install_udf_fn("X", fn);
        delete f;
    }
    EXPECT_TRUE(destroyed.empty());
    delete fn;
}

template <class T>
bool is_a(udf_fn* fn) {
    // True when fn's dynamic type is T or a class derived from it.
    return dynamic_cast<T*>(fn) != nullptr;
}

TEST(StdFnListTest, SetAllInstallsTheThirteenFunctions) {
    namespace s = template_parser_std_fn_ns;
    // Each row holds a registered name, a check of the class behind it, and the arity its
    // accept_params must report.
    static const struct {
        const char* name;
        std::function<bool(udf_fn*)> has_class;
        int arity;
    } cases[] = {
        {"URLESCAPE", is_a<s::urlescape>, 0},     {"NUM_FORMAT", is_a<s::num_format>, 0},
        {"HTMLESCAPE", is_a<s::htmlescape>, 0},   {"IN_SET", is_a<s::value_in_set>, 3},
        {"HREF_PARAM", is_a<s::href_param>, 3},   {"FORM_PARAM", is_a<s::form_param>, 3},
        {"ISEMAIL", is_a<s::udf_is_email>, 3},    {"ISALPHA", is_a<s::udf_is_alpha>, 3},
        {"ISALNUM", is_a<s::udf_is_alnum>, 3},    {"ISNUM", is_a<s::udf_is_num>, 3},
        {"ISINT", is_a<s::udf_is_int>, 3},        {"ISFLOAT", is_a<s::udf_is_float>, 3},
        {"ISTRUE", is_a<s::istrue>, 0},
    };
    udf_fn_factory f;
    std_fn_list().set_all(&f);
    std::vector<udf_fn*> seen;
    for (const auto& c : cases) {
        udf_fn* fn = f.get(c.name);
        ASSERT_NE(nullptr, fn) << c.name;
        EXPECT_TRUE(c.has_class(fn)) << c.name;
        EXPECT_EQ(c.arity, fn->accept_params()) << c.name;
        // Every name must map to its own object. A shared object would be freed once by clear, but
        // two names would still reach it.
        for (udf_fn* other : seen) EXPECT_NE(other, fn) << c.name;
        seen.push_back(fn);
    }
    // Lookup is exact: an empty name, a trailing space, lowercase, mixed case or another spelling
    // all fail.
    for (const char* name : {"", "ISNUM ", "isnum", "UrlEscape", "IS_NUM"})
        EXPECT_EQ(std::string("User defined function `") + name + "' not exist in this factory.",
                  get_error(f, name));
    f.clear();  // the sanitizer build checks that all thirteen are freed, once
    EXPECT_EQ("User defined function `ISTRUE' not exist in this factory.", get_error(f, "ISTRUE"));
}

TEST(StdFnListTest, RemoveAllForgetsWithoutDeleting) {
    udf_fn_factory f;
    std_fn_list().set_all(&f);
    std::vector<std::string> destroyed;
    f.install_udf_fn("MINE", new probe_fn("mine", &destroyed));
    std::vector<udf_fn*> standard;
    for (const char* name : {"URLESCAPE", "NUM_FORMAT", "HTMLESCAPE", "IN_SET", "HREF_PARAM", "FORM_PARAM",
                             "ISEMAIL", "ISALPHA", "ISALNUM", "ISNUM", "ISINT", "ISFLOAT", "ISTRUE"})
        standard.push_back(f.get(name));
    // remove_all unregisters only the thirteen standard names. MINE stays registered and nothing
    // is deleted.
    std_fn_list().remove_all(&f);
    for (const char* name : {"URLESCAPE", "ISTRUE", "ISFLOAT"})
        EXPECT_EQ(std::string("User defined function `") + name + "' not exist in this factory.",
                  get_error(f, name));
    EXPECT_NE(nullptr, f.get("MINE"));
    // Still alive: calling them works, and deleting them here is the only delete.
    for (udf_fn* fn : standard) {
        // Calling handler proves each standard object survived remove_all. The delete that follows
        // is the only one they get.
        fn->handler();
        delete fn;
    }
    f.clear();
    // Only "mine" appears, because the standard functions are not probes and so do not log.
    EXPECT_EQ(std::vector<std::string>{"mine"}, destroyed);
}

// An overload the function does not override accepts the call and changes nothing.
TEST(StdFnListTest, UnusedParamOverloadsChangeNothing) {
    udf_fn_factory f;
    std_fn_list().set_all(&f);
    udf_fn* fn = f.get("URLESCAPE");
    // "a b" becomes "a+b" in the result, while the two-, three-argument and vector calls leave
    // that input untouched.
    fn->param(std::string("a b"));
    fn->param(std::string("x"), std::string("y"));
    fn->param(std::string("x"), std::string("y"), std::string("z"));
    std::vector<std::string> v{"v"};
    fn->param(v);
    fn->handler();
    EXPECT_EQ("a+b", fn->result());
    f.clear();
}

}  // namespace
