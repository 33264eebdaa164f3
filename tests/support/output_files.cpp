/*
 * Finds the hidden partial files of an output by their names, and tells from them or from the
 * finished file how much has been written.
 */
#include "output_files.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace kivo::test {

std::vector<std::string> outputs_being_written(const std::string& final_name) {
    const fs::path path(final_name);
    // Built step by step: GCC 12 at -O3 sees a false overlap in the one-line form.
    std::string prefix = ".";
    prefix += path.filename().string();
    prefix += '.';
    const std::string suffix = ".kivo-part";
    std::vector<std::string> found;
    std::error_code error;
    const fs::path folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        // The length test asks for something between prefix and suffix. Without it
        // ".out.mp4.kivo-part" would match, with one dot serving both.
        const std::string name = entry.path().filename().string();
        if (name.size() > prefix.size() + suffix.size() && name.starts_with(prefix) &&
            name.ends_with(suffix))
            found.push_back(entry.path().string());
    }
    return found;
}

long long size_being_written(const std::string& final_name) {
    std::error_code error;
    if (const auto size = fs::file_size(final_name, error); !error)
        return static_cast<long long>(size);
    // A partial file can vanish between the listing and this check; it is then skipped. A later
    // success clears the error code, so one failure does not hide the other files.
    long long largest = -1;
    for (const std::string& file : outputs_being_written(final_name))
        if (const auto size = fs::file_size(file, error); !error)
            largest = std::max(largest, static_cast<long long>(size));
    return largest;
}

} // namespace kivo::test
