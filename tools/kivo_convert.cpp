// kivo-convert: the converter of the desktop program, on the command line. Same job creation,
// same settings rules, same converter thread.

#include "console_converter_owner.h"
#include "convert_settings.h"
#include "converter_thread.h"
#include "job_record.h"
#include "media_probe.h"
#include "media_summary.h"
#include "open_file_limit.h"
#include "output_profiles.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

enum : int { EXIT_ALL_SUCCEEDED = 0, EXIT_JOB_FAILED = 1, EXIT_USAGE = 2 };

constexpr const char* usage_text =
    "Usage:\n"
    "  kivo-convert --list-profiles\n"
    "  kivo-convert --info FILE...\n"
    "  kivo-convert [--profile N|NAME] [--output FILE | --outdir DIR] [settings...] FILE...\n"
    "  kivo-convert --help\n"
    "\n"
    "Converts each FILE with the output profile (default: profile 1), several at once as the\n"
    "machine allows; the results come in the order of the FILEs. Output names are the\n"
    "source's base name with the profile's extension, in DIR (default: the current folder);\n"
    "--output names the output of a single FILE.\n"
    "Ctrl-C stops the running jobs; their outputs are finished and kept.\n"
    "\n"
    "  --list-profiles     one line per profile: number, name, extension (tab separated)\n"
    "  --info              the media summary of each FILE\n"
    "  --profile N|NAME    output profile by number (1-28) or exact name\n"
    "  --output FILE       output file name (one source only)\n"
    "  --outdir DIR        folder for the output names\n"
    "  --jobs N|auto       jobs converted at once: 1 one after another, auto (the default) as\n"
    "                      many as keep the cores busy and fit in memory; without --threads\n"
    "                      the jobs share the cores (not when run by GNU parallel, which\n"
    "                      shares them among its own jobs)\n"
    "\n";

constexpr const char* exit_text =
    "Exit status: 0 when every job succeeded, 1 when a job failed, 2 for a usage error or a\n"
    "refused setting (then nothing is converted).\n";

struct command_line {
    bool list_profiles = false;
    bool info = false;
    bool help = false;
    std::string profile;
    std::string output;
    std::string outdir;
    int jobs_at_once = 0; // automatic
    std::vector<_CONVERT_SETTING> settings;
    std::vector<std::string> files;
};

constexpr int MAX_JOBS_AT_ONCE = 64;

// "auto" is 0.
bool parse_jobs(const std::string& text, int& jobs) {
    if (text == "auto") {
        jobs = 0;
        return true;
    }
    char* end = nullptr;
    const long number = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || number < 1 || number > MAX_JOBS_AT_ONCE)
        return false;
    jobs = static_cast<int>(number);
    return true;
}

int usage_error(const std::string& message) {
    std::fprintf(stderr, "kivo-convert: %s\nTry 'kivo-convert --help'.\n", message.c_str());
    return EXIT_USAGE;
}

// Parses argv; returns an empty text or the usage error.
std::string parse_command_line(int argc, char** argv, command_line& line) {
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const auto value = [&](std::string& target) -> bool {
            if (i + 1 >= argc)
                return false;
            target = argv[++i];
            return true;
        };
        bool takes_value = false;
        if (argument == "--list-profiles") {
            line.list_profiles = true;
        } else if (argument == "--info") {
            line.info = true;
        } else if (argument == "--help" || argument == "-h") {
            line.help = true;
        } else if (argument == "--profile") {
            if (!value(line.profile))
                return "--profile needs a number or a name";
        } else if (argument == "--output") {
            if (!value(line.output))
                return "--output needs a file name";
            if (line.output.empty())
                return "--output: the file name is empty";
        } else if (argument == "--outdir") {
            if (!value(line.outdir))
                return "--outdir needs a folder";
        } else if (argument == "--jobs") {
            std::string jobs;
            if (!value(jobs))
                return "--jobs needs a number or auto";
            if (!parse_jobs(jobs, line.jobs_at_once))
                return "--jobs " + jobs + ": give auto or a number from 1 to " +
                       std::to_string(MAX_JOBS_AT_ONCE);
        } else if (is_convert_setting(argument, takes_value)) {
            _CONVERT_SETTING setting{argument, {}};
            if (takes_value && !value(setting.value))
                return argument + " needs a value";
            line.settings.push_back(std::move(setting));
        } else if (argument == "--") {
            for (++i; i < argc; ++i)
                line.files.emplace_back(argv[i]);
        } else if (argument.size() > 1 && argument[0] == '-') {
            return "unknown option " + argument;
        } else {
            line.files.push_back(argument);
        }
    }
    if (!line.output.empty() && !line.outdir.empty())
        return "--output and --outdir exclude each other";
    if (!line.output.empty() && line.files.size() > 1)
        return "--output names the output of one source only";
    return {};
}

const OutputProfile* choose_profile(const std::string& text) {
    if (text.empty())
        return &output_profiles[0];
    char* end = nullptr;
    const long number = std::strtol(text.c_str(), &end, 10);
    if (*end == '\0' && !text.empty()) {
        for (long i = 0; output_profiles[i].name; ++i)
            if (i + 1 == number)
                return &output_profiles[i];
        return nullptr;
    }
    return find_profile_by_name(text.c_str());
}

int list_profiles() {
    for (int i = 0; output_profiles[i].name; ++i)
        std::printf("%d\t%s\t%s\n", i + 1, output_profiles[i].name, output_profiles[i].extension);
    return EXIT_ALL_SUCCEEDED;
}

int show_info(const std::vector<std::string>& files) {
    if (files.empty())
        return usage_error("--info needs at least one file");
    int status = EXIT_ALL_SUCCEEDED;
    for (const std::string& file : files) {
        _PROBE_RESULT probe = probe_source(file.c_str());
        if (!probe.job) {
            std::printf("%s: %s\n", file.c_str(), probe.message.c_str());
            status = EXIT_JOB_FAILED;
            continue;
        }
        for (const _SUMMARY_LINE& line : summary_lines(probe.job.get()))
            std::printf("%s\n", line.text.c_str());
    }
    return status;
}

// Set while the converter thread runs; the handler may run on any of the job's threads.
std::atomic<std::atomic<uint8_t>*> stop_flag{nullptr};
// A stop may come before `stop_flag` is set: the converter thread starts its first job at
// once, which a busy machine may run before this thread has gone on.
std::atomic<bool> stop_asked{false}; // lock-free, so the handler may set it on any thread

extern "C" void request_stop(int) {
    const int interrupted_errno = errno; // the errno of the call the signal interrupted
    stop_asked = true;
    if (std::atomic<uint8_t>* flag = stop_flag.load())
        *flag = 1;
    errno = interrupted_errno;
}

int convert(const command_line& line) {
    if (line.files.empty())
        return usage_error("no source file given");
    const OutputProfile* profile = choose_profile(line.profile);
    if (!profile)
        return usage_error("unknown profile '" + line.profile +
                           "' (see kivo-convert --list-profiles)");

    // Values that no source could make acceptable are refused before anything is opened,
    // on a job under the profile: what the encoder settings take depends on its codecs.
    std::string message;
    {
        _JOB_BLOCK scratch;
        reset_job_block(&scratch);
        run_preset(profile, &scratch);
        if (!apply_convert_settings(&scratch, line.settings, message))
            return usage_error(message);
    }

    std::error_code error;
    const std::string outdir =
        line.outdir.empty() ? std::filesystem::current_path(error).string() : line.outdir;
    int status = EXIT_ALL_SUCCEEDED;
    std::vector<_CONSOLE_JOB> jobs;
    for (const std::string& file : line.files) {
        _PROBE_RESULT created = create_job(file.c_str(), profile, outdir.c_str());
        if (!created.job) {
            std::string reason = created.message;
            while (!reason.empty() && reason.back() == '\n')
                reason.pop_back();
            std::printf("%s: Fail: %s\n", file.c_str(), reason.c_str());
            status = EXIT_JOB_FAILED;
            continue;
        }
        if (!apply_convert_settings(created.job.get(), line.settings, message))
            return usage_error(file + ": " + message);
        if (!line.output.empty() && !copy_text(created.job->output_file_name, line.output.c_str()))
            return usage_error("--output: the name is longer than 1023 characters");
        jobs.push_back({file, std::move(created.job), false});
    }
    std::fflush(stdout);
    if (jobs.empty())
        return status;

    TConsoleConverterOwner console(jobs, line.jobs_at_once != 1 && jobs.size() > 1);
    TDirectDispatcher dispatcher;
    _CONVERTER_OWNER owner;
    owner.job_list = &console;
    owner.dispatcher = &dispatcher;
    owner.progress_view = &console;
    owner.jobs_at_once = line.jobs_at_once;
    // Each job converts in a worker process, so that one job's crash ends that job alone.
    owner.worker.program = find_worker_program();
    owner.worker.describe_job = [](const _JOB_BLOCK& job) { return job_record(job).fields; };
    if (console.shows_job_lines())
        owner.saved_log_handler = console.take_library_messages();
    // The user's thread count stands; without one the jobs share the cores, unless GNU
    // parallel runs this process in one of its job slots: then the cores are its to share,
    // and each job keeps its single thread.
    owner.share_cores = std::none_of(line.settings.begin(), line.settings.end(),
                                     [](const _CONVERT_SETTING& setting) {
                                         return setting.option == "--threads";
                                     }) &&
                        !std::getenv("PARALLEL_JOBSLOT");
    // Without SA_RESTART, so that a job blocked in a system call (a pipe nobody reads) gets
    // out of it when its thread has the signal; the converter thread sends it there.
    owner.wake_signal = SIGINT;
    struct sigaction action = {};
    action.sa_handler = request_stop;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // A file that may not grow any more, or a pipe whose reader has gone, fails the job with
    // its reason instead of ending the program.
    std::signal(SIGXFSZ, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);
    {
        TVideoConverterThread thread(owner);
        stop_flag = &thread.stop_request;
        if (stop_asked)
            thread.stop_request = 1;
        thread.wait();
        stop_flag = nullptr;
    }
    return console.all_succeeded() ? status : EXIT_JOB_FAILED;
}

} // namespace

int main(int argc, char** argv) {
    raise_open_file_limit();
    command_line line;
    if (const std::string error = parse_command_line(argc, argv, line); !error.empty())
        return usage_error(error);
    if (line.help) {
        std::printf("%s%s\n%s", usage_text, convert_settings_help(), exit_text);
        return EXIT_ALL_SUCCEEDED;
    }
    if (line.list_profiles)
        return list_profiles();
    if (line.info)
        return show_info(line.files);
    return convert(line);
}
