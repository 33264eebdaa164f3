#include "encoder_stage.h"

#include <pthread.h>
#include <string>

EncoderStage::EncoderStage(AVCodecContext* encoder, std::unique_ptr<FILE, FileClose> pass_log,
                           std::size_t in_hand)
    : frames(ItemRoom<EncoderInput>(in_hand)), packets(ItemRoom<EncodedPackets>(in_hand)),
      encoder_(encoder), pass_log_(std::move(pass_log)) {}

EncodedPackets EncoderStage::encode(const AVFrame* frame) {
    EncodedPackets result;
    result.flush = !frame;
    if (avcodec_send_frame(encoder_, frame) < 0)
        return result;
    result.sent = true;
    for (;;) {
        PacketPtr packet(av_packet_alloc());
        const int received = packet ? avcodec_receive_packet(encoder_, packet.get()) : -1;
        // Some encoders (libvpx, libaom) give their first-pass statistics only once drained,
        // with no packet; the others give a line with each packet.
        if (received == AVERROR_EOF && !stats_written_)
            write_stats();
        if (received < 0)
            break;
        if (write_stats())
            stats_written_ = true;
        result.packets.push_back(std::move(packet));
    }
    return result;
}

bool EncoderStage::write_stats() {
    if (!pass_log_ || !encoder_->stats_out)
        return false;
    std::fputs(encoder_->stats_out, pass_log_.get());
    return true;
}

bool EncoderStage::encode_next() {
    std::optional<EncoderInput> input = frames.pop();
    if (!input)
        return false;
    EncodedPackets result = encode(input->frame.get());
    input.reset(); // the picture's memory is not held while its packets wait
    packets.push(result);
    return true;
}

void EncoderStage::run() {
    // Named after its encoder, so that thread lists and profiles tell the stages apart.
    std::string name = std::string("encode ") + (encoder_->codec ? encoder_->codec->name : "");
    name.resize(std::min<size_t>(name.size(), 15)); // the system's limit
    pthread_setname_np(pthread_self(), name.c_str());
    while (encode_next())
        ;
}
