/*
 * Gives every param overload an empty body that ignores its arguments, so a derived function
 * overrides only the arity it accepts.
 */
#include "udf_fn.h"

namespace template_parser_ns {

void udf_fn::param(std::vector<std::string>&) {}
void udf_fn::param(const std::string&) {}
void udf_fn::param(const std::string&, const std::string&) {}
void udf_fn::param(const std::string&, const std::string&, const std::string&) {}

udf_fn::~udf_fn() {}

}  // namespace template_parser_ns
