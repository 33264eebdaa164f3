/*
 * Maps each byte to one character, so "10:30.avi" becomes "10_30_avi" and lengths match.
 */
#include "test_names.h"

#include <cctype>

namespace kivo::test {

std::string test_name_of(std::string_view text) {
    std::string name;
    for (const char c : text)
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

} // namespace kivo::test
