#pragma once

#include <functional>
#include <string>
#include <vector>

namespace kivo::test {

// Folder where generated media are cached between test runs (inside the build tree).
std::string fixture_dir();

// The fixture `name`: the file of that name in the fixture folder, made once from its recipe in
// the table of fixture_recipes.cpp (for media, by the ffmpeg tool). Safe when several test
// processes ask for the same fixture at once: the file appears by rename. A name the table
// does not have is a fault of the test (an exception).
std::string fixture(const std::string& name);

// Common fixtures.
std::string av_clip();         // 2 s testsrc 320x240 25 fps mpeg4 + 440 Hz stereo mp2, AVI
std::string video_only_clip(); // 2 s testsrc 320x240 25 fps mpeg4, no audio
std::string audio_only_clip(); // 2 s 440 Hz stereo pcm_s16le 44100 Hz WAV
std::string not_media_file();  // a text file with a media extension
// 1 s 440 Hz stereo MP3 with a 200x150 JPEG cover picture (an attached picture, stream 1).
std::string cover_art_mp3();

// Writes `copy` (by rename, as the fixtures are made) with the bytes of `source` as `patch`
// leaves them: a damaged, cut or joined file made from a fixture. Returns `copy`.
std::string patched_copy(const std::string& source, const std::string& copy,
                         const std::function<void(std::string&)>& patch);
// A patch: every `from` in `bytes` replaced by `to` (of the same length).
void replace_all(std::string& bytes, const std::string& from, const std::string& to);

// A fresh empty folder under the system temporary folder.
std::string make_temp_dir(const std::string& prefix);

// One value of ffprobe -show_entries, e.g. probe_value(f, "stream=codec_name", "v:0").
// Empty when ffprobe fails or the entry is missing.
std::string probe_value(const std::string& file, const std::string& entries,
                        const std::string& select_streams = {});

// The packets of the first video stream in file order: each one's time in seconds and
// whether the container marks it a key frame.
struct VideoPacket {
    double time = 0;
    bool key = false;
};
std::vector<VideoPacket> video_packets(const std::string& file);

// The picture types of every decoded frame of the first video stream, e.g. "IPBBP...".
std::string picture_types(const std::string& file);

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
