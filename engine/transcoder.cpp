#include "transcoder.h"

#include "encoder_stage.h"
#include "packet_loop.h"
#include "packet_writer.h"
#include "pass_log.h"
#include "progress.h"
#include "scheduler.h"
#include "transcode_setup.h"
#include "transcode_state.h"

namespace {

void write_trailers(TranscodeRun& run) {
    for (int f = 0; f < run.job->output_file_count && !run.writer.failed(); ++f)
        run.writer.note_failure(av_write_trailer(run.job->output_files[f]->container.get()));
}

// Closes the files; each complete one takes its final name. One that could not be written,
// or that holds nothing converted (a stopped job's too), stays under its temporary name, to
// be removed with it.
void put_outputs_in_place(TranscodeRun& run) {
    _JOB_BLOCK* job = run.job;
    for (int f = 0; f < job->output_file_count; ++f)
        run.writer.note_failure(close_output_file(*job->output_files[f]));
    if (job->error_code == RESULT_SUCCESS && run.writer.packets_written() == 0)
        job->error_code = RESULT_NOTHING_CONVERTED;
    if (run.writer.failed() || run.writer.packets_written() == 0 ||
        (job->error_code != RESULT_SUCCESS && job->error_code != RESULT_CANCELLED))
        return;
    for (int f = 0; f < job->output_file_count; ++f)
        run.writer.note_failure(put_output_in_place(*job->output_files[f], job->output_file_name));
}

void close_encoders(TranscodeRun& run) {
    for (OutputStreamState& ost : run.output_streams) {
        AVCodecContext* encoder = ost.output->encoder_context.get();
        if (encoder && avcodec_is_open(encoder) && !ost.written.drained)
            end_encoder(encoder, ost.written.frames_sent > 0);
        if (encoder)
            encoder->stats_in = nullptr;
        ost.output->encoder_context.reset();
    }
}

} // namespace

void run_transcode(_JOB_BLOCK* job, const _RUN_CONTROL& control) {
    TranscodeRun run(job, control);
    const bool ready = set_up_run(run);
    if (ready) {
        Scheduler scheduler(run);
        run_packet_loop(run);
        flush_encoders(run);
        scheduler.finish_encoders();
        run.writer.write_held_packets();
        write_trailers(run);
        report_progress(run, true);
    }
    close_encoders(run);
    if (ready)
        put_outputs_in_place(run);
    // Pass 2 is the statistics' last reader; a first pass that did not end well leaves
    // numbers no second pass should take.
    if (job->pass == 2 || (job->pass == 1 && job->error_code != RESULT_SUCCESS))
        remove_pass_logs(job->output_file_name, static_cast<int>(run.output_streams.size()));
    job->encode_buffer.reset();
}
