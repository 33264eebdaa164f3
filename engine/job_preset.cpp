#include "job_preset.h"

#include "named_option.h"
#include "option_parsers.h"
#include "video_encoder_settings.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

namespace {

template <typename T> void store_if_set(T& field, const std::optional<T>& value) {
    if (value)
        field = *value;
}

// The preset's texts and the option parsers that read them, in order: codecs and format,
// then the size, rate and group size.
using TextParser = void (*)(_JOB_BLOCK*, const char*);
constexpr std::pair<const char * PresetRow::*, TextParser> preset_texts[] = {
    {&PresetRow::video_codec, set_video_codec}, {&PresetRow::audio_codec, set_audio_codec},
    {&PresetRow::format, set_output_format},    {&PresetRow::frame_size, set_frame_size},
    {&PresetRow::frame_rate, set_frame_rate},   {&PresetRow::gop_size, set_gop_size},
};

// The preset's whole numbers and the job's fields they set.
constexpr std::pair<std::optional<int> PresetRow::*, int _JOB_BLOCK::*> preset_numbers[] = {
    {&PresetRow::pixel_format, &_JOB_BLOCK::pixel_format},
    {&PresetRow::video_disable, &_JOB_BLOCK::video_disable},
    {&PresetRow::video_bitrate, &_JOB_BLOCK::video_bitrate},
    {&PresetRow::rc_max_rate, &_JOB_BLOCK::rc_max_rate},
    {&PresetRow::rc_min_rate, &_JOB_BLOCK::rc_min_rate},
    {&PresetRow::rc_buffer_size, &_JOB_BLOCK::rc_buffer_size},
    {&PresetRow::audio_bitrate, &_JOB_BLOCK::audio_bitrate},
    {&PresetRow::audio_sample_rate, &_JOB_BLOCK::audio_sample_rate},
    {&PresetRow::audio_channels, &_JOB_BLOCK::audio_channels},
    {&PresetRow::mux_packet_size, &_JOB_BLOCK::mux_packet_size},
    {&PresetRow::mux_rate, &_JOB_BLOCK::mux_rate},
    {&PresetRow::make_psp_thumbnail, &_JOB_BLOCK::make_psp_thumbnail},
    {&PresetRow::all_audio_tracks, &_JOB_BLOCK::all_audio_tracks},
    {&PresetRow::faststart, &_JOB_BLOCK::faststart},
    {&PresetRow::keep_source_metadata, &_JOB_BLOCK::keep_source_metadata},
    {&PresetRow::keep_surround, &_JOB_BLOCK::keep_surround},
    {&PresetRow::keep_source_times, &_JOB_BLOCK::keep_source_times},
};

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
    for (const auto& [text, parse] : preset_texts)
        if (preset.*text)
            parse(job, preset.*text);
    if (preset.max_frame_width && preset.max_frame_height)
        limit_frame_size(job, *preset.max_frame_width, *preset.max_frame_height);
    const AVRational rate_before{job->frame_rate_num, job->frame_rate_den};
    if (preset.max_frame_rate)
        limit_frame_rate(job, *preset.max_frame_rate);
    // A rate the preset sets or lowers is made constant, with dropped pictures.
    const bool rate_changed = preset.frame_rate || job->frame_rate_num != rate_before.num ||
                              job->frame_rate_den != rate_before.den;
    if (preset.key_frame_seconds)
        store_key_frame_interval(job, *preset.key_frame_seconds);

    for (const auto& [number, field] : preset_numbers)
        store_if_set(job->*field, preset.*number);
    store_if_set(job->mux_preload, preset.mux_preload);
    if (rate_changed)
        job->keep_source_times = 0;
    if (preset.scan_offset)
        apply_named_option(job, "scan_offset", "");
    if (preset.encoder_defaults)
        store_encoder_defaults(job);
    if (preset.video_profile)
        job->video_profile = preset.video_profile;
}
