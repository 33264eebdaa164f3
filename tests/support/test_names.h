#pragma once

// Names for the cases of parameterised tests, made from what the case shows.

#include <string>
#include <string_view>

namespace kivo::test {

// `text` with every character that is not a letter or a digit made '_': a name GoogleTest
// takes for a case.
std::string test_name_of(std::string_view text);

} // namespace kivo::test
