#include "packet_loop.h"

#include "audio_path.h"
#include "packet_writer.h"
#include "progress.h"
#include "scheduler.h"
#include "source_metadata.h"
#include "still_picture.h"
#include "transcode_state.h"
#include "video_path.h"

#include <algorithm>
#include <cstdlib>

namespace {

double output_time(const OutputStreamState& ost) {
    const AVCodecContext* encoder = ost.encoder();
    if (encoder->codec_type == AVMEDIA_TYPE_VIDEO)
        return static_cast<double>(ost.sync_opts) * av_q2d(encoder->time_base);
    return static_cast<double>(ost.written.end) * av_q2d(ost.output->stream->time_base);
}

// How far the stream has taken its input: sound cut at the duration limit waits in the FIFO
// and the encoder until the flush, so what was written stays short of the limit.
double taken_time(const OutputStreamState& ost) {
    const AVCodecContext* encoder = ost.encoder();
    if (encoder->codec_type != AVMEDIA_TYPE_AUDIO || ost.sound.next_audio_pts == UNKNOWN_TIME ||
        encoder->sample_rate <= 0)
        return output_time(ost);
    const int64_t queued = ost.sound.fifo ? av_audio_fifo_size(ost.sound.fifo.get()) : 0;
    return static_cast<double>(ost.sound.next_audio_pts + queued) / encoder->sample_rate;
}

int64_t frame_duration(const InputStreamState& ist, const AVFrame* frame, AVRational rate) {
    if (frame->pkt_duration > 0)
        return av_rescale_q(frame->pkt_duration, ist.stream->time_base, AV_TIME_BASE_Q);
    if (rate.num <= 0 || rate.den <= 0)
        rate = ist.stream->avg_frame_rate;
    if (rate.num <= 0 || rate.den <= 0)
        rate = ist.stream->r_frame_rate;
    if (rate.num <= 0 || rate.den <= 0)
        return 0;
    return av_rescale(AV_TIME_BASE, static_cast<int64_t>(rate.den) * (2 + frame->repeat_pict),
                      2 * static_cast<int64_t>(rate.num));
}

void pass_on_decoded(TranscodeRun& run, int input_index, const DecodedFrame& decoded) {
    AVFrame* frame = decoded.frame.get();
    InputStreamState& ist = run.input_streams[input_index];
    const AVMediaType type = ist.stream->codecpar->codec_type;
    if (frame->best_effort_timestamp != AV_NOPTS_VALUE)
        ist.pts = av_rescale_q(frame->best_effort_timestamp, ist.stream->time_base, AV_TIME_BASE_Q);
    else if (ist.next_pts != UNKNOWN_TIME)
        ist.pts = ist.next_pts;

    // A cover picture has no time of its own: it is shown while the sound lasts.
    if (type == AVMEDIA_TYPE_VIDEO && is_cover_picture(ist.stream)) {
        hold_still_picture(run, input_index, frame);
        return;
    }
    AVFrame* data = frame;
    if (type == AVMEDIA_TYPE_VIDEO) {
        ist.next_pts = ist.pts + frame_duration(ist, frame, decoded.decoder_rate);
        ist.quality = picture_quality(frame);
        if (run.job->deinterlace)
            data = deinterlace_picture(ist, frame);
    } else if (frame->sample_rate > 0) {
        ist.next_pts = ist.pts + av_rescale(frame->nb_samples, AV_TIME_BASE, frame->sample_rate);
    }

    const AVFormatContext* first_input = run.job->opened_inputs[0].get();
    const int64_t input_start =
        first_input && first_input->start_time != AV_NOPTS_VALUE ? first_input->start_time : 0;
    const int64_t cut = run.job->start_cut_time;
    const int64_t before_start = cut + input_start - ist.pts;
    if (cut != 0 && before_start > 0) {
        // Sound that runs on past the start is cut at the first sample after it.
        if (type != AVMEDIA_TYPE_AUDIO || !(data = sound_after(ist, frame, before_start)))
            return;
    }
    for (OutputStreamState& ost : run.output_streams) {
        if (ost.source != input_index)
            continue;
        if (type == AVMEDIA_TYPE_VIDEO)
            encode_video_frame(run, ost, ist, data);
        else if (type == AVMEDIA_TYPE_AUDIO)
            encode_audio_frame(run, ost, ist, data);
    }
    if (type == AVMEDIA_TYPE_AUDIO) {
        ist.is_start = false;
        follow_sound_with_still_pictures(run);
    }
}

// Takes what one packet of the source gave, as the loop would have read and decoded it
// itself; -1 when the decoder refused the packet or reported an error.
int take_source_event(TranscodeRun& run, const SourceEvent& event) {
    if (event.end_of_input) {
        run.input_files[event.input_file].eof_reached = true;
        return 0;
    }
    InputStreamState& ist = run.input_streams[event.input_index];
    if (event.jump_mended) {
        const InputFileState& file = run.input_files[ist.file_index];
        for (int s = 0; s < file.stream_count; ++s)
            run.input_streams[file.first_stream + s].is_start = true;
    }
    if (event.dts != UNKNOWN_TIME)
        ist.pts = ist.next_pts = event.dts;
    ist.packets_sent = event.packets_sent;
    ist.frames_received = event.frames_received;
    for (const DecodedFrame& decoded : event.frames)
        pass_on_decoded(run, event.input_index, decoded);
    return event.failed ? -1 : 0;
}

// The flush: what each decoder still held after the last packet the loop took.
void pass_on_held_frames(TranscodeRun& run) {
    std::vector<std::vector<DecodedFrame>> held;
    run.scheduler->take_held_frames(held);
    for (size_t i = 0; i < run.input_streams.size(); ++i) {
        InputStreamState& ist = run.input_streams[i];
        if (!ist.decoding_needed)
            continue;
        if (ist.next_pts != UNKNOWN_TIME)
            ist.pts = ist.next_pts;
        for (const DecodedFrame& decoded : held[i])
            pass_on_decoded(run, static_cast<int>(i), decoded);
    }
}

} // namespace

double sync_time(const TranscodeRun& run, const InputStreamState& ist) {
    const int64_t offset = run.job->input_ts_offsets[ist.file_index];
    return static_cast<double>(ist.pts + offset - run.job->start_cut_time) / AV_TIME_BASE;
}

void move_input_clock(TranscodeRun& run, const InputStreamState& ist, int64_t delta) {
    run.job->input_ts_offsets[ist.file_index] -= delta;
    const InputFileState& file = run.input_files[ist.file_index];
    for (int s = 0; s < file.stream_count; ++s) {
        InputStreamState& other = run.input_streams[file.first_stream + s];
        other.is_start = true;
        if (&other == &ist)
            continue;
        // The decoder stage reads no further packet before the loop is done with such a
        // picture, so its next packet of `other` is compared with the moved time.
        run.scheduler->clock().move(file.first_stream + s, delta);
        if (other.next_pts != UNKNOWN_TIME)
            other.next_pts += delta;
    }
}

void run_packet_loop(TranscodeRun& run) {
    _JOB_BLOCK* job = run.job;
    SourceEvent event;
    for (;;) {
        if (run.signals.wait_while_paused()) {
            job->error_code = RESULT_CANCELLED;
            break;
        }
        // The choice of an input and the size limit look at what was written; otherwise
        // the encoders go on while the loop reads.
        run.scheduler->write_returned(job->file_size_limit != 0 || run.input_files.size() > 1);
        if (run.writer.failed())
            break;
        // The input whose output lags most is read, so that the output streams advance
        // together: the muxer interleaves from short queues, and the limits cut every stream
        // at about the same time.
        double smallest = 1e100;
        double least_taken = 1e100;
        int chosen_file = -1;
        for (const OutputStreamState& ost : run.output_streams) {
            const int file = run.input_streams[ost.source].file_index;
            if (run.input_files[file].eof_reached)
                continue;
            const double time = output_time(ost);
            if (time < smallest) {
                smallest = time;
                chosen_file = file;
            }
            least_taken = std::min(least_taken, taken_time(ost));
        }
        if (chosen_file < 0)
            break;
        if (job->duration_limit > 0 &&
            least_taken >= static_cast<double>(job->duration_limit) / AV_TIME_BASE)
            break;
        // Reading stops once the size limit refused a packet. What the decoders and encoders
        // still hold is written at the end as far as it fits and does not pass the time the
        // limit cut the streams at: an estimate of it would stop far short when a decoder
        // holds many pictures (frame threads) and its first was a large key picture.
        if (run.writer.size_limit_reached())
            break;

        // Without an event the decoder stage stopped for the stop request.
        if (!run.scheduler->next_event(chosen_file, event)) {
            job->error_code = RESULT_CANCELLED;
            break;
        }
        if (take_source_event(run, event) < 0 || event.end_of_input)
            continue;
        report_progress(run, false);
    }
    pass_on_held_frames(run);
}

void flush_encoders(TranscodeRun& run) {
    finish_still_pictures(run);
    for (OutputStreamState& ost : run.output_streams) {
        if (!ost.encoding_needed)
            continue;
        if (ost.encoder()->codec_type == AVMEDIA_TYPE_AUDIO)
            flush_audio_stream(run, ost);
        else if (ost.encoder()->codec_type == AVMEDIA_TYPE_VIDEO)
            finish_video_stream(run, ost);
        encode_and_write(run, ost, nullptr);
    }
}
