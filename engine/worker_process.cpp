/*
 * Runs a conversion in a separate process and plays its messages back onto the caller's job block,
 * logs and callbacks. A single loop sends stop and pause requests to the worker, reads its
 * messages and, once the channel is closed, waits for the process to end. A valid result decides
 * the outcome; without one, the temporary output is removed and the job is marked cancelled or
 * ended early. The process is started with a clean signal state and one socket, and its program is
 * looked for around the running executable first.
 */
#include "worker_process.h"

#include "temporary_output.h"

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern "C" char** environ;

namespace {

// How soon a pause set by the user's thread reaches the worker (a stop also wakes the wait
// with the owner's signal).
constexpr auto poll_step = std::chrono::milliseconds(10);
// The first number after standard input, output and error, so everything above it can be closed in
// one go.
constexpr int worker_channel_fd = 3;

// Turns a plain argument list into the va_list that a log handler takes. Callers pass the worker's
// text through "%s", so a percent sign in it is not read as a format.
void pass_on_library_message(log_handler handler, int level, const char* format, ...) {
    va_list args;
    va_start(args, format);
    handler(nullptr, level, format, args);
    va_end(args);
}

// Starts the worker with one end of the channel as its descriptor 3 and nothing else of ours
// open; -1 when it cannot be started.
pid_t start_worker(const std::string& program, int channel) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copy made by dup2 lacks the close-on-exec flag that the socket was created with, so it
    // survives into the worker.
    posix_spawn_file_actions_adddup2(&actions, channel, worker_channel_fd);
    // Actions run in the order they were added: a channel at 7 is first copied to 3, then 4 and up
    // are closed, the original 7 among them.
    posix_spawn_file_actions_addclosefrom_np(&actions, worker_channel_fd + 1);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    // A new process inherits the calling thread's blocked signals; with the empty mask, a SIGTERM
    // blocked here still reaches the worker.
    posix_spawnattr_setsigmask(&attributes, &none);
    sigset_t defaults;
    sigfillset(&defaults);
    // Signals ignored in this process would stay ignored across the exec, so all go back to their
    // defaults. Both settings count only with the flags set below.
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    const std::string fd_text = std::to_string(worker_channel_fd);
    const std::string parent = std::to_string(getpid());
    // The arguments point into `fd_text`, `parent` and `program`, which have to live until the
    // spawn call returns. The casts only satisfy its signature; the strings are not changed.
    std::vector<char*> argv = {const_cast<char*>(program.c_str()), const_cast<char*>("--serve"),
                               const_cast<char*>(fd_text.c_str()),
                               const_cast<char*>(parent.c_str()), nullptr};
    pid_t pid = -1;
    const int error =
        posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? pid : -1;
}

} // namespace

void run_worker_process(_JOB_BLOCK* job, const _WORKER_RUN& run) {
    using clock = std::chrono::steady_clock;
    // Nothing of an earlier run's result stays, whatever becomes of this one.
    job->write_error = 0;
    job->changed_settings.clear();
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        job->error_code = RESULT_TOO_MANY_FILES;
        return;
    }
    TOwnedDescriptor channel(ends[0]);
    TOwnedDescriptor worker_end(ends[1]);
    const pid_t pid = start_worker(run.program, worker_end.get());
    // Our copy of the worker's end has to go: while it is open, the channel would not report its
    // end when the worker dies.
    worker_end.reset();
    if (pid < 0) {
        job->error_code = RESULT_WORKER_ENDED;
        // Builds a wait status as if the program had exited with 127, the shell's code for a
        // command not found, so a failed start reads like any other ending.
        job->worker_end_status = W_EXITCODE(127, 0);
        return;
    }
    write_worker_message(channel.get(), {worker_message::job, encode_worker_job(run.description)});

    TWorkerMessageReader reader;
    bool have_result = false;
    bool killed = false;
    std::string temporary_output;
    std::optional<clock::time_point> stop_sent;
    std::optional<clock::time_point> channel_closed;
    uint8_t pause_sent = 0;
    int status = 0;
    const auto take = [&](const _WORKER_MESSAGE& message) {
        switch (message.kind) {
        case worker_message::progress:
            if (const auto fields = decode_fields(message.body)) {
                const std::string* seconds = field_value(*fields, "seconds");
                const std::string* text = field_value(*fields, "text");
                if (seconds && text) {
                    job->progress_seconds = std::atoi(seconds->c_str());
                    if (run.show_progress)
                        run.show_progress(text->c_str());
                }
            }
            break;
        case worker_message::codec_log:
            if (run.codec_log)
                append_codec_log_line(*run.codec_log, run.codec_log_block, message.body);
            break;
        case worker_message::library_log:
            if (const auto fields = decode_fields(message.body)) {
                const std::string* level = field_value(*fields, "level");
                const std::string* text = field_value(*fields, "text");
                if (level && text)
                    pass_on_library_message(run.saved_log_handler ? run.saved_log_handler
                                                                  : av_log_default_callback,
                                            std::atoi(level->c_str()), "%s", text->c_str());
            }
            break;
        case worker_message::statistics:
            if (run.show_statistics)
                run.show_statistics(message.body.c_str());
            else
                std::fputs(message.body.c_str(), stderr);
            break;
        case worker_message::temporary_output:
            temporary_output = message.body;
            break;
        case worker_message::pause_hold:
            if (const auto fields = decode_fields(message.body)) {
                const std::string* held = field_value(*fields, "held");
                const std::string* looks = field_value(*fields, "looks");
                if (held && looks && run.pause_hold) {
                    // The count is stored before the flag, so a hold is not announced while the
                    // old count still stands.
                    run.pause_hold->looks = std::strtoull(looks->c_str(), nullptr, 10);
                    run.pause_hold->held = *held == "1";
                }
            }
            break;
        case worker_message::result:
            // A result that cannot be decoded or lacks a field leaves `have_result` false, and the
            // run then counts as one that ended without a result.
            if (const auto fields = decode_fields(message.body))
                have_result = apply_job_result(job, *fields);
            break;
        default:
            break;
        }
    };

    for (;;) {
        const auto now = clock::now();
        // `stop_sent` makes this a single message and starts the grace period.
        if (run.stop_request && *run.stop_request == 1 && !stop_sent) {
            stop_sent = now;
            write_worker_message(channel.get(), {worker_message::stop, {}});
        }
        const uint8_t pause = run.pause_request ? run.pause_request->load() : 0;
        // Only a change against the last state sent goes out, so a pause set and taken back within
        // one step sends nothing. After a stop, pauses no longer matter.
        if (!stop_sent && pause != pause_sent) {
            pause_sent = pause;
            write_worker_message(channel.get(),
                                 {pause ? worker_message::pause : worker_message::resume, {}});
        }
        // Stopped, or done with the channel: the worker has a moment to end, no more.
        const std::optional<clock::time_point> since = stop_sent ? stop_sent : channel_closed;
        // The time runs from the stop when there was one, even if the channel closed later: with a
        // grace of 5 seconds, a stop at 0 and a closing at 3, the kill comes at 5. The loop goes
        // on afterwards to collect the process.
        if (!killed && since && now - *since >= run.stop_grace) {
            kill(pid, SIGKILL);
            killed = true;
        }
        if (channel_closed) {
            // 0 means the worker is still running. Any error but an interruption ends the wait
            // too, since asking again would not bring a status.
            const pid_t ended = waitpid(pid, &status, WNOHANG);
            if (ended == pid || (ended < 0 && errno != EINTR))
                break;
            // Serves as a sleep of one step, which a signal can cut short.
            poll(nullptr, 0, static_cast<int>(poll_step.count()));
            continue;
        }
        pollfd wait_for = {channel.get(), POLLIN, 0};
        // A timeout or an interrupting signal leads back to the top, where stop and pause are
        // looked at again; so a silent worker does not delay them.
        if (poll(&wait_for, 1, static_cast<int>(poll_step.count())) <= 0)
            continue;
        const long got = reader.read_from(channel.get());
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        // One read can bring several messages, or only part of one. All complete ones are taken
        // before the closing test, so messages that arrived together with the end of the stream
        // still count.
        while (std::optional<_WORKER_MESSAGE> message = reader.next())
            take(*message);
        // The end of the stream, a broken one, or the result: nothing more to hear.
        if (got <= 0 || reader.broken() || have_result) {
            channel.reset();
            channel_closed = clock::now();
        }
    }

    // The result stands however the process ended afterwards, even if it had to be killed because
    // it was slow to exit.
    if (have_result)
        return;
    // What the worker was writing is no output: it goes, and an older file stays whole. A
    // worker stopped between making its file and saying its name leaves it unnamed.
    if (!temporary_output.empty()) {
        std::error_code ignored;
        std::filesystem::remove(temporary_output, ignored);
    }
    // Reached only after the wait for the worker is over, so it is not still writing to what is
    // being removed.
    remove_temporary_outputs(run.description.output, output_writer());
    // Cancelled means that a stop was asked for and the worker had to be killed. Other endings
    // without a result keep the wait status, which tells an exit code from a signal.
    if (killed && stop_sent) {
        job->error_code = RESULT_CANCELLED;
        return;
    }
    job->error_code = RESULT_WORKER_ENDED;
    job->worker_end_status = status;
}

// Gives the first match, or an empty string when there is none. For a program in /opt/app/bin it
// looks there, then under /opt/app/libexec, and last at the path fixed at build time.
std::string find_worker_program() {
    std::error_code error;
    // The link names the running executable whatever the working directory or argv[0]. If it
    // cannot be read, only the fixed path is tried.
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    std::vector<std::filesystem::path> places;
    if (!error) {
        places.push_back(self.parent_path() / "kivo-worker");
        places.push_back(self.parent_path().parent_path() / "libexec" / "kivo-video-converter" /
                         "kivo-worker");
    }
    places.emplace_back(KIVO_INSTALLED_WORKER);
    // Directories can pass the X_OK test as well, hence the check for a regular file.
    for (const std::filesystem::path& place : places)
        if (access(place.c_str(), X_OK) == 0 && std::filesystem::is_regular_file(place, error))
            return place.string();
    return {};
}
