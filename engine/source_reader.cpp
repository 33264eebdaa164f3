#include "source_reader.h"

#include "transcode_state.h"

#include <algorithm>
#include <cstdlib>
#include <pthread.h>

namespace {

// How far the decoder thread reads ahead of the loop: one picture (each held picture is
// memory, and the decoder's own threads hold a few more), and the sound that goes with it.
constexpr int PICTURES_AHEAD = 1;
constexpr int FRAMES_AHEAD = 32;
constexpr size_t EVENTS_AHEAD = 64;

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

// A jump is mended in the packets' own times, before decoding: a decoder still holds
// pictures from before the jump when the first packet after it comes (a picture or more
// for MPEG-2 and B-frames), and those keep their times. Moving the input's offset instead
// would time them after the jump and then see the jump a second time. A packet's decoding
// time is compared with where the stream's decoding times were going, so the first packet
// after the jump continues them exactly. Before the stream's first decoding time that is
// the time the loop expects of it, read once the loop has caught up.
void correct_timestamp_jump(TranscodeRun& run, InputStreamState& ist, AVPacket* packet,
                            SourceEvent& event, SourceReader* reader) {
    InputFileState& file = run.input_files[ist.file_index];
    shift_timestamps(packet, ist, file.jump_correction);
    if (packet->dts == AV_NOPTS_VALUE)
        return;
    if (reader && ist.reading.next_dts == UNKNOWN_TIME && !reader->wait_for_loop()) {
        event.abandoned = true;
        return;
    }
    int64_t dts = av_rescale_q(packet->dts, ist.stream->time_base, AV_TIME_BASE_Q);
    int64_t expected = ist.reading.next_dts != UNKNOWN_TIME ? ist.reading.next_dts : ist.next_pts;
    // The file's very first packet can only be compared with the file's start, the earliest
    // time of its streams: far from it, its time is damaged (a sound tag of an FLV). Left
    // alone, the stream's next packet would take the file's other streams for jumped.
    if (expected == UNKNOWN_TIME && file.last_dts == UNKNOWN_TIME && run.job->start_offset == 0)
        if (const int64_t start = run.job->opened_inputs[ist.file_index]->start_time;
            start != AV_NOPTS_VALUE)
            expected = start;
    // A stream's first packet after a jump was mended in another stream continues the file's
    // times. When it does so only without that jump's mending, the jump was one damaged time
    // (which that stream's next packet would mend back): the mending is undone.
    if (ist.reading.next_dts == UNKNOWN_TIME && file.last_jump != 0 &&
        file.last_dts != UNKNOWN_TIME) {
        expected = file.last_dts;
        if (std::llabs(dts - expected) > TIMESTAMP_JUMP_LIMIT &&
            std::llabs(dts + file.last_jump - expected) <= TIMESTAMP_JUMP_LIMIT) {
            file.jump_correction += file.last_jump;
            shift_timestamps(packet, ist, file.last_jump);
            dts += file.last_jump;
            file.last_jump = 0;
            event.jump_mended = true;
        }
    }
    if (expected != UNKNOWN_TIME && !run.job->keep_input_timestamps &&
        std::llabs(dts - expected) > TIMESTAMP_JUMP_LIMIT) {
        const int64_t delta = dts - expected;
        file.jump_correction -= delta;
        file.last_jump = delta;
        shift_timestamps(packet, ist, -delta);
        dts -= delta;
        event.jump_mended = true;
    }
    // A presentation time further from the decoding time than a jump is a damaged time of
    // its own, not a jump of the input: the decoder goes by the decoding time instead.
    if (packet->pts != AV_NOPTS_VALUE && !run.job->keep_input_timestamps &&
        std::llabs(av_rescale_q(packet->pts, ist.stream->time_base, AV_TIME_BASE_Q) - dts) >
            TIMESTAMP_JUMP_LIMIT)
        packet->pts = AV_NOPTS_VALUE;
    ist.reading.next_dts = dts + packet_duration(ist, packet);
    file.last_dts = dts;
    event.dts = dts;
}

// Takes every picture or sound the decoder has ready; false on a decoding error.
bool drain_decoder(InputStreamState& ist, std::vector<DecodedFrame>& frames) {
    for (;;) {
        FramePtr frame(av_frame_alloc());
        if (!frame)
            return false;
        const int received = avcodec_receive_frame(ist.decoder.get(), frame.get());
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
            return true;
        if (received < 0)
            return false;
        ++ist.reading.frames_received;
        const int64_t packet_number = frame->reordered_opaque;
        frames.push_back({std::move(frame), ist.decoder->framerate, packet_number});
    }
}

void decode_packet(InputStreamState& ist, const AVPacket* packet, SourceEvent& event) {
    AVCodecContext* decoder = ist.decoder.get();
    // Each picture says which packet it came from: the loop's flush may have to leave out
    // those of packets it has not taken.
    decoder->reordered_opaque = event.number;
    int sent = avcodec_send_packet(decoder, packet);
    // A decoder still holding pictures from an earlier error takes the packet once they
    // are out.
    if (sent == AVERROR(EAGAIN) && drain_decoder(ist, event.frames))
        sent = avcodec_send_packet(decoder, packet);
    if (sent < 0 && sent != AVERROR_EOF)
        event.failed = true;
    else if (sent >= 0)
        ++ist.reading.packets_sent;
    if (!event.failed && !drain_decoder(ist, event.frames))
        event.failed = true;
    event.packets_sent = ist.reading.packets_sent;
    event.frames_received = ist.reading.frames_received;
}

bool is_picture(const AVFrame* frame) {
    return frame->width > 0;
}

// A transport stream that lost its sync in a damaged stretch (a dropout of a recording)
// says so with EAGAIN, once it has skipped part of it: the rest of the file follows.
bool reads_on_after(const TranscodeRun& run, const AVFormatContext* input, int error) {
    if (error != AVERROR(EAGAIN) || (input->pb && avio_feof(input->pb)))
        return false;
    const std::atomic<uint8_t>* stop = run.control->stop_request;
    return !(stop && *stop == 1);
}

} // namespace

void read_source_event(TranscodeRun& run, int input_file, SourceEvent& event,
                       SourceReader* reader) {
    InputFileState& file = run.input_files[input_file];
    AVPacket* packet = run.packet.get();
    event.input_file = input_file;
    AVFormatContext* input = run.job->opened_inputs[input_file].get();
    for (;;) {
        if (const int read = av_read_frame(input, packet); read < 0) {
            if (reads_on_after(run, input, read))
                continue;
            event.end_of_input = true;
            return;
        }
        if (packet->stream_index < file.stream_count &&
            !run.input_streams[file.first_stream + packet->stream_index].available)
            break;
        av_packet_unref(packet);
    }
    event.input_index = file.first_stream + packet->stream_index;
    InputStreamState& ist = run.input_streams[event.input_index];
    correct_timestamp_jump(run, ist, packet, event, reader);
    if (!event.abandoned)
        decode_packet(ist, packet, event);
    av_packet_unref(packet);
}

void drain_at_end(TranscodeRun& run, int input_index, std::vector<DecodedFrame>& frames) {
    InputStreamState& ist = run.input_streams[input_index];
    int sent = avcodec_send_packet(ist.decoder.get(), nullptr);
    if (sent == AVERROR(EAGAIN) && drain_decoder(ist, frames))
        sent = avcodec_send_packet(ist.decoder.get(), nullptr);
    if (sent >= 0 || sent == AVERROR_EOF)
        drain_decoder(ist, frames);
}

SourceReader::SourceReader(TranscodeRun& run)
    : run_(run), flushed_frames_(run.input_streams.size()),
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
    thread_ = std::thread([this] { read(); });
}

SourceReader::~SourceReader() {
    {
        std::lock_guard guard(lock_);
        loop_ended_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

bool SourceReader::has_room() const {
    return pictures_queued_ < PICTURES_AHEAD && frames_queued_ < FRAMES_AHEAD &&
           queue_.size() < EVENTS_AHEAD;
}

// Whether the loop may move the input's clock on a picture of the event (a timestamp jump
// seen in a decoded picture), which changes where the decoding times of the input's other
// streams are expected: the next packet is then read only once the loop has taken it.
bool SourceReader::picture_may_move_clock(const SourceEvent& event) {
    if (event.end_of_input || event.frames.empty())
        return false;
    InputStreamState& ist = run_.input_streams[event.input_index];
    if (ist.stream->codecpar->codec_type != AVMEDIA_TYPE_VIDEO)
        return false;
    const AVFormatContext* input = run_.job->opened_inputs[0].get();
    const int64_t input_start = input->start_time != AV_NOPTS_VALUE ? input->start_time : 0;
    const int64_t cut = run_.job->start_cut_time;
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
        const int64_t last = ist.reading.last_picture;
        if (last == UNKNOWN_TIME || pts - last > clock_margin_[event.input_index])
            may_move = true;
        ist.reading.last_picture = pts;
    }
    return may_move;
}

bool SourceReader::wait_for_loop() {
    std::unique_lock lock(lock_);
    changed_.wait(lock, [this] { return loop_ended_ || done_events_ == read_events_; });
    return !loop_ended_;
}

void SourceReader::read() {
    pthread_setname_np(pthread_self(), "decode");
    const std::atomic<uint8_t>* stop = run_.control->stop_request;
    for (;;) {
        {
            std::unique_lock lock(lock_);
            changed_.wait(lock, [this] { return loop_ended_ || has_room(); });
            if (loop_ended_)
                break;
        }
        // The loop sees the stop itself; nothing more needs reading.
        if (stop && *stop == 1)
            break;
        SourceEvent event;
        event.number = read_events_;
        read_source_event(run_, 0, event, this);
        if (event.abandoned)
            break;
        const bool may_move_clock = picture_may_move_clock(event);
        const bool end = event.end_of_input;
        {
            std::lock_guard guard(lock_);
            for (const DecodedFrame& decoded : event.frames)
                ++(is_picture(decoded.frame.get()) ? pictures_queued_ : frames_queued_);
            queue_.push_back(std::move(event));
            ++read_events_;
        }
        changed_.notify_all();
        if (end || (may_move_clock && !wait_for_loop()))
            break;
    }
    std::unique_lock lock(lock_);
    reading_ended_ = true;
    changed_.notify_all();
    changed_.wait(lock, [this] { return loop_ended_; });
    lock.unlock();
    for (size_t i = 0; i < run_.input_streams.size(); ++i)
        if (run_.input_streams[i].decoding_needed)
            drain_at_end(run_, static_cast<int>(i), flushed_frames_[i]);
    lock.lock();
    flushed_ = true;
    changed_.notify_all();
}

bool SourceReader::next(SourceEvent& event) {
    std::unique_lock lock(lock_);
    done_events_ = taken_events_;
    changed_.notify_all();
    changed_.wait(lock, [this] { return !queue_.empty() || reading_ended_; });
    if (queue_.empty())
        return false;
    event = std::move(queue_.front());
    queue_.pop_front();
    for (const DecodedFrame& decoded : event.frames)
        --(is_picture(decoded.frame.get()) ? pictures_queued_ : frames_queued_);
    ++taken_events_;
    changed_.notify_all();
    return true;
}

void SourceReader::finish(std::vector<std::vector<DecodedFrame>>& held) {
    std::unique_lock lock(lock_);
    done_events_ = taken_events_;
    loop_ended_ = true;
    changed_.notify_all();
    changed_.wait(lock, [this] { return flushed_; });
    held.clear();
    held.resize(run_.input_streams.size());
    const auto keep = [&](DecodedFrame& decoded, size_t stream) {
        if (decoded.packet_number < taken_events_)
            held[stream].push_back(std::move(decoded));
    };
    for (SourceEvent& event : queue_)
        for (DecodedFrame& decoded : event.frames)
            keep(decoded, event.input_index);
    queue_.clear();
    for (size_t s = 0; s < flushed_frames_.size(); ++s)
        for (DecodedFrame& decoded : flushed_frames_[s])
            keep(decoded, s);
}
