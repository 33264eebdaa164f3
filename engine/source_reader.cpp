#include "source_reader.h"

#include "input_clock.h"
#include "run_signals.h"
#include "transcode_state.h"

#include <algorithm>
#include <cstdlib>
#include <pthread.h>

namespace {

constexpr int PICTURES_AHEAD = 1;
constexpr int FRAMES_AHEAD = 32;
constexpr int EVENTS_AHEAD = 64;

void shift_timestamps(AVPacket* packet, const InputStreamState& ist, int64_t us) {
    if (us == 0)
        return;
    const int64_t shift = av_rescale_q(us, AV_TIME_BASE_Q, ist.stream->time_base);
    if (packet->pts != AV_NOPTS_VALUE)
        packet->pts += shift;
    if (packet->dts != AV_NOPTS_VALUE)
        packet->dts += shift;
}

// The time a packet lasts, in us; 0 when neither it nor its stream tells.
int64_t packet_duration(const InputStreamState& ist, const AVPacket* packet) {
    if (packet->duration > 0)
        return av_rescale_q(packet->duration, ist.stream->time_base, AV_TIME_BASE_Q);
    const AVRational rate = ist.stream->avg_frame_rate;
    if (ist.stream->codecpar->codec_type != AVMEDIA_TYPE_VIDEO || rate.num <= 0 || rate.den <= 0)
        return 0;
    return av_rescale(AV_TIME_BASE, rate.den, rate.num);
}

bool is_picture(const AVFrame* frame) {
    return frame->width > 0;
}

} // namespace

bool EventRoom::has_room() const {
    return pictures_ < PICTURES_AHEAD && frames_ < FRAMES_AHEAD && events_ < EVENTS_AHEAD;
}

void EventRoom::added(const SourceEvent& event) {
    for (const DecodedFrame& decoded : event.frames)
        ++(is_picture(decoded.frame.get()) ? pictures_ : frames_);
    ++events_;
}

void EventRoom::removed(const SourceEvent& event) {
    for (const DecodedFrame& decoded : event.frames)
        --(is_picture(decoded.frame.get()) ? pictures_ : frames_);
    --events_;
}

SourceReader::SourceReader(const TranscodeRun& run, InputClock& clock, const RunSignals& signals)
    : run_(run), clock_(clock), signals_(signals),
      next_dts_(run.input_streams.size(), UNKNOWN_TIME), reading_(run.input_streams.size()),
      jumps_(run.input_files.size()),
      clock_margin_(run.input_streams.size(), TIMESTAMP_JUMP_LIMIT / 2) {
    // A picture may move the input's clock only when it comes more than the jump limit after
    // the output's next frame, which trails the picture before by at most about a frame.
    for (const OutputStreamState& ost : run.output_streams) {
        const AVCodecContext* encoder = ost.encoder();
        if (encoder->codec_type != AVMEDIA_TYPE_VIDEO)
            continue;
        const auto period = av_rescale_q(2, encoder->time_base, AV_TIME_BASE_Q);
        clock_margin_[ost.source] = std::min(clock_margin_[ost.source],
                                             std::max<int64_t>(0, TIMESTAMP_JUMP_LIMIT - period));
    }
}

// A jump is mended in the packets' own times, before decoding: a decoder still holds
// pictures from before the jump when the first packet after it comes (a picture or more
// for MPEG-2 and B-frames), and those keep their times. Moving the input's offset instead
// would time them after the jump and then see the jump a second time. A packet's decoding
// time is compared with where the stream's decoding times were going, so the first packet
// after the jump continues them exactly. Before the stream's first decoding time that is
// the time the loop expects of it, read once the loop has caught up; false when the loop
// ended meanwhile.
bool SourceReader::mend_timestamp_jump(int input_index, AVPacket* packet, SourceEvent& event) {
    const InputStreamState& ist = run_.input_streams[input_index];
    Jumps& file = jumps_[ist.file_index];
    int64_t& next_dts = next_dts_[input_index];
    shift_timestamps(packet, ist, file.correction);
    if (packet->dts == AV_NOPTS_VALUE)
        return true;
    if (next_dts == UNKNOWN_TIME && !clock_.wait_for_loop(events_read_))
        return false;
    int64_t dts = av_rescale_q(packet->dts, ist.stream->time_base, AV_TIME_BASE_Q);
    int64_t expected = next_dts != UNKNOWN_TIME ? next_dts : clock_.expected_time(input_index);
    const _JOB_BLOCK* job = run_.job;
    // The file's very first packet can only be compared with the file's start, the earliest
    // time of its streams: far from it, its time is damaged (a sound tag of an FLV). Left
    // alone, the stream's next packet would take the file's other streams for jumped.
    if (expected == UNKNOWN_TIME && file.last_dts == UNKNOWN_TIME && job->start_offset == 0)
        if (const int64_t start = job->opened_inputs[ist.file_index]->start_time;
            start != AV_NOPTS_VALUE)
            expected = start;
    // A stream's first packet after a jump was mended in another stream continues the file's
    // times. When it does so only without that jump's mending, the jump was one damaged time
    // (which that stream's next packet would mend back): the mending is undone.
    if (next_dts == UNKNOWN_TIME && file.last != 0 && file.last_dts != UNKNOWN_TIME) {
        expected = file.last_dts;
        if (std::llabs(dts - expected) > TIMESTAMP_JUMP_LIMIT &&
            std::llabs(dts + file.last - expected) <= TIMESTAMP_JUMP_LIMIT) {
            file.correction += file.last;
            shift_timestamps(packet, ist, file.last);
            dts += file.last;
            file.last = 0;
            event.jump_mended = true;
        }
    }
    if (expected != UNKNOWN_TIME && !job->keep_input_timestamps &&
        std::llabs(dts - expected) > TIMESTAMP_JUMP_LIMIT) {
        const int64_t delta = dts - expected;
        file.correction -= delta;
        file.last = delta;
        shift_timestamps(packet, ist, -delta);
        dts -= delta;
        event.jump_mended = true;
    }
    // A presentation time further from the decoding time than a jump is a damaged time of
    // its own, not a jump of the input: the decoder goes by the decoding time instead.
    if (packet->pts != AV_NOPTS_VALUE && !job->keep_input_timestamps &&
        std::llabs(av_rescale_q(packet->pts, ist.stream->time_base, AV_TIME_BASE_Q) - dts) >
            TIMESTAMP_JUMP_LIMIT)
        packet->pts = AV_NOPTS_VALUE;
    next_dts = dts + packet_duration(ist, packet);
    file.last_dts = dts;
    event.dts = dts;
    return true;
}

// Takes every picture or sound the decoder has ready; false on a decoding error.
bool SourceReader::drain_decoder(int input_index, std::vector<DecodedFrame>& frames) {
    AVCodecContext* decoder = run_.input_streams[input_index].decoder.get();
    for (;;) {
        FramePtr frame(av_frame_alloc());
        if (!frame)
            return false;
        const int received = avcodec_receive_frame(decoder, frame.get());
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
            return true;
        if (received < 0)
            return false;
        ++reading_[input_index].frames_received;
        const int64_t packet_number = frame->reordered_opaque;
        frames.push_back({std::move(frame), decoder->framerate, packet_number});
    }
}

void SourceReader::decode_packet(int input_index, const AVPacket* packet, SourceEvent& event) {
    AVCodecContext* decoder = run_.input_streams[input_index].decoder.get();
    Reading& reading = reading_[input_index];
    // Each picture says which packet it came from: the loop's flush may have to leave out
    // those of packets it has not taken.
    decoder->reordered_opaque = event.number;
    int sent = avcodec_send_packet(decoder, packet);
    // A decoder still holding pictures from an earlier error takes the packet once they
    // are out.
    if (sent == AVERROR(EAGAIN) && drain_decoder(input_index, event.frames))
        sent = avcodec_send_packet(decoder, packet);
    if (sent < 0 && sent != AVERROR_EOF)
        event.failed = true;
    else if (sent >= 0)
        ++reading.packets_sent;
    if (!event.failed && !drain_decoder(input_index, event.frames))
        event.failed = true;
    event.packets_sent = reading.packets_sent;
    event.frames_received = reading.frames_received;
}

// A transport stream that lost its sync in a damaged stretch (a dropout of a recording)
// says so with EAGAIN, once it has skipped part of it: the rest of the file follows.
bool SourceReader::reads_on_after(const AVFormatContext* input, int error) const {
    if (error != AVERROR(EAGAIN) || (input->pb && avio_feof(input->pb)))
        return false;
    return !signals_.stop_requested();
}

void SourceReader::read_event(int input_file, SourceEvent& event) {
    clock_.take_moves(next_dts_);
    const InputFileState& file = run_.input_files[input_file];
    AVPacket* packet = packet_.get();
    event.input_file = input_file;
    AVFormatContext* input = run_.job->opened_inputs[input_file].get();
    for (;;) {
        if (!packet) {
            event.end_of_input = true;
            return;
        }
        if (const int read = av_read_frame(input, packet); read < 0) {
            if (reads_on_after(input, read))
                continue;
            event.end_of_input = true;
            return;
        }
        if (packet->stream_index < file.stream_count &&
            !run_.input_streams[file.first_stream + packet->stream_index].available)
            break;
        av_packet_unref(packet);
    }
    event.input_index = file.first_stream + packet->stream_index;
    if (mend_timestamp_jump(event.input_index, packet, event))
        decode_packet(event.input_index, packet, event);
    else
        event.input_index = -1; // the loop ended: the packet is left undecoded
    av_packet_unref(packet);
}

// Whether the loop may move the input's clock on a picture of the event (a timestamp jump
// seen in a decoded picture), which changes where the decoding times of the input's other
// streams are expected: reading ahead, the next packet is then read only once the loop has
// taken it.
bool SourceReader::picture_may_move_clock(const SourceEvent& event) {
    if (event.end_of_input || event.frames.empty())
        return false;
    const InputStreamState& ist = run_.input_streams[event.input_index];
    if (ist.stream->codecpar->codec_type != AVMEDIA_TYPE_VIDEO)
        return false;
    const AVFormatContext* input = run_.job->opened_inputs[0].get();
    const int64_t input_start = input->start_time != AV_NOPTS_VALUE ? input->start_time : 0;
    const int64_t cut = run_.job->start_cut_time;
    int64_t& last = reading_[event.input_index].last_picture;
    bool may_move = false;
    for (const DecodedFrame& decoded : event.frames) {
        const AVFrame* frame = decoded.frame.get();
        if (frame->best_effort_timestamp == AV_NOPTS_VALUE) {
            may_move = true;
            continue;
        }
        const int64_t pts =
            av_rescale_q(frame->best_effort_timestamp, ist.stream->time_base, AV_TIME_BASE_Q);
        if (cut != 0 && cut + input_start - pts > 0)
            continue; // before the start offset: not passed on
        if (last == UNKNOWN_TIME || pts - last > clock_margin_[event.input_index])
            may_move = true;
        last = pts;
    }
    return may_move;
}

SourceReader::Outcome SourceReader::read_one(int input_file, EventQueue& events) {
    SourceEvent event;
    event.number = events_read_;
    read_event(input_file, event);
    Outcome outcome;
    if (!event.end_of_input && event.input_index < 0)
        return outcome;
    outcome.end_of_input = event.end_of_input;
    outcome.may_move_clock = picture_may_move_clock(event);
    if (!events.push(event)) {
        unqueued_ = std::move(event);
        return outcome;
    }
    ++events_read_;
    outcome.queued = true;
    return outcome;
}

void SourceReader::read_ahead(EventQueue& events) {
    pthread_setname_np(pthread_self(), "decode");
    for (;;) {
        // The loop sees the stop itself; nothing more needs reading.
        if (!events.wait_for_room() || signals_.stop_requested())
            break;
        const Outcome outcome = read_one(0, events);
        if (!outcome.queued || outcome.end_of_input ||
            (outcome.may_move_clock && !clock_.wait_for_loop(events_read_)))
            break;
    }
    events.close();
}

void SourceReader::drain_decoders(std::vector<std::vector<DecodedFrame>>& held) {
    held.clear();
    held.resize(run_.input_streams.size());
    if (unqueued_ && unqueued_->input_index >= 0)
        held[unqueued_->input_index] = std::move(unqueued_->frames);
    unqueued_.reset();
    for (size_t i = 0; i < run_.input_streams.size(); ++i) {
        AVCodecContext* decoder = run_.input_streams[i].decoder.get();
        if (!run_.input_streams[i].decoding_needed)
            continue;
        int sent = avcodec_send_packet(decoder, nullptr);
        if (sent == AVERROR(EAGAIN) && drain_decoder(static_cast<int>(i), held[i]))
            sent = avcodec_send_packet(decoder, nullptr);
        if (sent >= 0 || sent == AVERROR_EOF)
            drain_decoder(static_cast<int>(i), held[i]);
    }
}
