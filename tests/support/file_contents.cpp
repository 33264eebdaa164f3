/*
 * Moves whole files through binary streams, so line endings stay unchanged.
 */
#include "file_contents.h"

#include <fstream>
#include <iterator>

namespace kivo::test {

std::string file_bytes(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const std::string& file, const std::string& bytes) {
    // The temporary stream truncates an existing file and closes at the semicolon.
    std::ofstream(file, std::ios::binary) << bytes;
}

} // namespace kivo::test
