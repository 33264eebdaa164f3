#include "pass_log.h"

#include <array>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr size_t NAME_LIMIT = 255; // bytes of one file name
// The longest ending an encoder adds to the name it is given.
constexpr std::array<std::string_view, 4> ENCODER_ENDINGS = {"", ".temp", ".mbtree",
                                                             ".mbtree.temp"};
constexpr size_t ENDING_ROOM = 12;

} // namespace

std::string pass_log_name(const std::string& output_name, int stream) {
    const fs::path output(output_name);
    const std::string ending = ".kivo-2pass-" + std::to_string(stream) + ".log";
    std::string name = output.filename().string();
    // A long output name is cut: the statistics' name must stay a name the folder takes.
    const size_t room = NAME_LIMIT - ENDING_ROOM - ending.size() - 1;
    if (name.size() > room)
        name.resize(room);
    return (output.parent_path() / ("." + name + ending)).string();
}

void remove_pass_logs(const std::string& output_name, int streams) {
    std::error_code ignored;
    for (int stream = 0; stream < streams; ++stream) {
        const std::string name = pass_log_name(output_name, stream);
        for (const std::string_view ending : ENCODER_ENDINGS)
            fs::remove(name + std::string(ending), ignored);
    }
}
