/*
 * Builds the list of mounted volumes that are removable or sit on USB, and finds the first one
 * whose identity is the console's. The mount table is read line by line; the device number of each
 * entry leads into sysfs, where the whole disk decides whether the volume is kept. Vendor and
 * product are read from sysfs too, and an INQUIRY goes to the device only when the vendor there is
 * empty. Nothing is remembered between calls, so each listing reads the system afresh.
 */
#include "psp_volumes.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <scsi/sg.h>
#include <sstream>
#include <sys/ioctl.h>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr unsigned char INQUIRY = 0x12;
constexpr unsigned INQUIRY_ALLOCATION_LENGTH = 255;
// One byte more than the 255 the command lets the device send, so a full answer fits.
constexpr unsigned INQUIRY_BUFFER_SIZE = 256;
constexpr unsigned SENSE_BUFFER_SIZE = 18;
// The window waits for the answer, so a silent device must not hold it for long.
constexpr unsigned INQUIRY_TIMEOUT_MS = 5000;

std::string trimmed(std::string text) {
    const auto not_space = [](unsigned char c) { return !std::isspace(c) && c != '\0'; };
    // For text that is all blanks the search ends at rend(), whose base() is begin(), so
    // everything is erased.
    text.erase(std::find_if(text.rbegin(), text.rend(), not_space).base(), text.end());
    text.erase(text.begin(), std::find_if(text.begin(), text.end(), not_space));
    return text;
}

std::string read_first_line(const fs::path& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

bool starts_with_ignoring_case(const std::string& text, const std::string& prefix) {
    // The size is compared first, or std::equal would read past the end of a shorter text such as
    // "SON" against "SONY".
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               return std::toupper(static_cast<unsigned char>(a)) ==
                      std::toupper(static_cast<unsigned char>(b));
           });
}

bool is_octal(char c) {
    return c >= '0' && c <= '7';
}
bool is_hex(char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

// "\040" and friends in mountinfo, "\x20" in /dev/disk/by-label names.
std::string unescaped(const std::string& text) {
    std::string result;
    for (size_t i = 0; i < text.size(); ++i) {
        // Three characters must follow the backslash; a shorter tail is copied as it stands.
        if (text[i] == '\\' && i + 3 < text.size()) {
            const char a = text[i + 1], b = text[i + 2], c = text[i + 3];
            if (is_octal(a) && is_octal(b) && is_octal(c)) {
                // "\040" gives 0 * 64 + 4 * 8 + 0 = 32, a space.
                result += static_cast<char>((a - '0') * 64 + (b - '0') * 8 + (c - '0'));
                i += 3;
                continue;
            }
            if (a == 'x' && is_hex(b) && is_hex(c)) {
                result += static_cast<char>(std::stoi(text.substr(i + 2, 2), nullptr, 16));
                i += 3;
                continue;
            }
        }
        result += text[i];
    }
    return result;
}

struct _DEVICE_IDENTITY {
    std::string vendor;
    std::string product;
};

// A SCSI INQUIRY through the generic pass-through request.
_DEVICE_IDENTITY inquiry_identity(const fs::path& device_node) {
    const _DEVICE_IDENTITY unknown{UNKNOWN_DRIVE_IDENTITY, {}};
    const int fd = ::open(device_node.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return unknown;
    std::array<unsigned char, 6> command{INQUIRY, 0, 0, 0, INQUIRY_ALLOCATION_LENGTH, 0};
    std::array<unsigned char, INQUIRY_BUFFER_SIZE> answer{};
    std::array<unsigned char, SENSE_BUFFER_SIZE> sense{};
    sg_io_hdr_t request{};
    request.interface_id = 'S';
    request.dxfer_direction = SG_DXFER_FROM_DEV;
    request.cmd_len = command.size();
    request.cmdp = command.data();
    request.dxfer_len = answer.size();
    request.dxferp = answer.data();
    request.mx_sb_len = sense.size();
    request.sbp = sense.data();
    request.timeout = INQUIRY_TIMEOUT_MS;
    const int result = ::ioctl(fd, SG_IO, &request);
    ::close(fd);
    // A successful ioctl only means that the request was carried out, so the transport status and
    // the sense key are checked as well. The sense buffer starts zeroed and therefore reads as no
    // error when nothing was written to it.
    if (result < 0 || request.host_status != 0 || (request.info & SG_INFO_OK_MASK) != SG_INFO_OK ||
        (sense[2] & 0x0f) != 0)
        return unknown;
    // INQUIRY data hold the vendor in bytes 8 to 15 and the product in bytes 16 to 31, padded with
    // spaces.
    return {trimmed(std::string(reinterpret_cast<const char*>(answer.data()) + 8, 8)),
            trimmed(std::string(reinterpret_cast<const char*>(answer.data()) + 16, 16))};
}

// The label whose /dev/disk/by-label link leads to the device node.
std::string label_of(const fs::path& device_node) {
    std::error_code error;
    // A missing folder sets the error at once, so the loop has no turn and the label is empty.
    for (fs::directory_iterator it("/dev/disk/by-label", error), end; !error && it != end;
         it.increment(error)) {
        std::error_code ignored;
        // The comparison follows the link. Its error goes to a variable of its own, so one broken
        // link does not end the search.
        if (fs::equivalent(it->path(), device_node, ignored))
            return unescaped(it->path().filename().string());
    }
    return {};
}

std::optional<_PSP_VOLUME> removable_volume(const _MOUNT_ENTRY& mount) {
    std::error_code error;
    const fs::path device = fs::canonical(
        "/sys/dev/block/" + std::to_string(mount.major) + ":" + std::to_string(mount.minor), error);
    if (error)
        return std::nullopt;
    // A partition's whole disk is its parent in sysfs.
    const fs::path disk = fs::exists(device / "partition", error) ? device.parent_path() : device;
    // The attribute belongs to the whole disk, not to a partition. USB hard disks usually read "0"
    // here, hence the second test on the sysfs path.
    const bool removable = trimmed(read_first_line(disk / "removable")) == "1";
    const bool on_usb = disk.string().find("/usb") != std::string::npos;
    if (!removable && !on_usb)
        return std::nullopt;

    _PSP_VOLUME volume;
    volume.mount_point = mount.mount_point;
    const fs::path node = fs::path("/dev") / device.filename();
    volume.label = label_of(node);
    volume.vendor = trimmed(read_first_line(disk / "device" / "vendor"));
    volume.product = trimmed(read_first_line(disk / "device" / "model"));
    // The product is replaced together with the vendor, so the two come from the same source. A
    // failed INQUIRY leaves UNKNOWN_DRIVE_IDENTITY and an empty product.
    if (volume.vendor.empty()) {
        const _DEVICE_IDENTITY identity = inquiry_identity(fs::path("/dev") / disk.filename());
        volume.vendor = identity.vendor;
        volume.product = identity.product;
    }
    return volume;
}

} // namespace

std::optional<_MOUNT_ENTRY> parse_mountinfo_line(const std::string& line) {
    // mount-id parent-id major:minor root mount-point options ...
    std::istringstream fields(line);
    std::string mount_id, parent_id, device, root, mount_point;
    if (!(fields >> mount_id >> parent_id >> device >> root >> mount_point))
        return std::nullopt;
    _MOUNT_ENTRY entry;
    char colon = 0;
    std::istringstream numbers(device);
    // "8:17" gives 8, the colon and 17; a field that does not start with a number fails at the
    // first extraction.
    if (!(numbers >> entry.major >> colon >> entry.minor) || colon != ':')
        return std::nullopt;
    // Escapes are undone only after the line is split, or a space in the mount point would cut it
    // in two.
    entry.mount_point = unescaped(mount_point);
    return entry;
}

std::vector<_PSP_VOLUME> list_removable_volumes() {
    std::vector<_PSP_VOLUME> volumes;
    std::ifstream mountinfo("/proc/self/mountinfo");
    for (std::string line; std::getline(mountinfo, line);) {
        const std::optional<_MOUNT_ENTRY> mount = parse_mountinfo_line(line);
        if (!mount || mount->major == 0) // no block device behind it
            continue;
        if (std::optional<_PSP_VOLUME> volume = removable_volume(*mount))
            volumes.push_back(std::move(*volume));
    }
    return volumes;
}

bool is_psp_identity(const std::string& vendor, const std::string& product) {
    return starts_with_ignoring_case(vendor, "SONY") && starts_with_ignoring_case(product, "PSP");
}

std::optional<_PSP_VOLUME> find_psp_volume(const std::vector<_PSP_VOLUME>& volumes) {
    const auto console = std::find_if(volumes.begin(), volumes.end(), [](const _PSP_VOLUME& v) {
        return is_psp_identity(v.vendor, v.product);
    });
    if (console == volumes.end())
        return std::nullopt;
    return *console;
}
