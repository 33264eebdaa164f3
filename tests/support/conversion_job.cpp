/*
 * Runs conversions of the engine inside the test program and measures the files they produce with
 * ffmpeg and ffprobe. A job is filled by open_source, then given its settings by apply_profile,
 * and convert then sets up the output, transcodes and releases the files; convert_with and
 * convert_as_named go through that whole sequence. Stopping and pausing work through fields of
 * ConversionJob that the converting thread and the test's thread share. Output folders are
 * collected in one list and removed only after the tests have run, so a test can still measure its
 * files after the conversion.
 */
#include "conversion_job.h"

#include "command.h"
#include "io_interrupt.h"
#include "job_source.h"
#include "media_fixtures.h"
#include "media_probe.h"
#include "named_option.h"
#include "option_parsers.h"
#include "output_setup.h"
#include "waiting.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <mutex>
#include <sstream>
#include <thread>

namespace kivo::test {

namespace {

// Removes the output folders of the test program once its tests have run.
class OutputFolders : public testing::Environment {
public:
    void add(const std::string& folder) {
        std::lock_guard guard(lock_);
        folders_.push_back(folder);
    }
    void TearDown() override {
        std::lock_guard guard(lock_);
        std::error_code error;
        // The error code overload does not throw, so a folder that cannot be removed does not keep
        // the later ones from being tried.
        for (const std::string& folder : folders_)
            std::filesystem::remove_all(folder, error);
        // GoogleTest can repeat a run and call TearDown again, so the list is emptied for the next
        // round.
        folders_.clear();
    }

private:
    std::mutex lock_;
    std::vector<std::string> folders_;
};

// The environment is registered on the first call and only then. GoogleTest owns it from that
// point, so nothing here deletes it.
OutputFolders* output_folders() {
    static OutputFolders* folders =
        static_cast<OutputFolders*>(testing::AddGlobalTestEnvironment(new OutputFolders));
    return folders;
}

} // namespace

std::string output_folder(const std::string& prefix) {
    std::string folder = make_temp_dir(prefix);
    output_folders()->add(folder);
    return folder;
}

// The control block points at members of this object and the progress callback captures this, so
// the object has to stay where it was built for as long as the control block is in use.
ConversionJob::ConversionJob() {
    control.stop_request = &stop_request;
    control.pause_request = &pause_request;
    control.pause_hold = &pause_hold;
    control.codec_log = &codec_log;
    control.saved_log_handler = av_log_default_callback;
    control.show_progress = [this](const char* text) { progress_lines.emplace_back(text); };
}

ConversionJob::~ConversionJob() {
    destroy_job_block(job.get());
}

// A failed probe leaves the job as it was. Otherwise the job's old contents are released before
// the probed block is moved into the same place, so pointers to the job stay valid.
bool open_source(_JOB_BLOCK* job, const std::string& path) {
    _PROBE_RESULT probed = probe_source(path.c_str());
    if (!probed.job)
        return false;
    destroy_job_block(job);
    *job = std::move(*probed.job);
    return true;
}

void apply_profile(_JOB_BLOCK* job, const char* profile_name, const std::string& output) {
    ::apply_profile(find_profile_by_name(profile_name), job, nullptr);
    // The name is copied after the profile has been applied, so the caller's output path is the
    // one that stays.
    copy_text(job->output_file_name, output.c_str());
}

namespace {

// Clears the results of an earlier run and turns the settings kept as text into the values the
// engine works with. Named options come last, in list order, so they act on a job whose matrices
// are already parsed.
void prepare_job(_JOB_BLOCK* job) {
    job->error_code = 0;
    job->pad_yuv = pad_color_to_yuv(job->pad_color);
    if (!job->intra_matrix_text.empty()) {
        job->intra_matrix = std::make_unique<std::array<uint16_t, 64>>();
        // A text that does not parse drops the matrix and clears the parse error, so the job
        // carries no custom matrix into the conversion. With an empty text, a matrix already in
        // the job is kept.
        if (!parse_matrix(job, job->intra_matrix_text.c_str(), *job->intra_matrix)) {
            job->intra_matrix.reset();
            clear_parse_error(job);
        }
    }
    if (!job->inter_matrix_text.empty()) {
        job->inter_matrix = std::make_unique<std::array<uint16_t, 64>>();
        if (!parse_matrix(job, job->inter_matrix_text.c_str(), *job->inter_matrix)) {
            job->inter_matrix.reset();
            clear_parse_error(job);
        }
    }
    for (const _OPT_BLOCK& option : job->named_options)
        apply_named_option(job, option.name, option.value);
    job->video_size = job->audio_size = job->extra_size = 0;
    job->frames_duplicated = job->frames_dropped = 0;
    job->progress_seconds = 0;
    job->state = JOB_CONVERTING;
}

} // namespace

// Returns the job's error code. The hook runs even when output setup failed, and before the error
// code is checked, so it can inspect that state or set an error that skips the transcoding. The
// release of files below happens on both paths.
int convert(ConversionJob& conversion, const std::function<void(_JOB_BLOCK*)>& after_output_setup) {
    _JOB_BLOCK* job = conversion.job.get();
    prepare_job(job);
    // This object lives until convert returns, so it spans output setup, transcoding and the
    // release of the files.
    const io_stop_scope stop_scope(job, &conversion.stop_request);
    open_job_output(job);
    if (after_output_setup)
        after_output_setup(job);
    if (job->error_code == RESULT_SUCCESS) {
        run_transcode(job, conversion.control);
        check_sources_after_run(job);
    }
    // The start cut holds for one run; a further conversion of the same job needs it set again.
    job->start_cut_time = 0;
    for (auto& output : job->output_files)
        output.reset();
    job->output_file_count = 0;
    for (auto& input : job->opened_inputs)
        input.reset();
    // The state changes only after the files are released; hold_paused reads it to notice that a
    // conversion ended without pausing.
    job->state = JOB_FINISHED;
    return job->error_code;
}

// Has to be called from another thread than the one converting. It returns true once the engine is
// held and has looked at the pause request the given number of times more: with 7 looks at first
// and 3 asked for, it waits for 10. The request stays set, so the caller has to clear it to let
// the conversion go on.
bool hold_paused(ConversionJob& conversion, uint64_t looks) {
    conversion.pause_request = 1;
    const auto held_or_ended = [&] {
        return conversion.pause_hold.held || conversion.job->state == JOB_FINISHED;
    };
    // The wait also ends when the job finishes, so held is tested again to tell a real pause from
    // a conversion that was over too soon.
    if (!wait_until(held_or_ended) || !conversion.pause_hold.held)
        return false;
    const uint64_t first = conversion.pause_hold.looks;
    return wait_until([&] { return conversion.pause_hold.looks >= first + looks; });
}

// Past the limit the test is marked as failed and the conversion is asked to stop, but its result
// is still returned if it ends within a further minute.
int convert_within(ConversionJob& conversion, std::chrono::seconds limit) {
    std::promise<int> done;
    std::future<int> result = done.get_future();
    std::thread worker([&] { done.set_value(convert(conversion)); });
    if (result.wait_for(limit) != std::future_status::ready) {
        ADD_FAILURE() << "the conversion was still going after " << limit.count() << " s";
        conversion.stop_request = 1;
        if (result.wait_for(std::chrono::minutes(1)) != std::future_status::ready) {
            std::fprintf(stderr, "the conversion did not end, not even when asked to stop\n");
            // The worker uses this function's locals by reference, so returning while it runs is
            // not possible, and joining it could block forever. _Exit ends the process without
            // running destructors or the removal of output folders.
            std::_Exit(EXIT_FAILURE);
        }
    }
    worker.join();
    return result.get();
}

// GoogleTest finds this function by argument-dependent lookup and prints the profile's name for a
// case instead of its raw bytes.
void PrintTo(const ProfileCase& c, std::ostream* out) {
    *out << c.profile;
}

// The change callback runs after the profile, so it can override the profile's settings. If the
// source does not open, the result has the output path but no file was written there.
Converted convert_with(const std::string& source, const char* profile, const std::string& extension,
                       const std::function<void(_JOB_BLOCK*)>& change) {
    Converted converted;
    converted.output = output_folder("engine-converted") + "/out." + extension;
    ConversionJob conversion;
    if (!open_source(conversion.job.get(), source))
        return converted;
    apply_profile(conversion.job.get(), profile, converted.output);
    if (change)
        change(conversion.job.get());
    converted.result = convert(conversion);
    char text[TEXT_SIZE];
    result_text(conversion.job.get(), text);
    converted.result_text = text;
    converted.frames_dropped = conversion.job->frames_dropped;
    converted.frames_duplicated = conversion.job->frames_duplicated;
    converted.changed_settings = conversion.job->changed_settings;
    return converted;
}

Converted convert_as_named(const std::string& source, const char* profile) {
    Converted converted;
    ConversionJob conversion;
    if (!open_source(conversion.job.get(), source))
        return converted;
    const std::string folder = output_folder("engine-named");
    ::apply_profile(find_profile_by_name(profile), conversion.job.get(), folder.c_str());
    // The profile call was given a folder instead of a full path, so the output's name is read
    // back from the job.
    converted.output = conversion.job->output_file_name;
    converted.result = convert(conversion);
    converted.frames_dropped = conversion.job->frames_dropped;
    converted.frames_duplicated = conversion.job->frames_duplicated;
    converted.changed_settings = conversion.job->changed_settings;
    return converted;
}

std::string av_source_1s() {
    return fixture("engine_av_1s.avi");
}

std::string audio_source_1s() {
    return fixture("engine_audio_1s.wav");
}

std::string pal_source() {
    return fixture("engine_pal.avi");
}

std::string two_audio_source() {
    return fixture("engine_two_audio.mkv");
}

std::string ac3_surround_source() {
    return fixture("engine_surround.ac3");
}

std::string mjpeg_source() {
    return fixture("engine_raw.mjpeg");
}

std::string long_source() {
    return fixture("engine_long.avi");
}

std::string jump_source() {
    return fixture("engine_jump.ts");
}

std::string ntsc_source() {
    return fixture("engine_ntsc.avi");
}

// Estimates the pitch of the first channel by counting zero crossings. A tone crosses zero twice a
// period, so 880 crossings in 44100 samples, one second, give 440 Hz. Fewer than two samples give
// 0.
double tone_frequency(const std::string& file) {
    const CommandResult result =
        run_command({"ffmpeg", "-nostdin", "-v", "error", "-i", file, "-map", "0:a:0", "-af",
                     "pan=mono|c0=c0", "-f", "s16le", "-ar", "44100", "-"});
    const size_t samples = result.output.size() / 2;
    if (samples < 2)
        return 0;
    // A crossing counts once the signal has gone clearly past zero, so that the quiet
    // noise of a codec's start does not count.
    constexpr int threshold = 100;
    int crossings = 0;
    int side = 0;
    for (size_t i = 0; i < samples; ++i) {
        int16_t sample;
        std::memcpy(&sample, result.output.data() + 2 * i, 2);
        const int now = sample > threshold ? 1 : sample < -threshold ? -1 : 0;
        // Samples within the threshold leave side unchanged: 150, 40, -30, -120 counts as one
        // crossing, and 150, 40, 150 as none.
        if (now != 0 && side != 0 && now != side)
            ++crossings;
        if (now != 0)
            side = now;
    }
    return crossings / 2.0 / (static_cast<double>(samples) / 44100);
}

double mean_luma(const std::string& file, int x, int y, int width, int height) {
    // The Y plane of the first picture exactly as decoded, without any range conversion.
    const CommandResult result =
        run_command({"ffmpeg", "-nostdin", "-v", "error", "-i", file, "-frames:v", "1", "-f",
                     "rawvideo", "-pix_fmt", "yuv420p", "-"});
    const int picture_width = std::atoi(probe_value(file, "stream=width", "v:0").c_str());
    double sum = 0;
    int count = 0;
    for (int row = y; row < y + height; ++row)
        for (int column = x; column < x + width; ++column) {
            // The Y plane comes first with one byte a pixel and no padding, so in a picture 720
            // wide, column 3 of row 2 is at 2 * 720 + 3 = 1443. The column is not checked against
            // the width, so the rectangle has to lie inside the picture.
            const size_t at = static_cast<size_t>(row) * picture_width + column;
            if (at < result.output.size()) {
                sum += static_cast<unsigned char>(result.output[at]);
                ++count;
            }
        }
    // -1 lies outside the range of luma and means that no pixel was read, as when decoding gave no
    // output.
    return count ? sum / count : -1;
}

long long file_size(const std::string& file) {
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    // -1 tells a missing or unreadable file from an empty one, which gives 0.
    return error ? -1 : static_cast<long long>(size);
}

int ProbedFile::count(const std::string& codec_type) const {
    int found = 0;
    for (const Entries& stream : streams)
        found += stream.count("codec_type") && stream.at("codec_type") == codec_type;
    return found;
}

ProbedFile::Entries ProbedFile::first(const std::string& codec_type) const {
    for (const Entries& stream : streams)
        if (stream.count("codec_type") && stream.at("codec_type") == codec_type)
            return stream;
    return {};
}

// Gives -1 when there is no stream of this type, when it has no duration entry, or when ffprobe
// prints N/A.
double ProbedFile::duration(const std::string& codec_type) const {
    const Entries stream = first(codec_type);
    const auto found = stream.find("duration");
    return found == stream.end() || found->second == "N/A" ? -1 : std::atof(found->second.c_str());
}

// Reads ffprobe's default output, where key=value lines stand between section tags such as
// [STREAM] and [/STREAM]. The section variable remembers which one is open, and each [STREAM]
// starts a new entry. If ffprobe prints nothing, the result has no streams.
ProbedFile probe_file(const std::string& file) {
    const CommandResult result = run_command(
        {"ffprobe", "-v", "error", "-count_packets", "-show_entries",
         "format=format_name:stream=codec_type,codec_name,width,height,r_frame_rate,sample_rate,"
         "channels,duration,nb_read_packets,pix_fmt,codec_tag_string,profile",
         file});
    ProbedFile probed;
    std::istringstream lines(result.output);
    std::string line;
    std::string section;
    while (std::getline(lines, line)) {
        if (line == "[STREAM]" || line == "[FORMAT]") {
            section = line;
            if (line == "[STREAM]")
                probed.streams.emplace_back();
            continue;
        }
        if (line.starts_with("[/STREAM]") || line.starts_with("[/FORMAT]")) {
            section.clear();
            continue;
        }
        const auto equals = line.find('=');
        // Tags of nested sections are skipped without closing the current one, so the keys inside
        // them are still read as the stream's.
        if (line.starts_with("[") || equals == std::string::npos || section.empty())
            continue;
        const std::string key = line.substr(0, equals);
        const std::string value = line.substr(equals + 1);
        // The first value of a key is kept, so a later line with the same key cannot replace the
        // stream's own entry.
        if (section == "[FORMAT]" && key == "format_name")
            probed.format_name = value;
        else if (section == "[STREAM]" && !probed.streams.back().count(key))
            probed.streams.back()[key] = value;
    }
    return probed;
}

namespace {

// One figure of volumedetect ("mean_volume", "max_volume") for the first audio stream.
double detected_volume_db(const std::string& file, const std::string& figure) {
    // The filter reports through ffmpeg's log on standard error, which run_command does not
    // return, so the log goes to a file beside the measured one. The command sets no "-v error",
    // since that would hide the figures.
    const std::string log = file + ".volume-log";
    run_command({"ffmpeg", "-nostdin", "-hide_banner", "-i", file, "-map", "0:a:0", "-af",
                 "volumedetect", "-f", "null", "-"},
                log);
    std::ifstream in(log);
    std::string line;
    const std::string key = figure + ": ";
    // Stays at -1000 if the figure is not in the log. From "mean_volume: -20.5 dB" atof reads
    // -20.5 and stops at the space.
    double volume = -1000;
    while (std::getline(in, line))
        if (auto at = line.find(key); at != std::string::npos)
            volume = std::atof(line.c_str() + at + key.size());
    std::remove(log.c_str());
    return volume;
}

} // namespace

double mean_volume_db(const std::string& file) {
    return detected_volume_db(file, "mean_volume");
}

double max_volume_db(const std::string& file) {
    return detected_volume_db(file, "max_volume");
}

// Gives one RMS level per channel, in the order of the log. The overall figure is switched off
// because its line would match the same key and add an extra entry. A silent channel's "-inf" is
// read as minus infinity, and a failed run gives an empty list.
std::vector<double> channel_levels_db(const std::string& file) {
    const std::string log = file + ".levels-log";
    run_command({"ffmpeg", "-nostdin", "-hide_banner", "-i", file, "-map", "0:a:0", "-af",
                 "astats=measure_overall=none:measure_perchannel=RMS_level", "-f", "null", "-"},
                log);
    std::ifstream in(log);
    std::string line;
    const std::string key = "RMS level dB: ";
    std::vector<double> levels;
    while (std::getline(in, line))
        if (auto at = line.find(key); at != std::string::npos)
            levels.push_back(std::strtod(line.c_str() + at + key.size(), nullptr));
    std::remove(log.c_str());
    return levels;
}

} // namespace kivo::test
