/*
 * Carries one conversion job across a process boundary: the job and its result travel as named
 * text fields, and the worker's end runs the job in between. The calling thread checks the source,
 * opens the output, converts and closes the files, while a control thread reads stop, pause and
 * resume from the channel and sets flags that both threads share. Outgoing messages go through one
 * locked function. The channel and the stop flag are reached through globals, because a signal
 * handler and a library callback get no context, so a process can hold one run at a time. The
 * result goes out last.
 */
#include "worker_job.h"

#include "codec_log.h"
#include "io_interrupt.h"
#include "job_source.h"
#include "named_file.h"
#include "output_setup.h"
#include "run_settings.h"
#include "transcoder.h"

#include <atomic>
#include <charconv>
#include <csignal>
#include <mutex>
#include <pthread.h>
#include <sys/socket.h>
#include <thread>

extern "C" {
#include <libavformat/avformat.h>
}

namespace {

// The line break ends each line instead of separating two: {"a", "b"} becomes "a\nb\n", and no
// lines give an empty text. `split_lines` undoes this as long as no line holds a line break
// itself.
std::string joined_lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        // Without a further break `end` is npos, and substr cuts the huge length down to what is
        // left. For "a\nb\n" `start` goes 0, 2, 4 and stops at the size, so the closing break adds
        // no empty line.
        const std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return lines;
}

// True when the field exists and its whole text is one number that fits T; "12x", " 12", an empty
// text and an overflow are refused. `value` can be changed even on false ("12x" leaves 12 in it),
// so callers read into variables they throw away on failure.
template <typename T> bool number_of(const _MESSAGE_FIELDS& fields, const char* name, T& value) {
    const std::string* text = field_value(fields, name);
    if (!text)
        return false;
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    return error == std::errc() && end == text->data() + text->size();
}

// The worker's one channel and run: its library messages go to the converter from any thread.
int report_channel = -1;
std::mutex report_lock;
std::atomic<uint8_t>* worker_stop = nullptr;

// The lock keeps messages from different threads from mixing on the channel, since the run, the
// control thread and the library's own threads can all end up here.
void report(worker_message kind, std::string body) {
    std::lock_guard guard(report_lock);
    write_worker_message(report_channel, {kind, std::move(body)});
}

// The library calls this from whichever thread logs. It hands a custom callback messages of every
// level, so the level test has to be made here.
void report_library_message(void* object, int level, const char* format, va_list args) {
    if (level > av_log_get_level())
        return;
    // Kept between calls because a message can be a piece of a line: the library notes here
    // whether the next piece starts a new line and needs the prefix.
    static int print_prefix = 1;
    char line[4096];
    {
        // Guards `print_prefix`. The block must end before `report`, which takes the same
        // non-recursive mutex and would otherwise deadlock.
        std::lock_guard guard(report_lock);
        av_log_format_line2(object, level, format, args, line, sizeof line, &print_prefix);
    }
    report(worker_message::library_log,
           encode_fields({{"level", std::to_string(level)}, {"text", line}}));
}

// Limited to an atomic store, as a signal handler may not lock or allocate; sending a message from
// here could deadlock on `report_lock`.
extern "C" void on_stop_signal(int) {
    if (worker_stop)
        worker_stop->store(1);
}

} // namespace

// The settings are a field list encoded inside a single field, so their names cannot clash with
// the job's own. `decode_worker_job` looks the fields up by these names and refuses a job that
// lacks one.
std::string encode_worker_job(const _WORKER_JOB& job) {
    return encode_fields({{"settings", encode_fields(job.settings)},
                          {"source", job.source},
                          {"source_streams", job.source_streams},
                          {"output", job.output},
                          {"pass", std::to_string(job.pass)},
                          {"protected_files", joined_lines(job.protected_files)},
                          {"log_level", std::to_string(job.log_level)}});
}

std::optional<_WORKER_JOB> decode_worker_job(std::string_view body) {
    const std::optional<_MESSAGE_FIELDS> fields = decode_fields(body);
    if (!fields)
        return std::nullopt;
    const std::string* settings = field_value(*fields, "settings");
    const std::string* source = field_value(*fields, "source");
    const std::string* streams = field_value(*fields, "source_streams");
    const std::string* output = field_value(*fields, "output");
    const std::string* protected_files = field_value(*fields, "protected_files");
    _WORKER_JOB job;
    if (!settings || !source || !streams || !output || !protected_files ||
        !number_of(*fields, "pass", job.pass) || !number_of(*fields, "log_level", job.log_level))
        return std::nullopt;
    // The nested list is decoded on its own and can fail although the outer one was whole.
    std::optional<_MESSAGE_FIELDS> decoded_settings = decode_fields(*settings);
    if (!decoded_settings)
        return std::nullopt;
    job.settings = std::move(*decoded_settings);
    job.source = *source;
    job.source_streams = *streams;
    job.output = *output;
    job.protected_files = split_lines(*protected_files);
    return job;
}

// The text is compared as a whole, so stream order counts too. A Matroska file with H.264 video
// and AAC audio gives "matroska,webm;0:27;1:86018"; null facts give an empty text.
std::string source_streams(const AVFormatContext* facts) {
    if (!facts)
        return {};
    std::string text = facts->iformat ? facts->iformat->name : "";
    for (unsigned i = 0; i < facts->nb_streams; ++i) {
        const AVCodecParameters* parameters = facts->streams[i]->codecpar;
        // Appended piece by piece: GCC 12's -O3 warns falsely on `";" + std::string`.
        text += ';';
        text += std::to_string(parameters->codec_type);
        text += ':';
        text += std::to_string(parameters->codec_id);
    }
    return text;
}

_MESSAGE_FIELDS job_result_fields(const _JOB_BLOCK& job) {
    return {{"error_code", std::to_string(job.error_code.load())},
            {"write_error", std::to_string(job.write_error)},
            {"changed_settings", job.changed_settings},
            {"video_size", std::to_string(job.video_size)},
            {"audio_size", std::to_string(job.audio_size)},
            {"extra_size", std::to_string(job.extra_size)},
            {"frames_duplicated", std::to_string(job.frames_duplicated)},
            {"frames_dropped", std::to_string(job.frames_dropped)},
            {"progress_seconds", std::to_string(job.progress_seconds.load())}};
}

// Everything is parsed into locals first and the block is written only after the last field has
// passed, so a damaged result cannot leave half of its figures behind. The names must match those
// in `job_result_fields`.
bool apply_job_result(_JOB_BLOCK* job, const _MESSAGE_FIELDS& fields) {
    int error_code = 0;
    int write_error = 0;
    int64_t sizes[3] = {};
    int duplicated = 0;
    int dropped = 0;
    int seconds = 0;
    const std::string* changed = field_value(fields, "changed_settings");
    if (!changed || !number_of(fields, "error_code", error_code) ||
        !number_of(fields, "write_error", write_error) ||
        !number_of(fields, "video_size", sizes[0]) || !number_of(fields, "audio_size", sizes[1]) ||
        !number_of(fields, "extra_size", sizes[2]) ||
        !number_of(fields, "frames_duplicated", duplicated) ||
        !number_of(fields, "frames_dropped", dropped) ||
        !number_of(fields, "progress_seconds", seconds))
        return false;
    job->error_code = error_code;
    job->write_error = write_error;
    job->changed_settings = *changed;
    job->video_size = sizes[0];
    job->audio_size = sizes[1];
    job->extra_size = sizes[2];
    job->frames_duplicated = duplicated;
    job->frames_dropped = dropped;
    job->progress_seconds = seconds;
    return true;
}

void run_worker_job(_JOB_BLOCK* job, const _WORKER_JOB& description, int channel,
                    TWorkerMessageReader& reader) {
    report_channel = channel;
    std::atomic<uint8_t> stop_request{0};
    std::atomic<uint8_t> pause_request{0};
    std::atomic<bool> run_ended{false};
    // Set before the handlers are installed, so that a signal arriving right after `sigaction`
    // already finds the flag.
    worker_stop = &stop_request;
    struct sigaction action = {};
    // The zeroed flags leave SA_RESTART out, so a blocking system call hit by one of these signals
    // can return with EINTR instead of carrying on.
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    const int wake_signal = install_wake_signal();
    av_log_set_level(description.log_level);
    av_log_set_callback(report_library_message);

    // A stop wakes the run out of a system call that waits for a pipe or a device.
    const pthread_t run_thread = pthread_self();
    // The flag is set before the wake signal, so the woken call finds the request already there.
    // After the run has ended no signal is sent, as nothing is left to interrupt.
    const auto stop = [&] {
        stop_request = 1;
        if (!run_ended)
            pthread_kill(run_thread, wake_signal);
    };
    // Only this thread reads the channel during the run. The loop ends when no message can be read
    // any more, which counts as a stop unless the run is already over.
    std::thread control([&] {
        while (std::optional<_WORKER_MESSAGE> message = read_worker_message(channel, reader)) {
            if (message->kind == worker_message::stop)
                stop();
            else if (message->kind == worker_message::pause)
                pause_request = 1;
            else if (message->kind == worker_message::resume)
                pause_request = 0;
        }
        // The converter is gone, or the job has ended and the channel closed.
        if (!run_ended)
            stop();
    });

    _CODEC_LOG codec_log;
    const std::size_t block = open_codec_log_block(codec_log, {});
    std::size_t lines_sent = 0;
    // Sends the lines added since the last call: with 5 sent and 8 in the block, those at index 5
    // to 7 go out. They are copied under the log's lock and sent after it is released, so a slow
    // channel does not hold up threads that log.
    const auto send_codec_log = [&] {
        std::vector<std::string> lines;
        {
            std::lock_guard guard(codec_log.lock);
            const std::vector<std::string>& all = codec_log.blocks[block].lines;
            lines.assign(all.begin() + static_cast<std::ptrdiff_t>(lines_sent), all.end());
            lines_sent = all.size();
        }
        for (std::string& line : lines)
            report(worker_message::codec_log, std::move(line));
    };

    prepare_run_settings(job);
    std::vector<_NAMED_FILE> taken;
    for (const std::string& name : description.protected_files)
        taken.push_back(take_named_file(name));
    // Pointers are taken in a second loop because `taken` may move its elements while it grows,
    // which would leave earlier pointers dangling.
    std::vector<const _NAMED_FILE*> protected_files;
    for (const _NAMED_FILE& file : taken)
        protected_files.push_back(&file);
    {
        const io_stop_scope stop_scope(job, &stop_request);
        // Compares what the worker found with what the converter found at job creation. An input
        // that is absent or has no streams is not reported as changed here; it goes on to
        // `open_job_output`.
        if (source_streams(job->input_files[0].get()) != description.source_streams &&
            job->input_files[0] && job->input_files[0]->nb_streams > 0)
            job->error_code = RESULT_SOURCE_CHANGED;
        else
            open_job_output(job, protected_files);
        if (job->error_code == RESULT_SUCCESS) {
            // Sent before the conversion starts, so the converter can delete the unfinished file
            // even when this process dies midway.
            if (!job->output_files[0]->temporary_name.empty())
                report(worker_message::temporary_output, job->output_files[0]->temporary_name);
            // The converter takes a held run as the pause's acknowledgement.
            _PAUSE_HOLD hold;
            hold.changed = [](const _PAUSE_HOLD& now) {
                report(worker_message::pause_hold,
                       encode_fields({{"held", now.held ? "1" : "0"},
                                      {"looks", std::to_string(now.looks.load())}}));
            };
            _RUN_CONTROL control;
            control.stop_request = &stop_request;
            control.pause_request = &pause_request;
            control.pause_hold = &hold;
            control.codec_log = &codec_log;
            control.codec_log_block = block;
            control.saved_log_handler = report_library_message;
            // Pending codec log lines go out ahead of each progress message, so the converter's
            // log is up to date when it shows the progress.
            control.show_progress = [&](const char* text) {
                send_codec_log();
                report(worker_message::progress,
                       encode_fields({{"seconds", std::to_string(job->progress_seconds.load())},
                                      {"text", text}}));
            };
            control.show_statistics = [](const char* line) {
                report(worker_message::statistics, line);
            };
            run_transcode(job, control);
            check_sources_after_run(job);
        }
        // A file that never got its header is still under its temporary name and goes.
        for (auto& output : job->output_files)
            output.reset();
        // The outputs were closed just above, before the result is sent, so a converter that has
        // the result can use the finished file at once.
        job->output_file_count = 0;
        for (auto& input : job->opened_inputs)
            input.reset();
    }
    // Must come before the result: the converter closes its end once it has that, and the control
    // thread would take the closing for a lost converter and ask for a stop.
    run_ended = true;
    // Picks up lines logged after the last progress message. They have to precede the result,
    // after which the converter reads no more.
    send_codec_log();
    report(worker_message::result, encode_fields(job_result_fields(*job)));
    // Wakes the control thread from its blocking read so that the join can finish. What was
    // already sent stays readable at the other end.
    shutdown(channel, SHUT_RDWR);
    control.join();
    // `stop_request` lives on this stack frame, so the handler must lose its pointer before the
    // function returns.
    worker_stop = nullptr;
}
