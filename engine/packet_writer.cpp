#include "transcode_state.h"

extern "C" {
#include <libavutil/intreadwrite.h>
}

namespace {

// Quality statistics: u32 quality, u8 picture type, u8 error count, u16 reserved, then
// u64 squared errors of Y, U, V (and one unused).
void keep_picture_error(OutputStreamState& ost, const AVPacket* packet) {
    size_t size = 0;
    const uint8_t* stats = av_packet_get_side_data(packet, AV_PKT_DATA_QUALITY_STATS, &size);
    if (!stats || size < 8)
        return;
    const int errors = stats[5];
    for (int i = 0; i < 3 && i < errors && 8 + 8 * (i + 1) <= static_cast<int>(size); ++i)
        ost.picture_error[i] = AV_RL64(stats + 8 + 8 * i);
}

} // namespace

int encode_and_write(TranscodeRun& run, OutputStreamState& ost, const AVFrame* frame) {
    if (ost.flushed || run.write_failed)
        return 0;
    if (!frame)
        ost.flushed = true;
    AVCodecContext* encoder = ost.encoder();
    if (avcodec_send_frame(encoder, frame) < 0)
        return 0;
    AVStream* stream = ost.output->stream;
    AVFormatContext* container = run.output_container(ost);
    AVPacket* packet = run.encoded.get();
    const bool video = encoder->codec_type == AVMEDIA_TYPE_VIDEO;
    int written = 0;
    while (avcodec_receive_packet(encoder, packet) >= 0) {
        if (ost.pass_log && encoder->stats_out)
            std::fputs(encoder->stats_out, ost.pass_log.get());
        if (video) {
            keep_picture_error(ost, packet);
            if (packet->duration == 0)
                packet->duration = 1; // one frame: the encoder time base is the frame period
        }
        packet->stream_index = stream->index;
        av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
        if (packet->pts != AV_NOPTS_VALUE)
            ost.written_end = std::max(ost.written_end, packet->pts + packet->duration);
        written = packet->size;
        (video ? run.job->video_size : run.job->audio_size) += packet->size;
        // A packet the muxer refuses (a time out of order) only goes missing; a failed
        // write of the file ends the job.
        if (av_interleaved_write_frame(container, packet) >= 0)
            ++run.packets_written;
        if (container->pb && container->pb->error < 0) {
            note_write_failure(run, container->pb->error);
            break;
        }
    }
    return written;
}

void note_write_failure(TranscodeRun& run, int error) {
    if (error >= 0 || run.write_failed)
        return;
    run.write_failed = true;
    _JOB_BLOCK* job = run.job;
    if (job->error_code != RESULT_SUCCESS && job->error_code != RESULT_CANCELLED)
        return;
    // A write the stop broke off (one blocked on a pipe nobody reads) is part of the stop.
    const std::atomic<uint8_t>* stop = run.control->stop_request;
    if (error == AVERROR_EXIT && stop && *stop == 1) {
        job->error_code = RESULT_CANCELLED;
        return;
    }
    job->error_code = RESULT_OUTPUT_WRITE;
    job->write_error = error;
}
