#pragma once

#include <string>
#include <vector>

namespace kivo::test {

// The hidden files next to `final_name` that a run writes before the output takes that name
// (".<name>.*.kivo-part"), as paths.
std::vector<std::string> outputs_being_written(const std::string& final_name);

// Bytes written so far to the output `final_name`: its own size once it has that name, else
// the size of the largest hidden file being written for it; -1 when there is neither.
long long size_being_written(const std::string& final_name);

} // namespace kivo::test
