#include "job_preset.h"

#include "named_option.h"
#include "option_parsers.h"
#include "video_encoder_settings.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

template <typename T> void store_if_set(T& field, const std::optional<T>& value) {
    if (value)
        field = *value;
}

// Writes the encoder's own quality, speed and deadline defaults.
void store_encoder_defaults(_JOB_BLOCK* job) {
    const AVCodec* encoder = job_video_encoder(job, static_cast<AVCodecID>(job->video_codec_id));
    const VideoEncoderRules* rules = video_encoder_rules(encoder);
    if (!rules)
        return;
    job->video_encoder_name = rules->encoder;
    job->video_quality = rules->quality_default;
    job->video_speed = rules->speed_default;
    job->video_deadline = rules->has_deadline ? "good" : "";
    job->video_profile.clear();
    job->video_level.clear();
}

double job_frame_rate(const _JOB_BLOCK* job) {
    return job->frame_rate_den > 0 ? static_cast<double>(job->frame_rate_num) / job->frame_rate_den
                                   : 0.0;
}

// A faster rate is divided by the smallest whole number that brings it within the limit, so
// that every kept picture is one of the source's (60 becomes 30, 50 becomes 25).
void limit_frame_rate(_JOB_BLOCK* job, int limit) {
    const double rate = job_frame_rate(job);
    if (rate <= limit || job->frame_rate_num <= 0)
        return;
    const int divisor = static_cast<int>(std::ceil(rate / limit - 1e-9));
    AVRational limited{job->frame_rate_num, job->frame_rate_den * divisor};
    av_reduce(&limited.num, &limited.den, limited.num, limited.den, INT_MAX);
    job->frame_rate_num = limited.num;
    job->frame_rate_den = limited.den;
}

// A picture larger than the limit in either direction is scaled down by one factor, to the
// nearest even numbers; `frame_aspect` stays, so the picture keeps its shape on the screen.
void limit_frame_size(_JOB_BLOCK* job, int max_width, int max_height) {
    const int width = job->frame_width;
    const int height = job->frame_height;
    if (width <= 0 || height <= 0 || (width <= max_width && height <= max_height))
        return;
    const double factor =
        std::min(static_cast<double>(max_width) / width, static_cast<double>(max_height) / height);
    const auto scaled = [factor](int length) {
        return std::max(2, 2 * static_cast<int>(std::lround(length * factor / 2)));
    };
    job->frame_width = scaled(width);
    job->frame_height = scaled(height);
}

void store_key_frame_interval(_JOB_BLOCK* job, int seconds) {
    constexpr int largest_group = 600;
    const double frames = std::floor(seconds * job_frame_rate(job));
    job->gop_size = std::clamp(static_cast<int>(frames), 1, largest_group);
}

} // namespace

void apply_preset(_JOB_BLOCK* job, const PresetRow& preset) {
    if (preset.video_codec)
        set_video_codec(job, preset.video_codec);
    if (preset.audio_codec)
        set_audio_codec(job, preset.audio_codec);
    if (preset.format)
        set_output_format(job, preset.format);

    if (preset.frame_size)
        set_frame_size(job, preset.frame_size);
    if (preset.frame_rate)
        set_frame_rate(job, preset.frame_rate);
    if (preset.gop_size)
        set_gop_size(job, preset.gop_size);
    if (preset.max_frame_width && preset.max_frame_height)
        limit_frame_size(job, *preset.max_frame_width, *preset.max_frame_height);
    if (preset.max_frame_rate)
        limit_frame_rate(job, *preset.max_frame_rate);
    if (preset.key_frame_seconds)
        store_key_frame_interval(job, *preset.key_frame_seconds);

    store_if_set(job->pixel_format, preset.pixel_format);
    store_if_set(job->video_disable, preset.video_disable);
    store_if_set(job->video_bitrate, preset.video_bitrate);
    store_if_set(job->rc_max_rate, preset.rc_max_rate);
    store_if_set(job->rc_min_rate, preset.rc_min_rate);
    store_if_set(job->rc_buffer_size, preset.rc_buffer_size);
    store_if_set(job->audio_bitrate, preset.audio_bitrate);
    store_if_set(job->audio_sample_rate, preset.audio_sample_rate);
    store_if_set(job->audio_channels, preset.audio_channels);
    store_if_set(job->mux_packet_size, preset.mux_packet_size);
    store_if_set(job->mux_rate, preset.mux_rate);
    store_if_set(job->mux_preload, preset.mux_preload);
    store_if_set(job->make_psp_thumbnail, preset.make_psp_thumbnail);
    if (preset.scan_offset)
        apply_named_option(job, "scan_offset", "");
    if (preset.encoder_defaults)
        store_encoder_defaults(job);
    if (preset.video_profile)
        job->video_profile = preset.video_profile;
    store_if_set(job->all_audio_tracks, preset.all_audio_tracks);
    store_if_set(job->faststart, preset.faststart);
    store_if_set(job->keep_source_metadata, preset.keep_source_metadata);
}
