/*
 * Runs the reading and encoding stages of a transcode on one thread or several, while encoded
 * packets are written on the thread that calls in. The caller takes events from next_event and
 * gives frames to hand_over, which queues them for the stream's encoder. order_ holds the stream
 * of each accepted input, and packets are written in that order, whichever encoder is done first.
 * finish_encoders belongs after the last hand_over, and the destructor ends the threads still
 * running.
 */
#include "scheduler.h"

#include "job_source.h"
#include "packet_writer.h"
#include "transcode_state.h"

#include <filesystem>

namespace {

// Frames a stream's encoder may have in hand before the loop waits for it: one picture
// keeps the loop and the picture encoder busy at once (each held picture is memory); sound
// frames are small and come several to a picture.
constexpr std::size_t PICTURES_IN_HAND = 1;
constexpr std::size_t SOUND_FRAMES_IN_HAND = 8;

// The decoder stage reads ahead from one source only, and only a regular file: a pipe or a
// device may block a read until the stop's signal, which reaches the run's own thread.
bool reads_one_regular_file(const TranscodeRun& run) {
    const std::vector<std::string> sources = job_sources(run.job);
    std::error_code error;
    return run.input_files.size() == 1 && sources.size() == 1 &&
           std::filesystem::is_regular_file(sources[0], error);
}

} // namespace

Scheduler::Layout Scheduler::choose_layout(const TranscodeRun& run) {
    if (!run.control->overlap_stages || run.job->thread_count == 1)
        return Layout::one_thread;
    return reads_one_regular_file(run) ? Layout::all_apart : Layout::encoders_apart;
}

Scheduler::Scheduler(TranscodeRun& run)
    : run_(run), layout_(choose_layout(run)), clock_(run.input_streams.size()),
      reader_(run, clock_, run.signals), next_times_(run.input_streams.size()),
      encoders_(run.output_streams.size()), in_hand_(run.output_streams.size(), 0),
      limit_(run.output_streams.size(), 0) {
    run.scheduler = this;
    for (std::size_t s = 0; s < encoders_.size(); ++s) {
        OutputStreamState& ost = run.output_streams[s];
        // A stream without encoding keeps a null stage and a limit of 0, so hand_over must not be
        // called for it.
        if (!ost.encoding_needed)
            continue;
        const bool video = ost.encoder()->codec_type == AVMEDIA_TYPE_VIDEO;
        limit_[s] = video ? PICTURES_IN_HAND : SOUND_FRAMES_IN_HAND;
        encoders_[s] =
            std::make_unique<EncoderStage>(ost.encoder(), std::move(ost.pass_log), limit_[s]);
    }
    if (layout_ == Layout::one_thread)
        return;
    for (const std::unique_ptr<EncoderStage>& encoder : encoders_)
        if (encoder)
            encoder_threads_.emplace_back([stage = encoder.get()] { stage->run(); });
    if (layout_ == Layout::all_apart)
        reader_thread_ = std::thread([this] { reader_.read_ahead(events_); });
}

Scheduler::~Scheduler() {
    // The clock and the queue are ended before the join, as a reader still waiting on either could
    // keep it from returning.
    clock_.loop_ended();
    events_.stop();
    if (reader_thread_.joinable())
        reader_thread_.join();
    end_encoder_threads();
    run_.scheduler = nullptr;
}

bool Scheduler::next_event(int input_file, SourceEvent& event) {
    for (std::size_t i = 0; i < next_times_.size(); ++i)
        next_times_[i] = run_.input_streams[i].next_pts;
    clock_.loop_done(events_taken_, next_times_);
    std::optional<SourceEvent> next;
    if (layout_ == Layout::all_apart) {
        next = events_.pop();
    } else {
        reader_.read_one(input_file, events_);
        next = events_.try_pop();
    }
    if (!next)
        return false;
    event = std::move(*next);
    ++events_taken_;
    return true;
}

void Scheduler::take_held_frames(std::vector<std::vector<DecodedFrame>>& held) {
    clock_.loop_ended();
    events_.stop();
    if (reader_thread_.joinable())
        reader_thread_.join();
    held.clear();
    held.resize(run_.input_streams.size());
    // Frames of packets the loop never took were never its to pass on.
    const auto keep = [&](DecodedFrame& decoded, std::size_t stream) {
        // A decoder can give out a frame some packets late, so an event not yet taken may hold a
        // frame of a packet that was. With 5 events taken, a frame of packet 4 is kept and one of
        // packet 5 dropped.
        if (decoded.packet_number < events_taken_)
            held[stream].push_back(std::move(decoded));
    };
    for (SourceEvent& event : events_.take_rest())
        for (DecodedFrame& decoded : event.frames)
            keep(decoded, event.input_index);
    // The reader thread has been joined, so the decoders can be drained here. Their frames go in
    // after the queued ones, which left the decoders earlier.
    std::vector<std::vector<DecodedFrame>> flushed;
    reader_.drain_decoders(flushed);
    for (std::size_t s = 0; s < flushed.size(); ++s)
        for (DecodedFrame& decoded : flushed[s])
            keep(decoded, s);
}

bool Scheduler::write_oldest(bool wait) {
    if (order_.empty())
        return false;
    const int stream = order_.front();
    EncoderStage& encoder = *encoders_[stream];
    // Only the front of order_ is looked at, so a finished encoder waits behind an unfinished one.
    // A waiting pop that returns nothing still uses up its entry, so the loops that wait come to
    // an end.
    std::optional<EncodedPackets> result = wait ? encoder.packets.pop() : encoder.packets.try_pop();
    if (!result && !wait)
        return false;
    order_.pop_front();
    --in_hand_[stream];
    if (result)
        run_.writer.write_encoded(run_.output_streams[stream], *result);
    return true;
}

void Scheduler::hand_over(OutputStreamState& ost, const AVFrame* frame) {
    // The index is the element's position, so ost must lie in run_.output_streams itself and not
    // be a copy.
    const auto stream = static_cast<std::size_t>(&ost - run_.output_streams.data());
    EncoderInput input;
    if (frame) {
        input.frame.reset(av_frame_clone(frame));
        if (!input.frame) {
            run_.writer.note_encoder_failure(ost.encoder()->codec_type == AVMEDIA_TYPE_VIDEO,
                                             AVERROR(ENOMEM));
            return;
        }
    }
    write_returned(false);
    // Room is made by writing the oldest results of whatever stream: with sound, sound, picture in
    // order_, a new picture waits for all three.
    while (in_hand_[stream] >= limit_[stream])
        write_oldest(true);
    EncoderStage& encoder = *encoders_[stream];
    // A refused input is not counted, so order_ and in_hand_ match what the encoders accepted.
    if (!encoder.frames.push(input))
        return;
    order_.push_back(static_cast<int>(stream));
    ++in_hand_[stream];
    if (layout_ != Layout::one_thread)
        return;
    encoder.encode_next();
    write_oldest(true);
}

void Scheduler::write_returned(bool everything) {
    while (write_oldest(everything))
        ;
}

void Scheduler::finish_encoders() {
    // This comes first, because end_encoder_threads stops the packet queues.
    write_returned(true);
    end_encoder_threads();
}

void Scheduler::end_encoder_threads() {
    for (const std::unique_ptr<EncoderStage>& encoder : encoders_) {
        if (!encoder)
            continue;
        encoder->frames.close();
        encoder->packets.stop();
    }
    for (std::thread& thread : encoder_threads_)
        thread.join();
    // The destructor calls this again after finish_encoders; the emptied list keeps a thread from
    // being joined twice.
    encoder_threads_.clear();
}
