#include "sound_layout.h"

extern "C" {
#include <libavutil/channel_layout.h>
}

#include <algorithm>
#include <climits>
#include <cstdio>
#include <string_view>

namespace {

bool listed(const AVCodec* encoder, const AVChannelLayout& layout) {
    for (const AVChannelLayout* entry = encoder->ch_layouts; entry->nb_channels; ++entry)
        if (!av_channel_layout_compare(entry, &layout))
            return true;
    return false;
}

// The source's own layout goes to the encoder when it is a real one the encoder takes.
// Opus and AAC code one order of each count, the count's default (Opus's mapping family 1,
// AAC's channel configurations): any other (5.1 with side channels, say) is mapped onto
// it, else an AAC decoder would find no layout at all.
bool takes_source_layout(const AVCodec* encoder, AVCodecID id, const AVChannelLayout& source) {
    if (source.order != AV_CHANNEL_ORDER_NATIVE)
        return false;
    if (encoder && encoder->ch_layouts)
        return listed(encoder, source);
    if (id != AV_CODEC_ID_OPUS && id != AV_CODEC_ID_AAC)
        return true;
    AVChannelLayout coded{};
    av_channel_layout_default(&coded, source.nb_channels);
    const bool same = !av_channel_layout_compare(&coded, &source);
    av_channel_layout_uninit(&coded);
    return same;
}

} // namespace

int most_channels(const AVCodec* encoder, AVCodecID id) {
    if (encoder && encoder->ch_layouts) {
        int most = 0;
        for (const AVChannelLayout* layout = encoder->ch_layouts; layout->nb_channels; ++layout)
            most = std::max(most, layout->nb_channels);
        return most;
    }
    switch (id) {
    case AV_CODEC_ID_FLAC:
    case AV_CODEC_ID_AAC:
        return 8;
    // The library's own Opus encoder makes stereo only; libopus maps up to 8 channels.
    case AV_CODEC_ID_OPUS:
        return encoder && std::string_view(encoder->name) == "libopus" ? 8 : 2;
    default:
        return 2;
    }
}

void choose_channel_layout(AVCodecContext* context, int channels, const AVCodec* encoder) {
    av_channel_layout_uninit(&context->ch_layout);
    av_channel_layout_default(&context->ch_layout, channels);
    if (!encoder || !encoder->ch_layouts)
        return;
    const AVChannelLayout* first_of_count = nullptr;
    for (const AVChannelLayout* layout = encoder->ch_layouts; layout->nb_channels; ++layout) {
        if (!av_channel_layout_compare(layout, &context->ch_layout))
            return;
        if (!first_of_count && layout->nb_channels == channels)
            first_of_count = layout;
    }
    if (first_of_count)
        av_channel_layout_copy(&context->ch_layout, first_of_count);
}

std::string fit_sound_channels(const _JOB_BLOCK* job, AVCodecContext* encoder, const AVCodec* codec,
                               const AVCodecParameters* source, int chosen_channels,
                               bool first_track) {
    const int source_channels = source->ch_layout.nb_channels;
    int asked = job->audio_channels > 0 ? job->audio_channels : source_channels;
    // Another track of the source keeps its own count unless the job asked for one.
    if (job->keep_surround && !first_track && job->audio_channels == chosen_channels)
        asked = source_channels;
    if (asked <= 0)
        asked = 2;
    const bool many_channels_allowed =
        encoder->codec_id == AV_CODEC_ID_AC3 || encoder->codec_id == AV_CODEC_ID_DTS;
    const int most = job->keep_surround      ? most_channels(codec, encoder->codec_id)
                     : many_channels_allowed ? INT_MAX
                                             : 2;
    const int channels = std::min(asked, most);
    if (channels == source_channels &&
        takes_source_layout(codec, encoder->codec_id, source->ch_layout)) {
        av_channel_layout_uninit(&encoder->ch_layout);
        av_channel_layout_copy(&encoder->ch_layout, &source->ch_layout);
    } else {
        choose_channel_layout(encoder, channels, codec);
    }
    if (source_channels <= 0 || channels == source_channels)
        return {};
    char change[96];
    std::snprintf(change, sizeof change,
                  channels < source_channels ? "%d channels mixed down to %d"
                                             : "%d channels up-mixed to %d",
                  source_channels, channels);
    return change;
}
