#pragma once

// The ".thm" thumbnails the console shows beside its videos: a video's first key frame
// written as a 160 x 120 JPEG file, and such a file read back for the transfer lists.
// FFmpeg only: the mjpeg encoder writes the files and the mjpeg decoder reads them.

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

struct _JOB_BLOCK;

constexpr int PSP_THUMBNAIL_WIDTH = 160;
constexpr int PSP_THUMBNAIL_HEIGHT = 120;

// A 24-bit picture: blue, green, red per pixel, rows top first, no row padding.
struct _BGR_IMAGE {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels; // width * height * 3 bytes

    const uint8_t* row(int r) const { return pixels.data() + static_cast<size_t>(r) * width * 3; }
};

// The video's thumbnail file: the file name's extension replaced by ".thm", or ".thm"
// appended when the file name has none. A "." in a folder name is not an extension.
std::string thumbnail_file_name(const std::string& video_file_name);

// The video's thumbnail file as it is on the disk: the name above, or one whose extension
// differs from it only in case ("clip.THM", as cameras write them). None when neither exists.
std::optional<std::string> find_thumbnail_file(const std::string& video_file_name);

// The thumbnail files of a folder by the stem of the videos they belong to, each as
// find_thumbnail_file would find it, read in one pass: a list of many videos asks this once
// instead of reading the folder again for every video without an exact ".thm".
std::unordered_map<std::string, std::string> thumbnail_files_in(const std::string& folder);

// The first key frame of the video's first video stream, resampled to width x height.
// `length_out`, when given, receives the container's duration in whole seconds (0 when
// unknown) once the stream parameters are read, even when no frame results.
std::optional<_BGR_IMAGE> grab_key_frame(int width, int height, const std::string& video_file_name,
                                         int* length_out = nullptr);

// Grabs the video's first key frame at width x height and writes it as a baseline JFIF file to
// `thumbnail_path`, or to the video's thumbnail file when none is given, replacing an
// existing file. Writes nothing when no frame can be grabbed. True when the file was written.
bool make_thumbnail(const std::string& video_file_name,
                    const std::optional<std::string>& thumbnail_path, int width, int* length_out,
                    int height);

// The finishing work of a converted job, which the converter's owners run: the thumbnail of
// its output when the job asks for one (`make_psp_thumbnail`), whatever its result, as the
// console shows a picture for every file it gets.
void make_job_thumbnail(const _JOB_BLOCK* job);

// A thumbnail file (as find_thumbnail_file or thumbnail_files_in find it) decoded and scaled
// (smoothly) to width x height; none when it is not a readable JPEG.
std::optional<_BGR_IMAGE> load_thm_file(const std::string& thumbnail_path, int width, int height);
