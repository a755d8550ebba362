#include "udf_fn_factory.h"

#include <set>
#include <stdexcept>
#include <vector>

namespace template_parser_ns {

udf_fn_factory::udf_fn_factory() {}

udf_fn_factory::~udf_fn_factory() {}

void udf_fn_factory::install_udf_fn(const std::string& name, udf_fn* fn) {
    functions[name] = fn;
}

udf_fn* udf_fn_factory::get(const std::string& name) {
    std::map<std::string, udf_fn*>::const_iterator it = functions.find(name);
    if (it == functions.end())
        throw std::logic_error("User defined function `" + name + "' not exist in this factory.");
    return it->second;
}

void udf_fn_factory::remove_udf_fn(const std::string& name) {
    functions.erase(name);
}

void udf_fn_factory::clear() {
    // One object may stand under several names: collect each once, in name order,
    // before anything is deleted, so a failed allocation leaves the registry intact.
    std::vector<udf_fn*> doomed;
    std::set<udf_fn*> seen;
    for (const auto& entry : functions)
        if (entry.second != nullptr && seen.insert(entry.second).second) doomed.push_back(entry.second);
    functions.clear();
    for (udf_fn* fn : doomed) delete fn;
}

}  // namespace template_parser_ns
