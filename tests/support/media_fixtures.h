#pragma once

#include <string>
#include <vector>

namespace kivo::test {

// Folder where generated media are cached between test runs (inside the build tree).
std::string fixture_dir();

// Makes (once) a media file called `name` in the fixture folder by running
// `ffmpeg -y <ffmpeg_args> <path>`; returns its path. Safe when several test
// processes ask for the same fixture at once: the file appears by rename.
std::string make_fixture(const std::string& name, const std::vector<std::string>& ffmpeg_args);

// Common fixtures.
std::string av_clip();         // 2 s testsrc 320x240 25 fps mpeg4 + 440 Hz stereo mp2, AVI
std::string video_only_clip(); // 2 s testsrc 320x240 25 fps mpeg4, no audio
std::string audio_only_clip(); // 2 s 440 Hz stereo pcm_s16le 44100 Hz WAV
std::string not_media_file();  // a text file with a media extension
// 1 s 440 Hz stereo MP3 with a 200x150 JPEG cover picture (an attached picture, stream 1).
std::string cover_art_mp3();

// A fresh empty folder under the system temporary folder.
std::string make_temp_dir(const std::string& prefix);

// One value of ffprobe -show_entries, e.g. probe_value(f, "stream=codec_name", "v:0").
// Empty when ffprobe fails or the entry is missing.
std::string probe_value(const std::string& file, const std::string& entries,
                        const std::string& select_streams = {});

// Number of streams of the given kind ("v" or "a").
int probe_stream_count(const std::string& file, const std::string& kind);

// Decodes the whole file with the ffmpeg tool; true when it decodes without error.
bool decodes_cleanly(const std::string& file);

// Plays the file to its end in GStreamer's playbin with fake sinks: demuxers and decoders
// that are not the media library's. True when it reached the end without an error.
bool plays_in_gstreamer(const std::string& file);

// The types of the top-level boxes of an MP4 or MOV file in file order ("ftyp", "moov", ...).
std::vector<std::string> mp4_top_level_boxes(const std::string& file);

} // namespace kivo::test
