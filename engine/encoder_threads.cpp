#include "encoder_threads.h"

#include "packet_writer.h"
#include "transcode_state.h"

#include <pthread.h>
#include <string>

namespace {

// Frames a stream's encoder may have in hand before the loop waits for it: one picture
// keeps the loop and the picture encoder busy at once (each held picture is memory); sound
// frames are small and come several to a picture.
constexpr int PICTURES_IN_HAND = 1;
constexpr int SOUND_FRAMES_IN_HAND = 8;

// Named after its encoder, so that thread lists and profiles tell the stages apart.
void name_this_thread(const AVCodecContext* encoder) {
    std::string name = std::string("encode ") + (encoder->codec ? encoder->codec->name : "");
    name.resize(std::min<size_t>(name.size(), 15)); // the system's limit
    pthread_setname_np(pthread_self(), name.c_str());
}

} // namespace

EncoderThreads::EncoderThreads(TranscodeRun& run) : run_(run), workers_(run.output_streams.size()) {
    for (size_t s = 0; s < workers_.size(); ++s) {
        const bool video = run.output_streams[s].encoder()->codec_type == AVMEDIA_TYPE_VIDEO;
        workers_[s].limit = video ? PICTURES_IN_HAND : SOUND_FRAMES_IN_HAND;
    }
    // Started once every worker's entry exists: each thread reads only its own.
    for (size_t s = 0; s < workers_.size(); ++s)
        if (run.output_streams[s].encoding_needed)
            workers_[s].thread = std::thread([this, s] { encode(static_cast<int>(s)); });
}

EncoderThreads::~EncoderThreads() {
    {
        std::lock_guard guard(lock_);
        closing_ = true;
    }
    changed_.notify_all();
    for (Worker& worker : workers_)
        if (worker.thread.joinable())
            worker.thread.join();
}

void EncoderThreads::encode(int stream) {
    OutputStreamState& ost = run_.output_streams[stream];
    Worker& worker = workers_[stream];
    name_this_thread(ost.encoder());
    std::unique_lock lock(lock_);
    for (;;) {
        changed_.wait(lock, [&] { return closing_ || !worker.pending.empty(); });
        if (worker.pending.empty())
            return;
        Request* request = worker.pending.front();
        worker.pending.pop_front();
        lock.unlock();
        EncodedPackets result = encode_frame(ost, request->frame.get());
        lock.lock();
        request->result = std::move(result);
        request->done = true;
        changed_.notify_all();
    }
}

void EncoderThreads::write_oldest(std::unique_lock<std::mutex>& lock) {
    changed_.wait(lock, [&] { return order_.front()->done; });
    std::unique_ptr<Request> request = std::move(order_.front());
    order_.pop_front();
    lock.unlock();
    OutputStreamState& ost = run_.output_streams[request->stream];
    write_encoded(run_, ost, !request->frame, request->result);
    lock.lock();
    --workers_[request->stream].in_hand;
}

void EncoderThreads::hand_over(OutputStreamState& ost, const AVFrame* frame) {
    auto request = std::make_unique<Request>();
    request->stream = static_cast<int>(&ost - run_.output_streams.data());
    if (frame) {
        request->frame.reset(av_frame_clone(frame));
        if (!request->frame)
            return;
    }
    Worker& worker = workers_[request->stream];
    std::unique_lock lock(lock_);
    while (!order_.empty() && order_.front()->done)
        write_oldest(lock);
    while (worker.in_hand >= worker.limit)
        write_oldest(lock);
    ++worker.in_hand;
    worker.pending.push_back(request.get());
    order_.push_back(std::move(request));
    changed_.notify_all();
}

void EncoderThreads::write_returned(bool everything) {
    std::unique_lock lock(lock_);
    while (!order_.empty() && (everything || order_.front()->done))
        write_oldest(lock);
}
