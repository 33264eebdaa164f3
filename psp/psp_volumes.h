#pragma once

// The drives the transfer window offers: every mounted file system whose block device is
// removable or sits on USB, with the vendor and product identification its device answers
// to a SCSI INQUIRY. The console is the first whose identity reads "SONY" / "PSP".

#include <functional>
#include <optional>
#include <string>
#include <vector>

struct _PSP_VOLUME {
    std::string mount_point;
    std::string label;   // file system label, may be empty
    std::string vendor;  // INQUIRY vendor identification (8 characters at most)
    std::string product; // INQUIRY product identification (16 characters at most)

    bool operator==(const _PSP_VOLUME&) const = default;
};

// Where the window gets its drives from: the system below, or a fixed list in tests.
using volume_lister = std::function<std::vector<_PSP_VOLUME>()>;

// The identity given to a drive that does not answer the INQUIRY.
inline constexpr const char* UNKNOWN_DRIVE_IDENTITY = "Unknown CD-ROM Driver";

// Mounted removable and USB volumes, in the order of /proc/self/mountinfo.
std::vector<_PSP_VOLUME> list_removable_volumes();

// True when the identity is the console's: vendor beginning with "SONY" and product with
// "PSP", without regard to case.
bool is_psp_identity(const std::string& vendor, const std::string& product);

// The first console among the volumes.
std::optional<_PSP_VOLUME> find_psp_volume(const std::vector<_PSP_VOLUME>& volumes);

// One line of /proc/self/mountinfo taken apart: the device number and the mount point
// with its octal escapes undone. None for a line that is not one.
struct _MOUNT_ENTRY {
    unsigned major = 0;
    unsigned minor = 0;
    std::string mount_point;
};
std::optional<_MOUNT_ENTRY> parse_mountinfo_line(const std::string& line);
