/*
 * Gives an output its hidden temporary name and later finds such files again by parsing or
 * matching that name. The naming function writes pid, host and tag as the last dotted part before
 * the suffix. The folder sweep parses that part back to decide whether the writer is gone, while
 * the removal for one output rebuilds the name and compares everything but the tag. Both sides
 * must agree on suffix, tag length and host spelling, so a change to the format has to be made in
 * both.
 */
#include "temporary_output.h"

#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr std::string_view SUFFIX = ".kivo-part";
// 48 random bits: two runs writing the same output hardly ever draw the same name.
constexpr size_t TAG_DIGITS = 12;
// Long host names are cut so that the output's own name keeps most of the room.
constexpr size_t HOST_LENGTH = 32;
constexpr size_t NAME_LIMIT = 255; // bytes of one file name
// Whether another machine's writer still runs cannot be asked (a shared folder): its file,
// untouched for a day, is taken for abandoned.
constexpr auto ABANDONED_AFTER = std::chrono::hours(24);

// Keeps letters and digits only, so the host can hold neither the '-' nor the '.' that separate
// the fields: "my-pc.local" becomes "mypclocal". The sweep compares hosts in this same cut form.
std::string this_host() {
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0)
        name[0] = '\0';
    std::string host;
    for (const char* c = name; *c && host.size() < HOST_LENGTH; ++c)
        if (std::isalnum(static_cast<unsigned char>(*c)))
            host += *c;
    return host.empty() ? "host" : host;
}

// Cut to at most `length` bytes, not inside a UTF-8 sequence.
std::string shortened(const std::string& name, size_t length) {
    if (name.size() <= length)
        return name;
    // name[length] is the first byte cut off; while it is a continuation byte, the cut would split
    // a character. "aé" (61 c3 a9) cut to 2 bytes steps back to 1 and gives "a".
    while (length > 0 && (static_cast<unsigned char>(name[length]) & 0xc0) == 0x80)
        --length;
    return name.substr(0, length);
}

struct writer {
    pid_t pid;
    std::string host;
};

template <typename Test> bool all_of(std::string_view text, Test test) {
    for (const char c : text)
        if (!test(static_cast<unsigned char>(c)))
            return false;
    // An empty field fails, so a name with nothing between its hyphens is not taken for ours.
    return !text.empty();
}

const auto is_digit = [](unsigned char c) { return std::isdigit(c) != 0; };
const auto is_alnum = [](unsigned char c) { return std::isalnum(c) != 0; };
const auto is_xdigit = [](unsigned char c) { return std::isxdigit(c) != 0; };

// The writer named in a temporary output's name; none for any other name.
std::optional<writer> writer_of(std::string_view name) {
    if (name.size() < 2 + SUFFIX.size() || name[0] != '.' || !name.ends_with(SUFFIX))
        return std::nullopt;
    name.remove_suffix(SUFFIX.size());
    // The last dot starts the fields, as none of them holds a dot; the output's own name may hold
    // several.
    const size_t dot = name.rfind('.');
    if (dot == 0 || dot == std::string_view::npos)
        return std::nullopt;
    const std::string_view fields = name.substr(dot + 1); // pid-host-tag
    const size_t first = fields.find('-');
    const size_t last = fields.rfind('-');
    if (first == std::string_view::npos || first == last)
        return std::nullopt;
    const std::string_view pid = fields.substr(0, first);
    const std::string_view host = fields.substr(first + 1, last - first - 1);
    const std::string_view tag = fields.substr(last + 1);
    // Nine digits at most keep the number within a 32-bit pid.
    if (pid.size() > 9 || !all_of(pid, is_digit) || !all_of(host, is_alnum) ||
        tag.size() != TAG_DIGITS || !all_of(tag, is_xdigit))
        return std::nullopt;
    return writer{static_cast<pid_t>(std::atol(std::string(pid).c_str())), std::string(host)};
}

// Signal 0 only asks whether the process exists. ESRCH alone means it has ended; EPERM means it
// runs under another user.
bool has_ended(pid_t pid) {
    return pid > 0 && kill(pid, 0) != 0 && errno == ESRCH;
}

} // namespace

std::string temporary_output_name(const std::string& final_name, pid_t pid, uint64_t tag,
                                  const std::string& host) {
    // Room for ten pid digits and a 32-letter host: 1 + 10 + 1 + 32 + 1 + 12 and the terminator
    // make 58.
    char fields[64];
    std::snprintf(fields, sizeof fields, ".%ld-%s-%012llx", static_cast<long>(pid),
                  host.empty() ? this_host().c_str() : host.c_str(),
                  static_cast<unsigned long long>(tag & 0xffffffffffffULL));
    const fs::path path(final_name);
    const size_t room = NAME_LIMIT - 1 - std::string_view(fields).size() - SUFFIX.size();
    std::string name = ".";
    name += shortened(path.filename().string(), room);
    name += fields;
    name += SUFFIX;
    return (path.parent_path() / name).string();
}

void remove_abandoned_outputs(const std::string& folder) {
    std::error_code error;
    fs::directory_iterator entries(folder.empty() ? "." : folder, error);
    if (error)
        return;
    const std::string host = this_host();
    const auto now = fs::file_time_type::clock::now();
    for (const fs::directory_entry& entry : entries) {
        const std::optional<writer> owner = writer_of(entry.path().filename().string());
        if (!owner || !entry.is_regular_file(error))
            continue;
        const auto written = entry.last_write_time(error);
        const bool stale = !error && now - written > ABANDONED_AFTER;
        // A pid means something only on its own machine, so has_ended is asked for this host's
        // files alone.
        if (stale || (owner->host == host && has_ended(owner->pid)))
            fs::remove(entry.path(), error);
    }
}

void remove_temporary_outputs(const std::string& final_name, pid_t pid) {
    // The name up to its tag: every temporary name `pid` gives `final_name` begins so.
    const std::string any_tag = fs::path(temporary_output_name(final_name, pid, 0)).filename();
    // With the prefix and suffix matched, the equal length leaves exactly twelve characters for
    // the tag.
    const std::string prefix = any_tag.substr(0, any_tag.size() - SUFFIX.size() - 12);
    std::error_code error;
    const fs::path folder = fs::path(final_name).parent_path();
    for (const fs::directory_entry& entry :
         fs::directory_iterator(folder.empty() ? "." : folder, error)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(prefix) && name.ends_with(SUFFIX) && name.size() == any_tag.size() &&
            entry.is_regular_file(error))
            fs::remove(entry.path(), error);
    }
}

namespace {

std::atomic<pid_t> writer{0};

} // namespace

pid_t output_writer() {
    const pid_t set = writer;
    // Until a writer is set the pid is asked anew each time, so a forked child gets its own.
    return set > 0 ? set : getpid();
}

void set_output_writer(pid_t pid) {
    writer = pid;
}
