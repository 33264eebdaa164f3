#pragma once

// Drives conversion runs the way the converter thread does, over jobs made by job creation.

#include "output_profiles.h"
#include "transcoder.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kivo::test {

struct ConversionJob {
    std::unique_ptr<_JOB_BLOCK> job = std::make_unique<_JOB_BLOCK>();
    _CODEC_LOG codec_log;
    std::atomic<uint8_t> stop_request{0};
    std::atomic<uint8_t> pause_request{0};
    _PAUSE_HOLD pause_hold; // the run's acknowledgement of a pause
    std::vector<std::string> progress_lines;
    _RUN_CONTROL control;

    ConversionJob();
    ~ConversionJob();
    ConversionJob(const ConversionJob&) = delete;
    ConversionJob& operator=(const ConversionJob&) = delete;
};

// Pauses the running conversion and waits until the pause holds its loop and the loop has
// looked at the pause `looks` times more; false when the run ended first or never held.
bool hold_paused(ConversionJob& conversion, uint64_t looks = 2);

// A fresh empty folder for one test's outputs, removed when the test program ends.
std::string output_folder(const std::string& prefix);

// The job made from the source by job creation (probe_source), in place of `job`; false
// when job creation makes none.
bool open_source(_JOB_BLOCK* job, const std::string& path);

// The job under a profile as job creation applies it, then `output` as the output name.
void apply_profile(_JOB_BLOCK* job, const char* profile_name, const std::string& output);

// What the converter thread does around a run: prepares the job, sets up the output, runs
// the transcoding when that succeeded, closes the output and the source. Returns `error_code`.
// `after_output_setup`, when given, sees the job between output set-up and transcoding.
int convert(ConversionJob& conversion,
            const std::function<void(_JOB_BLOCK*)>& after_output_setup = {});

// `convert` for a run that could hang: it runs on a thread of its own, a run still going
// after `limit` is asked to stop (a failure), and one that does not end within a minute more
// ends the test program with a message, so that a hang fails instead of holding the suite.
int convert_within(ConversionJob& conversion, std::chrono::seconds limit);

// A profile and the extension of its outputs, for tests run under several profiles.
struct ProfileCase {
    const char* profile;
    const char* extension;
};
void PrintTo(const ProfileCase& c, std::ostream* out);

// A run's result code (-1 when the source could not be opened), its output file, the
// pictures it dropped and duplicated, and the settings it changed (said after the result).
struct Converted {
    int result = -1;
    std::string result_text; // as the job's row shows it
    std::string output;
    int frames_dropped = 0;
    int frames_duplicated = 0;
    std::string changed_settings;
};

// Converts `source` under the profile into out.<extension> in a fresh folder, after
// `change`, when given, changed the job.
Converted convert_with(const std::string& source, const char* profile, const std::string& extension,
                       const std::function<void(_JOB_BLOCK*)>& change = {});

// Converts `source` under the profile into a fresh folder, under the output name job
// creation gives the job there.
Converted convert_as_named(const std::string& source, const char* profile);

// A source made at test time, cached in the fixture folder.
std::string av_source_1s();        // 320x240 25 fps mpeg4 + 440 Hz stereo mp2 44100, AVI
std::string audio_source_1s();     // 440 Hz stereo pcm_s16le 44100, WAV
std::string pal_source();          // 720x576 25 fps mpeg4, 0.4 s, no sound, AVI
std::string two_audio_source();    // 440 Hz stereo, then 880 Hz mono, 1 s, Matroska
std::string ac3_surround_source(); // 6-channel AC-3 48000, 1 s
std::string mjpeg_source();        // raw MJPEG 160x120 25 fps, 1 s: a file that cannot seek
std::string long_source();         // 10 s 160x120 mpeg4 + mp2, AVI
std::string jump_source();         // 2 s 160x120 + sound, MPEG-TS, timestamps jump 30 s at 1 s
std::string ntsc_source();         // 160x120 30000/1001 fps mpeg4, 1 s, AVI

// Frequency of the file's first audio stream, from the zero crossings of its first channel.
double tone_frequency(const std::string& file);
// Mean luma of a rectangle of the first decoded picture.
double mean_luma(const std::string& file, int x, int y, int width, int height);
// Size of a file in bytes, -1 when it does not exist.
long long file_size(const std::string& file);

// What ffprobe reports about a file: its format and each stream's main entries.
struct ProbedFile {
    using Entries = std::map<std::string, std::string>;
    std::string format_name;
    std::vector<Entries> streams;

    int count(const std::string& codec_type) const;
    // The first stream of that type; empty entries when there is none.
    Entries first(const std::string& codec_type) const;
    // The duration in seconds of the first stream of that type; -1 when it has none.
    double duration(const std::string& codec_type) const;
};
ProbedFile probe_file(const std::string& file);

// Mean volume in dB of the file's first audio stream (volumedetect).
double mean_volume_db(const std::string& file);
// Peak level in dB of the file's first audio stream (0 at full scale, and for clipped sound).
double max_volume_db(const std::string& file);
// RMS level in dB of each channel of the file's first audio stream, in the stream's order
// (-inf for a silent one).
std::vector<double> channel_levels_db(const std::string& file);

} // namespace kivo::test
