// udf_fn_factory: the registry that maps template function names to udf_fn objects.
#ifndef KORVELIN_TEMPLATE_PARSER_UDF_FN_FACTORY_H
#define KORVELIN_TEMPLATE_PARSER_UDF_FN_FACTORY_H

#include <map>
#include <string>

#include "udf_fn.h"

namespace template_parser_ns {

// Names are compared byte by byte, case-sensitive.
//
// Ownership: the registry stores pointers without owning them. clear() deletes the
// registered objects; the owner of a registry calls it before deleting the
// registry. Neither install_udf_fn, remove_udf_fn nor the destructor deletes one.
//
// Not thread-safe.
class udf_fn_factory {
public:
    udf_fn_factory();
    virtual ~udf_fn_factory();

    udf_fn_factory(const udf_fn_factory&) = delete;
    udf_fn_factory& operator=(const udf_fn_factory&) = delete;

    // Registers `fn` under `name`. An object already registered under the name is
    // forgotten, not deleted: whoever created it stays responsible for it.
    void install_udf_fn(const std::string& name, udf_fn* fn);

    // The object registered under exactly `name`; otherwise throws std::logic_error
    // "User defined function `<name>' not exist in this factory."
    udf_fn* get(const std::string& name);

    // Forgets the entry of `name`, if any; the object is not deleted.
    void remove_udf_fn(const std::string& name);

    // Deletes every registered object once (null entries skipped; an object
    // registered under several names is deleted once), in ascending name order,
    // then empties the registry.
    void clear();

private:
    std::map<std::string, udf_fn*> functions;
};

}  // namespace template_parser_ns

#endif
