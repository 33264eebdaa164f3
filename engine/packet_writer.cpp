#include "packet_writer.h"

#include "scheduler.h"
#include "transcode_state.h"

extern "C" {
#include <libavutil/intreadwrite.h>
}

#include <algorithm>
#include <cmath>

namespace {

// What a container adds to the packets it stores (chunk headers, packs, index entries),
// as measured on the profiles' containers: AVI with small sound packets reaches 25 bytes a
// packet, MPEG program streams 1.3 % of the bytes.
constexpr int64_t CONTAINER_SHARE = 50; // 2 %
constexpr int64_t CONTAINER_BYTES_PER_PACKET = 32;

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

// Whether the packet still fits under the size limit of the first output file. Once one
// does not, nothing more is written, so all streams end together.
bool fits_size_limit(TranscodeRun& run, const OutputStreamState& ost, const AVPacket* packet) {
    if (run.size_limit_reached)
        return false;
    if (run.job->file_size_limit == 0 || ost.file_index != 0)
        return true;
    if (output_size_estimate(run, packet->size, 1) <= size_limit(run)) {
        run.payload_handed += packet->size;
        ++run.packets_handed;
        return true;
    }
    run.size_limit_reached = true;
    return false;
}

// Seconds of a packet's decoding time (its presentation time when it has none).
double decoding_time(const AVStream* stream, const AVPacket* packet) {
    const int64_t time = packet->dts != AV_NOPTS_VALUE ? packet->dts : packet->pts;
    return time == AV_NOPTS_VALUE ? -INFINITY
                                  : static_cast<double>(time) * av_q2d(stream->time_base);
}

void write_packet(TranscodeRun& run, const OutputStreamState& ost, AVPacket* packet) {
    if (run.write_failed)
        return;
    AVFormatContext* container = run.output_container(ost);
    // A packet the muxer refuses (a time out of order) only goes missing; a failed write of
    // the file ends the job, and so does a packet the format cannot hold at all (RealMedia
    // over 64 KiB): every later one of its size would go missing too.
    const int written = av_interleaved_write_frame(container, packet);
    if (written >= 0)
        ++run.packets_written;
    if (container->pb && container->pb->error < 0)
        note_write_failure(run, container->pb->error);
    else if (written == AVERROR_PATCHWELCOME)
        note_write_failure(run, written);
}

// Under a size limit the streams must end together, but an encoder may hold a second or
// more of pictures before it returns their packets, and the limit may refuse them when
// they come. So a packet the limit took waits before the muxer until every other stream
// of the file has taken packets up to its time too (or has returned its last one): at the
// end, what still waits after the time the limit cut a stream at is dropped. The wait is
// bounded by TIMESTAMP_JUMP_LIMIT of packets, as long as a stream's times may pause.
bool may_write(const TranscodeRun& run, const OutputStreamState& ost) {
    const double time = ost.held_back.front().time;
    if (time >= run.size_cut_time)
        return false;
    if (ost.held_back.back().time - time > static_cast<double>(TIMESTAMP_JUMP_LIMIT) / AV_TIME_BASE)
        return true;
    for (const OutputStreamState& other : run.output_streams)
        if (&other != &ost && other.file_index == 0 && other.encoding_needed && !other.drained &&
            other.taken_end < time)
            return false;
    return true;
}

void write_safe_packets(TranscodeRun& run) {
    for (bool wrote = true; wrote;) {
        wrote = false;
        for (OutputStreamState& ost : run.output_streams)
            for (; !ost.held_back.empty() && may_write(run, ost); ost.held_back.pop_front()) {
                write_packet(run, ost, ost.held_back.front().packet.get());
                wrote = true;
            }
    }
}

} // namespace

int64_t output_size_estimate(TranscodeRun& run, int64_t more_bytes, int64_t more_packets) {
    const AVFormatContext* container = run.job->output_files[0]->container.get();
    const int64_t position = container->pb ? avio_tell(container->pb) : 0;
    if (run.header_size < 0)
        run.header_size = position; // nothing is handed to the muxer before the first check
    const int64_t bytes = run.payload_handed + more_bytes;
    const int64_t packets = run.packets_handed + more_packets;
    const int64_t estimate =
        run.header_size + bytes + bytes / CONTAINER_SHARE + packets * CONTAINER_BYTES_PER_PACKET;
    return std::max(position + more_bytes, estimate);
}

int64_t size_limit(const TranscodeRun& run) {
    return static_cast<int64_t>(run.job->file_size_limit) * 1024;
}

void write_encoded(TranscodeRun& run, OutputStreamState& ost, EncodedPackets& result) {
    if (!result.sent)
        return;
    const bool flush = result.flush;
    if (!flush)
        ++ost.frames_sent;
    AVCodecContext* encoder = ost.encoder();
    AVStream* stream = ost.output->stream;
    const bool video = encoder->codec_type == AVMEDIA_TYPE_VIDEO;
    const bool limited = run.job->file_size_limit != 0 && ost.file_index == 0;
    for (PacketPtr& received : result.packets) {
        if (run.write_failed)
            break;
        AVPacket* packet = received.get();
        ++ost.packets_received;
        if (video) {
            keep_picture_error(ost, packet);
            if (packet->duration == 0)
                packet->duration = 1; // one frame: the encoder time base is the frame period
        }
        packet->stream_index = stream->index;
        if (packet->pts != AV_NOPTS_VALUE)
            packet->pts += ost.timestamp_shift;
        if (packet->dts != AV_NOPTS_VALUE)
            packet->dts += ost.timestamp_shift;
        av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
        const double time = decoding_time(stream, packet);
        if (!fits_size_limit(run, ost, packet)) {
            // Without even its first packet the stream is not in the file at all: the
            // little the others have before it is no conversion either.
            run.size_cut_time =
                std::min(run.size_cut_time, ost.taken_end == -INFINITY ? -INFINITY : time);
            continue;
        }
        if (packet->pts != AV_NOPTS_VALUE)
            ost.written_end = std::max(ost.written_end, packet->pts + packet->duration);
        ost.bytes_handed += packet->size;
        (video ? run.job->video_size : run.job->audio_size) += packet->size;
        if (!limited) {
            write_packet(run, ost, packet);
            continue;
        }
        ost.taken_end =
            std::max(ost.taken_end, time + packet->duration * av_q2d(stream->time_base));
        ost.held_back.push_back({std::move(received), time});
    }
    if (flush)
        ost.drained = true;
    if (limited)
        write_safe_packets(run);
}

void write_held_packets(TranscodeRun& run) {
    for (OutputStreamState& ost : run.output_streams)
        for (; !ost.held_back.empty(); ost.held_back.pop_front()) {
            AVPacket* packet = ost.held_back.front().packet.get();
            if (ost.held_back.front().time < run.size_cut_time)
                write_packet(run, ost, packet);
            else
                (ost.encoder()->codec_type == AVMEDIA_TYPE_VIDEO ? run.job->video_size
                                                                 : run.job->audio_size) -=
                    packet->size;
        }
}

void encode_and_write(TranscodeRun& run, OutputStreamState& ost, const AVFrame* frame) {
    if (ost.flushed || run.write_failed)
        return;
    if (!frame)
        ost.flushed = true;
    run.scheduler->hand_over(ost, frame);
}

void note_write_failure(TranscodeRun& run, int error) {
    if (error >= 0 || run.write_failed)
        return;
    run.write_failed = true;
    _JOB_BLOCK* job = run.job;
    if (job->error_code != RESULT_SUCCESS && job->error_code != RESULT_CANCELLED)
        return;
    // A write the stop broke off (one blocked on a pipe nobody reads) is part of the stop.
    if (error == AVERROR_EXIT && run.signals.stop_requested()) {
        job->error_code = RESULT_CANCELLED;
        return;
    }
    job->error_code = RESULT_OUTPUT_WRITE;
    job->write_error = error;
}
