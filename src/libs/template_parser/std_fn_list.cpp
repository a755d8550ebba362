/*
 * Registers the standard template functions from a single table of names and factories. Because of
 * this, set_all and remove_all walk the same names in the same order. Each factory is an
 * instantiation of create for one function class.
 */
#include "std_fn_list.h"

#include <memory>

#include "std_test_fn.h"
#include "std_text_fn.h"
#include "udf_fn_factory.h"

namespace template_parser_ns {

namespace {

template <class Fn>
udf_fn* create() {
    return new Fn;
}

// The order of this table is the installation order. A row added here is both installed by set_all
// and removed by remove_all.
const struct {
    const char* name;
    udf_fn* (*make)();
} kStandardFunctions[] = {
    {"URLESCAPE", create<template_parser_std_fn_ns::urlescape>},
    {"NUM_FORMAT", create<template_parser_std_fn_ns::num_format>},
    {"HTMLESCAPE", create<template_parser_std_fn_ns::htmlescape>},
    {"IN_SET", create<template_parser_std_fn_ns::value_in_set>},
    {"HREF_PARAM", create<template_parser_std_fn_ns::href_param>},
    {"FORM_PARAM", create<template_parser_std_fn_ns::form_param>},
    {"ISEMAIL", create<template_parser_std_fn_ns::udf_is_email>},
    {"ISALPHA", create<template_parser_std_fn_ns::udf_is_alpha>},
    {"ISALNUM", create<template_parser_std_fn_ns::udf_is_alnum>},
    {"ISNUM", create<template_parser_std_fn_ns::udf_is_num>},
    {"ISINT", create<template_parser_std_fn_ns::udf_is_int>},
    {"ISFLOAT", create<template_parser_std_fn_ns::udf_is_float>},
    {"ISTRUE", create<template_parser_std_fn_ns::istrue>},
};

}  // namespace

void std_fn_list::set_all(udf_fn_factory* factory) {
    for (const auto& entry : kStandardFunctions) {
        // Freed here if installing it fails, so nothing is left unowned.
        std::unique_ptr<udf_fn> fn(entry.make());
        // If the install throws, `fn` still owns the object and frees it. It is released only
        // after the registry has taken it.
        factory->install_udf_fn(entry.name, fn.get());
        fn.release();
    }
}

void std_fn_list::remove_all(udf_fn_factory* factory) {
    for (const auto& entry : kStandardFunctions) factory->remove_udf_fn(entry.name);
}

}  // namespace template_parser_ns
