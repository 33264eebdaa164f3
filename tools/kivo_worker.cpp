// kivo-worker: converts one job for the converter that started it, in a process of its own,
// so that whatever a library does to the process (an assertion, a stuck encoder, a leak)
// ends with this job alone. `kivo-worker --serve FD PARENT`: the job's description comes on
// descriptor FD and the reports go back on it; the worker ends with its parent.

#include "job_record.h"
#include "media_probe.h"
#include "open_file_limit.h"
#include "temporary_output.h"
#include "worker_job.h"
#include "worker_sandbox.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <sys/prctl.h>
#include <unistd.h>

extern "C" {
#include <libavformat/avformat.h>
}

namespace {

// The job as job creation makes it from its source, with the converter's settings. A source
// that cannot be probed now keeps only its name: opening it for the run says why.
std::unique_ptr<_JOB_BLOCK> make_job(const _WORKER_JOB& description) {
    _PROBE_RESULT probe = probe_source(description.source.c_str());
    std::unique_ptr<_JOB_BLOCK> job = std::move(probe.job);
    if (!job) {
        job = std::make_unique<_JOB_BLOCK>();
        reset_job_block(job.get());
        job->input_files[0].reset(avformat_alloc_context());
        if (job->input_files[0])
            job->input_files[0]->url = av_strdup(description.source.c_str());
        job->input_file_count = 1;
    }
    _JOB_RECORD record;
    record.source = description.source;
    record.fields = description.settings;
    restore_job_fields(*job, record);
    return job;
}

int serve(int channel, pid_t parent) {
    // A worker whose converter has gone has nobody to report to.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent)
        return EXIT_FAILURE;
    // The converter's own id names the temporary output: once the converter has gone, the
    // next run knows the file for abandoned. The tag tells this worker's apart from its
    // siblings'.
    set_output_writer(parent);
    srandom(static_cast<unsigned>(getpid()));
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    raise_open_file_limit();
    TWorkerMessageReader reader;
    const std::optional<_WORKER_MESSAGE> message = read_worker_message(channel, reader);
    if (!message || message->kind != worker_message::job)
        return EXIT_FAILURE;
    const std::optional<_WORKER_JOB> description = decode_worker_job(message->body);
    if (!description)
        return EXIT_FAILURE;
    // Before anything reads the source.
    enter_worker_sandbox(worker_sandbox_rules(*description));
    std::unique_ptr<_JOB_BLOCK> job = make_job(*description);
    run_worker_job(job.get(), *description, channel, reader);
    destroy_job_block(job.get());
    return EXIT_SUCCESS;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--serve")
        return serve(std::atoi(argv[2]), static_cast<pid_t>(std::atoi(argv[3])));
    std::fprintf(stderr, "kivo-worker converts jobs for kivo-convert and kivo-video-converter; "
                         "it is not run by hand.\n");
    return 2;
}
