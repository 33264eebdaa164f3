/*
 * Puts the file protocol before the absolute path, or before the name as given when resolving it
 * fails.
 */
#include "file_url.h"

#include <filesystem>
#include <system_error>

std::string file_url(const std::string& name) {
    if (name.empty())
        return name;
    std::error_code error;
    const std::filesystem::path path = std::filesystem::absolute(name, error);
    return "file:" + (error ? name : path.string());
}
