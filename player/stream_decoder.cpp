/*
 * Opens a decoder for one stream and feeds it packets under the caller's lock. A failure at any
 * step of opening returns an empty pointer, which callers must test.
 */
#include "stream_decoder.h"

CodecContextPtr open_stream_decoder(const AVStream& stream) {
    const AVCodec* codec = avcodec_find_decoder(stream.codecpar->codec_id);
    if (!codec)
        return {};
    CodecContextPtr context(avcodec_alloc_context3(codec));
    if (!context || avcodec_parameters_to_context(context.get(), stream.codecpar) < 0)
        return {};
    context->pkt_timebase = stream.time_base;
    context->workaround_bugs = FF_BUG_AUTODETECT;
    context->lowres = 0;
    context->idct_algo = FF_IDCT_AUTO;
    context->skip_frame = AVDISCARD_DEFAULT;
    context->skip_idct = AVDISCARD_DEFAULT;
    context->skip_loop_filter = AVDISCARD_DEFAULT;
    context->err_recognition = AV_EF_CAREFUL;
    context->error_concealment = FF_EC_GUESS_MVS | FF_EC_DEBLOCK;
    context->thread_count = 1;
    if (avcodec_open2(context.get(), codec, nullptr) < 0)
        return {};
    return context;
}

void send_to_decoder(std::mutex& lock, const CodecContextPtr& decoder, const AVPacket* packet) {
    std::lock_guard guard(lock);
    // A null packet starts draining, after which the decoder refuses packets with AVERROR_EOF. A
    // real packet that meets this, as after a seek back from the end, flushes the decoder and is
    // sent again.
    if (avcodec_send_packet(decoder.get(), packet) == AVERROR_EOF && packet) {
        avcodec_flush_buffers(decoder.get());
        avcodec_send_packet(decoder.get(), packet);
    }
}
