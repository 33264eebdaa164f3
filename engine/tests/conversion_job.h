#pragma once

// Drives conversion runs the way the converter thread does, for the engine's tests.

#include "output_profiles.h"
#include "transcoder.h"

#include <atomic>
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
    std::vector<std::string> progress_lines;
    _RUN_CONTROL control;

    ConversionJob();
    ~ConversionJob();
    ConversionJob(const ConversionJob&) = delete;
    ConversionJob& operator=(const ConversionJob&) = delete;
};

// Opens the source into the job and takes its picture and sound parameters, as job
// creation does; false when the file cannot be opened.
bool open_source(_JOB_BLOCK* job, const std::string& path);

// The job under a profile: its preset, then `output` as the output name.
void apply_profile(_JOB_BLOCK* job, const char* profile_name, const std::string& output);

// What the converter thread does around a run: prepares the job, sets up the output, runs
// the transcoding when that succeeded, closes the output. Returns `error_code`.
int convert(ConversionJob& conversion);

// A source made at test time, cached in the fixture folder.
std::string av_source_1s();    // 320x240 25 fps mpeg4 + 440 Hz stereo mp2 44100, AVI
std::string audio_source_1s(); // 440 Hz stereo pcm_s16le 44100, WAV

// What ffprobe reports about a file: its format and each stream's main entries.
struct ProbedFile {
    using Entries = std::map<std::string, std::string>;
    std::string format_name;
    std::vector<Entries> streams;

    int count(const std::string& codec_type) const;
    // The first stream of that type; empty entries when there is none.
    Entries first(const std::string& codec_type) const;
};
ProbedFile probe_file(const std::string& file);

// Mean volume in dB of the file's first audio stream (volumedetect).
double mean_volume_db(const std::string& file);

} // namespace kivo::test
