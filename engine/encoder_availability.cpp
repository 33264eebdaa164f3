/*
 * Decides whether an encoder is usable by really opening it with small, plain settings. Encoders
 * that show no sign of needing a device are accepted without that trial; the others are tried
 * under a lock and the answer is remembered by encoder pointer. The search by codec id walks the
 * library's list and puts the same question to its candidates.
 */
#include "encoder_availability.h"

#include "ffmpeg_ptr.h"

#include <map>
#include <mutex>
#include <string_view>

namespace {

// The encoders that depend on a device: the wrappers of software libraries are named after
// them ("libx264"), those of device frameworks not ("qsv"); OpenMAX's carry no mark but
// their names.
bool needs_a_device(const AVCodec* encoder) {
    return (encoder->capabilities & (AV_CODEC_CAP_HARDWARE | AV_CODEC_CAP_HYBRID)) ||
           (encoder->wrapper_name && !std::string_view(encoder->wrapper_name).starts_with("lib")) ||
           std::string_view(encoder->name).ends_with("_omx");
}

bool opens_at_a_tiny_size(const AVCodec* encoder) {
    CodecContextPtr context(avcodec_alloc_context3(encoder));
    if (!context)
        return false;
    context->time_base = {1, 25};
    context->framerate = {25, 1};
    if (encoder->type == AVMEDIA_TYPE_VIDEO) {
        context->width = 64;
        context->height = 64;
        // The first listed format is one the encoder declares it takes, so a refusal does not come
        // from an unsupported format; the fixed value serves encoders without a list.
        context->pix_fmt = encoder->pix_fmts ? encoder->pix_fmts[0] : AV_PIX_FMT_YUV420P;
    } else if (encoder->type == AVMEDIA_TYPE_AUDIO) {
        context->sample_fmt = encoder->sample_fmts ? encoder->sample_fmts[0] : AV_SAMPLE_FMT_S16;
        context->sample_rate =
            encoder->supported_samplerates ? encoder->supported_samplerates[0] : 48000;
        if (encoder->ch_layouts)
            av_channel_layout_copy(&context->ch_layout, &encoder->ch_layouts[0]);
        else
            av_channel_layout_default(&context->ch_layout, 2);
        // Replaces the 1/25 set above with one tick per sample, such as 1/48000 when the encoder
        // lists no rates.
        context->time_base = {1, context->sample_rate};
    }
    // Its complaints are no news to the user: the encoder is simply not offered.
    context->log_level_offset = 1000;
    return avcodec_open2(context.get(), encoder, nullptr) >= 0;
}

} // namespace

bool encoder_opens_here(const AVCodec* encoder) {
    if (!encoder || !av_codec_is_encoder(encoder))
        return false;
    if (!needs_a_device(encoder))
        return true;
    static std::mutex lock;
    static std::map<const AVCodec*, bool> known;
    // Held through the trial as well, so two threads asking about one encoder do not both open it:
    // the second waits, then finds the answer.
    std::lock_guard guard(lock);
    const auto found = known.find(encoder);
    if (found != known.end())
        return found->second;
    const bool opens = opens_at_a_tiny_size(encoder);
    known.emplace(encoder, opens);
    return opens;
}

const AVCodec* first_encoder_opening_here(AVCodecID codec_id) {
    const AVCodec* experimental = nullptr;
    void* state = nullptr;
    while (const AVCodec* codec = av_codec_iterate(&state)) {
        if (codec->id != codec_id || !av_codec_is_encoder(codec) || !encoder_opens_here(codec))
            continue;
        if (!(codec->capabilities & AV_CODEC_CAP_EXPERIMENTAL))
            return codec;
        // Only the first experimental encoder is kept, and it is returned only if the walk ends
        // without finding another kind.
        if (!experimental)
            experimental = codec;
    }
    return experimental;
}
