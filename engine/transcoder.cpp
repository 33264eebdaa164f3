#include "transcoder.h"

#include "encoder_threads.h"
#include "job_source.h"
#include "packet_loop.h"
#include "packet_writer.h"
#include "progress.h"
#include "source_reader.h"
#include "transcode_setup.h"
#include "transcode_state.h"

#include <filesystem>
#include <memory>

namespace {

void write_trailers(TranscodeRun& run) {
    for (int f = 0; f < run.job->output_file_count && !run.write_failed; ++f)
        note_write_failure(run, av_write_trailer(run.job->output_files[f]->container.get()));
}

// Closes the files; each complete one takes its final name. One that could not be written,
// or that holds nothing converted (a stopped job's too), stays under its temporary name, to
// be removed with it.
void put_outputs_in_place(TranscodeRun& run) {
    _JOB_BLOCK* job = run.job;
    for (int f = 0; f < job->output_file_count; ++f)
        note_write_failure(run, close_output_file(*job->output_files[f]));
    if (job->error_code == RESULT_SUCCESS && run.packets_written == 0)
        job->error_code = RESULT_NOTHING_CONVERTED;
    if (run.write_failed || run.packets_written == 0 ||
        (job->error_code != RESULT_SUCCESS && job->error_code != RESULT_CANCELLED))
        return;
    for (int f = 0; f < job->output_file_count; ++f)
        note_write_failure(run, put_output_in_place(*job->output_files[f], job->output_file_name));
}

// The decoder thread reads one source, and only a regular file: a pipe or a device may block
// a read until the stop's signal, which reaches the run's own thread.
bool reads_one_regular_file(const TranscodeRun& run) {
    const std::vector<std::string> sources = job_sources(run.job);
    std::error_code error;
    return run.input_files.size() == 1 && sources.size() == 1 &&
           std::filesystem::is_regular_file(sources[0], error);
}

// Writes what the encoders' threads still have and ends the threads.
void finish_encoder_threads(TranscodeRun& run) {
    if (run.encoder_threads)
        run.encoder_threads->write_returned(true);
    run.encoder_threads.reset();
}

void close_encoders(TranscodeRun& run) {
    run.encoder_threads.reset();
    for (OutputStreamState& ost : run.output_streams) {
        if (ost.output->encoder_context)
            ost.output->encoder_context->stats_in = nullptr;
        ost.output->encoder_context.reset();
    }
}

} // namespace

void run_transcode(_JOB_BLOCK* job, const _RUN_CONTROL& control) {
    TranscodeRun run;
    run.job = job;
    run.control = &control;
    if (!run.packet)
        return;
    const bool ready = set_up_run(run);
    const bool overlap = ready && control.overlap_stages && job->thread_count != 1;
    if (overlap)
        run.encoder_threads = std::make_unique<EncoderThreads>(run);
    if (overlap && reads_one_regular_file(run))
        run.source_reader = std::make_unique<SourceReader>(run);
    if (ready) {
        run_packet_loop(run);
        run.source_reader.reset();
        flush_encoders(run);
        finish_encoder_threads(run);
        write_held_packets(run);
        write_trailers(run);
        report_progress(run, true);
    }
    close_encoders(run);
    if (ready)
        put_outputs_in_place(run);
    job->encode_buffer.reset();
}
