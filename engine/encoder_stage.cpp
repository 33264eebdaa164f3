#include "encoder_stage.h"

extern "C" {
#include <libavutil/imgutils.h>
}

#include <pthread.h>
#include <string>

EncoderStage::EncoderStage(AVCodecContext* encoder, std::unique_ptr<FILE, FileClose> pass_log,
                           std::size_t in_hand)
    : frames(ItemRoom<EncoderInput>(in_hand)), packets(ItemRoom<EncodedPackets>(in_hand)),
      encoder_(encoder), pass_log_(std::move(pass_log)) {}

namespace {

FramePtr black_picture(const AVCodecContext* encoder) {
    FramePtr picture(av_frame_alloc());
    if (!picture)
        return nullptr;
    picture->format = encoder->pix_fmt;
    picture->width = encoder->width;
    picture->height = encoder->height;
    picture->pts = 0;
    if (av_frame_get_buffer(picture.get(), 0) < 0)
        return nullptr;
    const ptrdiff_t lines[4] = {picture->linesize[0], picture->linesize[1], picture->linesize[2],
                                picture->linesize[3]};
    av_image_fill_black(picture->data, lines, encoder->pix_fmt, encoder->color_range,
                        encoder->width, encoder->height);
    return picture;
}

} // namespace

void end_encoder(AVCodecContext* encoder, bool took_frame) {
    if (!took_frame) {
        if (encoder->codec_type != AVMEDIA_TYPE_VIDEO)
            return;
        FramePtr picture = black_picture(encoder);
        if (!picture || avcodec_send_frame(encoder, picture.get()) < 0)
            return;
    }
    avcodec_send_frame(encoder, nullptr); // refused once it has ended already
    for (PacketPtr packet(av_packet_alloc());
         packet && avcodec_receive_packet(encoder, packet.get()) >= 0;)
        av_packet_unref(packet.get());
}

bool EncoderStage::receive_packets(EncodedPackets& result) {
    for (;;) {
        PacketPtr packet(av_packet_alloc());
        const int received =
            packet ? avcodec_receive_packet(encoder_, packet.get()) : AVERROR(ENOMEM);
        // Some encoders (libvpx, libaom) give their first-pass statistics only once drained,
        // with no packet; the others give a line with each packet.
        if (received == AVERROR_EOF && !stats_written_)
            write_stats();
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
            return true;
        if (received < 0) {
            result.error = received;
            return false;
        }
        if (write_stats())
            stats_written_ = true;
        result.packets.push_back(std::move(packet));
    }
}

EncodedPackets EncoderStage::encode(const AVFrame* frame) {
    EncodedPackets result;
    result.flush = !frame;
    if (!frame && !took_frame_) {
        end_encoder(encoder_, false);
        return result;
    }
    int sent = avcodec_send_frame(encoder_, frame);
    // Full: it takes the frame once what it has ready is taken out.
    if (sent == AVERROR(EAGAIN) && receive_packets(result))
        sent = avcodec_send_frame(encoder_, frame);
    if (sent == AVERROR_EOF) // flushed already: nothing more to give
        return result;
    if (sent < 0) {
        if (result.error == 0)
            result.error = sent;
        return result;
    }
    result.sent = true;
    took_frame_ = took_frame_ || frame;
    receive_packets(result);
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
