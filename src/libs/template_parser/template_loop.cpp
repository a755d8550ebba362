/*
 * Renders a TMPL_LOOP: the body template_text is parsed once, then at output bound and appended
 * once per row of the bound ARRAY. With loop context variables on, each row's HASH temporarily
 * gets position, parity, size and counter entries. row_variables records each change and undoes it
 * in reverse when the row ends, including by exception. The variable names and their Hasher values
 * are computed once, on first use, in a function-local static.
 */
#include "template_nodes.h"

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include "param_data.h"
#include "template_text.h"

namespace template_parser_ns {

namespace {

enum loop_variable { FIRST, LAST, INNER, ODD, EVEN, SIZE, COUNTER, kLoopVariables };

const char* const kNames[kLoopVariables] = {"__FIRST__", "__LAST__",  "__INNER__",  "__ODD__",
                                            "__EVEN__",  "__SIZE__", "__COUNTER__"};

struct loop_names {
    std::string name[kLoopVariables];
    std::uint64_t hash[kLoopVariables];

    // Hashing each name here lets every bind and restore look it up with a stored value instead of
    // hashing the name again for each row.
    loop_names() {
        for (int i = 0; i < kLoopVariables; ++i) {
            name[i] = kNames[i];
            hash[i] = Hasher()(name[i]);
        }
    }
};

const loop_names& names() {
    static const loop_names n;
    return n;
}

// The loop variables bound into one row's HASH. Each is either a new entry, erased
// again afterwards, or the row's own entry of that name, whose node is lent out
// for the row and handed back afterwards, so the row ends up exactly as it was,
// also when an error passes through the row.
class row_variables {
public:
    explicit row_variables(param_data::hash_type& h) : hash(h) {}
    ~row_variables() { restore(); }

    row_variables(const row_variables&) = delete;
    row_variables& operator=(const row_variables&) = delete;

    // A name the row already has keeps its entry; only the entry's node pointer is swapped, so the
    // row's own node is neither freed nor changed. At most five binds happen per row (the first
    // row of a one-row loop binds __FIRST__, __LAST__, __ODD__, __SIZE__ and __COUNTER__), which
    // entries[5] holds.
    void bind(loop_variable v, param_data* node) {
        const loop_names& n = names();
        param_data::hash_type::iterator it = hash.find(n.name[v], n.hash[v]);
        entry& e = entries[count];
        e.variable = v;
        if (it != hash.end()) {
            e.own = it->value;
            e.hadOwn = true;
            it->value = node;
            ++count;
            return;
        }
        e.own = nullptr;
        e.hadOwn = false;
        ++count;  // erasing a key that the insert below failed to add changes nothing
        hash.insert(param_data::pair_type{n.name[v], node}, n.hash[v]);
    }

    // Undoes the binds newest first; a lent entry is found again by name and gets its own node
    // back.
    void restore() {
        const loop_names& n = names();
        while (count > 0) {
            const entry& e = entries[--count];
            if (e.hadOwn) {
                param_data::hash_type::iterator it = hash.find(n.name[e.variable], n.hash[e.variable]);
                if (it != hash.end()) it->value = e.own;
            } else {
                hash.erase(n.name[e.variable], n.hash[e.variable]);
            }
        }
    }

private:
    struct entry {
        loop_variable variable;
        param_data* own;
        bool hadOwn;
    };

    param_data::hash_type& hash;
    entry entries[5];
    int count = 0;
};

}  // namespace

template_loop::template_loop(udf_fn_factory* factory, int line_, int column_, int tabWidth_, bool reservedFlag_,
                             bool strict_, bool loopContextVars_, bool globalVars_,
                             const std::vector<std::string>& includeDirs_, loader_base* loader,
                             const parse_scope& scope_)
    : fnFactory(factory),
      line(line_),
      column(column_),
      tabWidth(tabWidth_),
      reservedFlag(reservedFlag_),
      strict(strict_),
      loopContextVars(loopContextVars_),
      globalVars(globalVars_),
      includeDirs(&includeDirs_),
      fileOpener(loader),
      scope(scope_) {}

template_loop::~template_loop() {
    delete body;
}

// The old body is freed and the pointer cleared before the new one is made, so if new_nested
// throws, the destructor does not free the old body a second time.
parse_result template_loop::parse_block(std::string::const_iterator begin, std::string::const_iterator end) {
    delete body;
    body = nullptr;
    body = template_text::new_nested(fnFactory, line, column, tabWidth, reservedFlag, strict, loopContextVars,
                                     globalVars, *includeDirs, scope);
    return body->parse_block(begin, end);
}

// Only records the pointers; whether rows is an ARRAY is checked when rows->array() runs during
// output.
bool template_loop::param(param_data* d, param_data* global) {
    rows = d;
    globalData = global;
    return true;
}

const std::string& template_loop::output(bool& brk) {
    result.clear();
    append_output(result, brk);
    return result;
}

void template_loop::append_output(std::string& out, bool& brk) {
    // An unbound or unparsed loop renders nothing.
    if (rows == nullptr || globalData == nullptr || body == nullptr) return;
    param_data::array_type& array = rows->array();
    const std::size_t n = array.size();

    if (!loopContextVars) {
        for (param_data* row : array) {
            if (row == nullptr) throw std::logic_error("ValType is not HASH");
            body->param(row, globalData);
            body->append_output(out, brk);
        }
        // A break fired inside any row does not leave the loop.
        brk = false;
        return;
    }

    // Four value nodes serve every row: position (a single row binds it as both
    // __FIRST__ and __LAST__), parity, size and counter.
    std::unique_ptr<param_data> position(new param_data(param_data::VAL));
    std::unique_ptr<param_data> parity(new param_data(param_data::VAL));
    std::unique_ptr<param_data> size(new param_data(param_data::VAL));
    std::unique_ptr<param_data> counter(new param_data(param_data::VAL));
    // __SIZE__ is the same for every row; the other three nodes are rewritten before each bind.
    size->val() = std::to_string(n);

    for (std::size_t k = 1; k <= n; ++k) {
        param_data* row = array[k - 1];
        if (row == nullptr) throw std::logic_error("ValType is not HASH");
        // Declared inside the loop so its destructor restores the row before the next row is
        // bound, and before the four value nodes are freed at the end of the function.
        row_variables vars(row->hash());
        const std::string number = std::to_string(k);
        position->val() = number;
        // Example for three rows: row 1 gets __FIRST__=1 and __ODD__=1, row 2 __INNER__=2 and
        // __EVEN__=2, row 3 __LAST__=3 and __ODD__=3; each also gets __SIZE__=3 and __COUNTER__
        // equal to its number.
        if (k == 1) {
            vars.bind(FIRST, position.get());
            if (n == 1) vars.bind(LAST, position.get());
        } else {
            vars.bind(k == n ? LAST : INNER, position.get());
        }
        parity->val() = number;
        vars.bind(k % 2 == 1 ? ODD : EVEN, parity.get());
        vars.bind(SIZE, size.get());
        counter->val() = number;
        vars.bind(COUNTER, counter.get());

        body->param(row, globalData);
        body->append_output(out, brk);
    }
    brk = false;
}

}  // namespace template_parser_ns
