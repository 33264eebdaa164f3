#include "packet_writer.h"

#include "run_signals.h"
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
void keep_picture_error(WrittenStream& written, const AVPacket* packet) {
    size_t size = 0;
    const uint8_t* stats = av_packet_get_side_data(packet, AV_PKT_DATA_QUALITY_STATS, &size);
    if (!stats || size < 8)
        return;
    const int errors = stats[5];
    for (int i = 0; i < 3 && i < errors && 8 + 8 * (i + 1) <= static_cast<int>(size); ++i)
        written.picture_error[i] = AV_RL64(stats + 8 + 8 * i);
}

// Seconds of a packet's decoding time (its presentation time when it has none).
double decoding_time(const AVStream* stream, const AVPacket* packet) {
    const int64_t time = packet->dts != AV_NOPTS_VALUE ? packet->dts : packet->pts;
    return time == AV_NOPTS_VALUE ? -INFINITY
                                  : static_cast<double>(time) * av_q2d(stream->time_base);
}

} // namespace

PacketWriter::PacketWriter(_JOB_BLOCK* job, const RunSignals& signals,
                           std::vector<OutputStreamState>& streams)
    : job_(job), signals_(signals), streams_(streams) {}

// Whether the packet still fits under the size limit of the first output file. Once one
// does not, no packet at or after its time is written, so all streams end together; one of
// another stream from before that time is still taken while it fits.
bool PacketWriter::fits_size_limit(const OutputStreamState& ost, const AVPacket* packet,
                                   double time) {
    if (job_->file_size_limit == 0 || ost.file_index != 0)
        return true;
    if (time < size_cut_time_ && take_room(packet))
        return true;
    size_limit_reached_ = true;
    return false;
}

bool PacketWriter::take_room(const AVPacket* packet) {
    if (output_size_estimate(packet->size, 1) > size_limit())
        return false;
    payload_handed_ += packet->size;
    ++packets_handed_;
    return true;
}

// Held packets at or after a new, earlier cut will not be written: their room under the
// limit is given back to the packets of the other streams from before it.
void PacketWriter::cut_streams_at(double time) {
    if (time >= size_cut_time_)
        return;
    size_cut_time_ = time;
    for (OutputStreamState& ost : streams_) {
        const bool video = ost.encoder()->codec_type == AVMEDIA_TYPE_VIDEO;
        std::erase_if(ost.written.held_back, [&](const HeldPacket& held) {
            if (held.time < size_cut_time_)
                return false;
            payload_handed_ -= held.packet->size;
            --packets_handed_;
            (video ? job_->video_size : job_->audio_size) -= held.packet->size;
            return true;
        });
    }
}

void PacketWriter::write_packet(const OutputStreamState& ost, AVPacket* packet) {
    if (write_failed_)
        return;
    AVFormatContext* container = job_->output_files[ost.file_index]->container.get();
    // A packet the muxer refuses (a time out of order) only goes missing; a failed write of
    // the file ends the job, and so does a packet the format cannot hold at all (RealMedia
    // over 64 KiB): every later one of its size would go missing too.
    // A packet without payload (an encoder's new headers at its end) converts nothing.
    const bool payload = packet->size > 0;
    const int written = av_interleaved_write_frame(container, packet);
    if (written >= 0 && payload)
        ++packets_written_;
    if (container->pb && container->pb->error < 0)
        note_failure(container->pb->error);
    else if (written == AVERROR_PATCHWELCOME)
        note_failure(written);
}

// Under a size limit the streams must end together, but an encoder may hold a second or
// more of pictures before it returns their packets, and the limit may refuse them when
// they come. So a packet the limit took waits before the muxer until every other stream
// of the file has taken packets up to its time too (or has returned its last one): at the
// end, what still waits after the time the limit cut a stream at is dropped. The wait is
// bounded by TIMESTAMP_JUMP_LIMIT of packets, as long as a stream's times may pause.
bool PacketWriter::may_write(const OutputStreamState& ost) const {
    const double time = ost.written.held_back.front().time;
    if (time >= size_cut_time_)
        return false;
    if (ost.written.held_back.back().time - time >
        static_cast<double>(TIMESTAMP_JUMP_LIMIT) / AV_TIME_BASE)
        return true;
    for (const OutputStreamState& other : streams_)
        if (&other != &ost && other.file_index == 0 && other.encoding_needed &&
            !other.written.drained && other.written.taken_end < time)
            return false;
    return true;
}

void PacketWriter::write_safe_packets() {
    for (bool wrote = true; wrote;) {
        wrote = false;
        for (OutputStreamState& ost : streams_)
            for (; !ost.written.held_back.empty() && may_write(ost);
                 ost.written.held_back.pop_front()) {
                write_packet(ost, ost.written.held_back.front().packet.get());
                wrote = true;
            }
    }
}

int64_t PacketWriter::output_size_estimate(int64_t more_bytes, int64_t more_packets) {
    const AVFormatContext* container = job_->output_files[0]->container.get();
    const int64_t position = container->pb ? avio_tell(container->pb) : 0;
    if (header_size_ < 0)
        header_size_ = position; // nothing is handed to the muxer before the first check
    const int64_t bytes = payload_handed_ + more_bytes;
    const int64_t packets = packets_handed_ + more_packets;
    const int64_t estimate =
        header_size_ + bytes + bytes / CONTAINER_SHARE + packets * CONTAINER_BYTES_PER_PACKET;
    return std::max(position + more_bytes, estimate);
}

int64_t PacketWriter::size_limit() const {
    return static_cast<int64_t>(job_->file_size_limit) * 1024;
}

void PacketWriter::write_encoded(OutputStreamState& ost, EncodedPackets& result) {
    const bool flush = result.flush;
    if (result.sent && !flush)
        ++ost.written.frames_sent;
    AVCodecContext* encoder = ost.encoder();
    AVStream* stream = ost.output->stream;
    const bool video = encoder->codec_type == AVMEDIA_TYPE_VIDEO;
    const bool limited = job_->file_size_limit != 0 && ost.file_index == 0;
    for (PacketPtr& received : result.packets) {
        if (write_failed_)
            break;
        AVPacket* packet = received.get();
        ++ost.written.packets_received;
        if (video) {
            keep_picture_error(ost.written, packet);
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
        if (!fits_size_limit(ost, packet, time)) {
            // Without even its first packet the stream is not in the file at all: the
            // little the others have before it is no conversion either.
            cut_streams_at(ost.written.taken_end == -INFINITY ? -INFINITY : time);
            continue;
        }
        if (packet->pts != AV_NOPTS_VALUE)
            ost.written.end = std::max(ost.written.end, packet->pts + packet->duration);
        ost.written.bytes_handed += packet->size;
        (video ? job_->video_size : job_->audio_size) += packet->size;
        if (!limited) {
            write_packet(ost, packet);
            continue;
        }
        ost.written.taken_end =
            std::max(ost.written.taken_end, time + packet->duration * av_q2d(stream->time_base));
        ost.written.held_back.push_back({std::move(received), time});
    }
    if (flush)
        ost.written.drained = true;
    if (limited)
        write_safe_packets();
    if (result.error < 0)
        note_encoder_failure(video, result.error);
}

void PacketWriter::write_held_packets() {
    for (OutputStreamState& ost : streams_)
        for (; !ost.written.held_back.empty(); ost.written.held_back.pop_front()) {
            AVPacket* packet = ost.written.held_back.front().packet.get();
            if (ost.written.held_back.front().time < size_cut_time_)
                write_packet(ost, packet);
            else
                (ost.encoder()->codec_type == AVMEDIA_TYPE_VIDEO ? job_->video_size
                                                                 : job_->audio_size) -=
                    packet->size;
        }
}

void encode_and_write(TranscodeRun& run, OutputStreamState& ost, const AVFrame* frame) {
    if (ost.flushed || run.writer.failed())
        return;
    if (!frame)
        ost.flushed = true;
    run.scheduler->hand_over(ost, frame);
}

void PacketWriter::note_encoder_failure(bool video, int error) {
    if (write_failed_)
        return;
    write_failed_ = true;
    if (job_->error_code != RESULT_SUCCESS && job_->error_code != RESULT_CANCELLED)
        return;
    job_->error_code = video ? RESULT_VIDEO_ENCODER : RESULT_AUDIO_ENCODER;
    job_->write_error = error;
}

void PacketWriter::note_failure(int error) {
    if (error >= 0 || write_failed_)
        return;
    write_failed_ = true;
    _JOB_BLOCK* job = job_;
    if (job->error_code != RESULT_SUCCESS && job->error_code != RESULT_CANCELLED)
        return;
    // A write the stop broke off (one blocked on a pipe nobody reads) is part of the stop.
    if (error == AVERROR_EXIT && signals_.stop_requested()) {
        job->error_code = RESULT_CANCELLED;
        return;
    }
    job->error_code = RESULT_OUTPUT_WRITE;
    job->write_error = error;
}
