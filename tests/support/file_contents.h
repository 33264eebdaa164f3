#pragma once

// Whole files as bytes, for tests that compare or make them.

#include <string>

namespace kivo::test {

// Every byte of the file; empty when it cannot be read.
std::string file_bytes(const std::string& file);
// Writes `bytes` as the whole file.
void write_file(const std::string& file, const std::string& bytes);

} // namespace kivo::test
