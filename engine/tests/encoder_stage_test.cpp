// An encoder stage on a real encoder: what the library returns reaches the packet writer,
// its refusals with their reason, its ordinary "again" and "end" without one.

#include "encoder_stage.h"

#include <gtest/gtest.h>
#include <string>

namespace {

CodecContextPtr open_sound_encoder() {
    // MP2 takes frames of a fixed size, which avcodec_open2 stores in frame_size; the test derives
    // its sample counts from that value, so the encoder has to be open first.
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MP2);
    CodecContextPtr encoder(avcodec_alloc_context3(codec));
    encoder->sample_rate = 44100;
    encoder->sample_fmt = AV_SAMPLE_FMT_S16;
    encoder->bit_rate = 128000;
    av_channel_layout_default(&encoder->ch_layout, 2);
    encoder->time_base = {1, 44100};
    EXPECT_EQ(avcodec_open2(encoder.get(), codec, nullptr), 0);
    return encoder;
}

FramePtr silence(const AVCodecContext* encoder, int samples, int64_t pts) {
    FramePtr frame(av_frame_alloc());
    frame->format = encoder->sample_fmt;
    frame->nb_samples = samples;
    frame->sample_rate = encoder->sample_rate;
    frame->pts = pts;
    EXPECT_EQ(av_channel_layout_copy(&frame->ch_layout, &encoder->ch_layout), 0);
    // The buffer is sized from the format, sample count and layout, so these have to be set before
    // this call.
    EXPECT_EQ(av_frame_get_buffer(frame.get(), 0), 0);
    av_samples_set_silence(frame->extended_data, 0, samples, 2, AV_SAMPLE_FMT_S16);
    return frame;
}

// Push, encode and pop run in turn on the calling thread, so one input's result is taken before
// the next goes in. A null frame is the flush. Without a result the expectation fails and an empty
// value is returned, so the caller never reads an empty optional.
EncodedPackets encode(EncoderStage& stage, FramePtr frame) {
    EncoderInput input{std::move(frame)};
    EXPECT_TRUE(stage.frames.push(input));
    EXPECT_TRUE(stage.encode_next());
    std::optional<EncodedPackets> result = stage.packets.try_pop();
    EXPECT_TRUE(result.has_value());
    return result ? std::move(*result) : EncodedPackets{};
}

struct Step {
    std::string what;
    int samples; // 0: the flush
    bool sent;
    // Zero does not mean the input was taken: the second flush has sent false and error 0.
    int error;
    bool packets;
};

// Each step is handed to the same encoder in turn.
TEST(EncoderStage, TellsWhatTheEncoderTookAndWhyItRefused) {
    CodecContextPtr encoder = open_sound_encoder();
    const int size = encoder->frame_size;
    EncoderStage stage(encoder.get(), nullptr, 1);
    // The order matters: the frame after the refused one shows that the encoder is still usable,
    // and the flushes come last because a flushed encoder takes no further frames.
    const Step steps[] = {
        {"a frame of the encoder's size", size, true, 0, true},
        {"a frame larger than the encoder takes", size + 1, false, AVERROR(EINVAL), false},
        {"a frame after the refused one", size, true, 0, true},
        {"the flush", 0, true, 0, false},
        {"a second flush: the encoder has ended", 0, false, 0, false},
    };
    int64_t pts = 0;
    for (const Step& step : steps) {
        FramePtr frame = step.samples ? silence(encoder.get(), step.samples, pts) : nullptr;
        // A refused frame advances the time too: with a size of 1152 the three frames start at 0,
        // 1152 and 2305.
        pts += step.samples;
        const EncodedPackets result = encode(stage, std::move(frame));
        EXPECT_EQ(result.flush, step.samples == 0) << step.what;
        EXPECT_EQ(result.sent, step.sent) << step.what;
        EXPECT_EQ(result.error, step.error) << step.what;
        EXPECT_EQ(!result.packets.empty(), step.packets) << step.what;
    }
}

} // namespace
