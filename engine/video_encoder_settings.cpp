/*
 * Holds the table of what each of five video encoders accepts and works from it in three steps: a
 * check of the job's settings, a sentence for a refused one, and the transfer of the settings to
 * an encoder context. All three look up the encoder's row by name first, and an encoder without a
 * row passes the check, gets the general text of the result code and is left unchanged. The check
 * returns only a result code, so the sentence is found by testing the job again; the two must
 * change together. Encoder selection is here too, since the chosen encoder decides which row
 * applies.
 */
#include "video_encoder_settings.h"

#include "encoder_availability.h"

extern "C" {
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// The order of this list and of those below is the order in which joined() shows the names in
// refusal messages.
constexpr std::array<const char*, 10> x26x_presets = {
    "ultrafast", "superfast", "veryfast", "faster",   "fast",
    "medium",    "slow",      "slower",   "veryslow", "placebo"};
// The full list and its 8-bit list work as a pair: what stands only in the full one counts as a
// 10-bit profile. Here that leaves "high10", and for x265 "main10". A new 8-bit profile has to go
// into both lists.
constexpr std::array<const char*, 4> x264_profiles = {"baseline", "main", "high", "high10"};
constexpr std::array<const char*, 3> x264_8bit_profiles = {"baseline", "main", "high"};
constexpr std::array<const char*, 2> x265_profiles = {"main", "main10"};
constexpr std::array<const char*, 1> x265_8bit_profiles = {"main"};
constexpr std::array<const char*, 20> h264_levels = {
    "1",   "1b", "1.1", "1.2", "1.3", "2",   "2.1", "2.2", "3",   "3.1",
    "3.2", "4",  "4.1", "4.2", "5",   "5.1", "5.2", "6",   "6.1", "6.2"};
constexpr std::array<const char*, 13> hevc_levels = {"1", "2",   "2.1", "3", "3.1", "4",  "4.1",
                                                     "5", "5.1", "5.2", "6", "6.1", "6.2"};
constexpr std::array<const char*, 14> vp9_levels = {"1",   "1.1", "2",   "2.1", "3", "3.1", "4",
                                                    "4.1", "5",   "5.1", "5.2", "6", "6.1", "6.2"};
constexpr std::array<const char*, 3> vp9_deadlines = {"good", "best", "realtime"};

// The spans point at the constant arrays above, which live as long as the program, so callers may
// keep a pointer to a row. An empty profile or level list makes the check refuse any value given
// for that setting. For preset names the two speed limits are unused and stay 0.
const VideoEncoderRules rules_table[] = {
    {.encoder = "libx264",
     .quality_option = "crf",
     .quality_min = 0,
     .quality_max = 51,
     .quality_default = 23,
     .speed_kind = SpeedKind::names,
     .speed_option = "preset",
     .speed_names = x26x_presets,
     .speed_min = 0,
     .speed_max = 0,
     .speed_default = "medium",
     .has_deadline = false,
     .profiles = x264_profiles,
     .levels = h264_levels,
     .profiles_8bit_only = x264_8bit_profiles},
    {.encoder = "libx265",
     .quality_option = "crf",
     .quality_min = 0,
     .quality_max = 51,
     .quality_default = 28,
     .speed_kind = SpeedKind::names,
     .speed_option = "preset",
     .speed_names = x26x_presets,
     .speed_min = 0,
     .speed_max = 0,
     .speed_default = "medium",
     .has_deadline = false,
     .profiles = x265_profiles,
     .levels = hevc_levels,
     .profiles_8bit_only = x265_8bit_profiles},
    // VP9's profile follows from the pixel format; libvpx sets it itself.
    {.encoder = "libvpx-vp9",
     .quality_option = "crf",
     .quality_min = 0,
     .quality_max = 63,
     .quality_default = 31,
     .speed_kind = SpeedKind::number,
     .speed_option = "cpu-used",
     .speed_names = {},
     .speed_min = -8,
     .speed_max = 8,
     .speed_default = "4",
     .has_deadline = true,
     .profiles = {},
     .levels = vp9_levels,
     .profiles_8bit_only = {}},
    // The library's SVT-AV1 wrapper reads a quality of 0 as "none given".
    {.encoder = "libsvtav1",
     .quality_option = "crf",
     .quality_min = 1,
     .quality_max = 63,
     .quality_default = 35,
     .speed_kind = SpeedKind::number,
     .speed_option = "preset",
     .speed_names = {},
     .speed_min = 0,
     .speed_max = 13,
     .speed_default = "8",
     .has_deadline = false,
     .profiles = {},
     .levels = {},
     .profiles_8bit_only = {}},
    {.encoder = "libaom-av1",
     .quality_option = "crf",
     .quality_min = 0,
     .quality_max = 63,
     .quality_default = 32,
     .speed_kind = SpeedKind::number,
     .speed_option = "cpu-used",
     .speed_names = {},
     .speed_min = 0,
     .speed_max = 8,
     .speed_default = "6",
     .has_deadline = false,
     .profiles = {},
     .levels = {},
     .profiles_8bit_only = {}},
};

// Compares the text itself, with case, so "Main" is not "main". An empty list holds nothing, and
// an empty value is in none of the lists here.
bool listed(std::span<const char* const> list, const std::string& value) {
    return std::any_of(list.begin(), list.end(), [&](const char* entry) { return value == entry; });
}

// Three entries give "good, best or realtime", two give "main or main10", one stands alone and an
// empty list gives an empty text.
std::string joined(std::span<const char* const> list) {
    std::string text;
    for (size_t i = 0; i < list.size(); ++i) {
        if (i > 0)
            text += i + 1 == list.size() ? " or " : ", ";
        text += list[i];
    }
    return text;
}

// A whole number in the encoder's range, written without anything after it.
bool speed_number_fits(const VideoEncoderRules& rules, const std::string& text) {
    // strtol sets errno on overflow but does not clear it on success, so a value left by an
    // earlier call would refuse a good number.
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    // An empty text needs its own test: strtol stops at its end at once and returns 0, which is
    // inside several ranges. "4x" is refused because the end pointer stops at the "x".
    return !text.empty() && end && *end == '\0' && errno == 0 && value >= rules.speed_min &&
           value <= rules.speed_max;
}

// x264's second pass refuses its quality mode: two passes share out a bit rate.
bool without_two_pass_quality(const VideoEncoderRules& rules) {
    return std::strcmp(rules.encoder, "libx264") == 0;
}

bool quality_set(const _JOB_BLOCK* job) {
    return job->video_quality != VIDEO_QUALITY_UNSET;
}

bool encoder_has_format(const AVCodec* encoder, int pixel_format) {
    // An encoder that lists no formats is taken to accept the format; there is nothing to check
    // against.
    if (!encoder->pix_fmts)
        return true;
    for (const AVPixelFormat* format = encoder->pix_fmts; *format != AV_PIX_FMT_NONE; ++format)
        if (*format == pixel_format)
            return true;
    return false;
}

// Tells whether a fractional quality can be handed over as it is. An option that is not found
// counts as not an integer.
bool option_is_integer(const AVCodecContext* encoder, const char* name) {
    const AVOption* option =
        av_opt_find(const_cast<AVCodecContext*>(encoder), name, nullptr, 0, AV_OPT_SEARCH_CHILDREN);
    return option && option->type == AV_OPT_TYPE_INT;
}

// The quality, speed and similar options belong to the encoder's private data, which the child
// search reaches. It looks there before the context itself, so a private "profile" or "level" wins
// over the general option of the same name. A refusal by the library is not reported, so values
// should have passed check_video_encoder_settings first.
void set_option(AVCodecContext* encoder, const char* name, const char* value) {
    av_opt_set(encoder, name, value, AV_OPT_SEARCH_CHILDREN);
}

// Taking the array by reference keeps its size known to sizeof. 23 becomes "23" and 23.5 becomes
// "23.5"; the result is the caller's own buffer.
char* format_number(char (&text)[32], float value) {
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return text;
}

} // namespace

const VideoEncoderRules* video_encoder_rules(const char* encoder_name) {
    if (!encoder_name)
        return nullptr;
    for (const VideoEncoderRules& rules : rules_table)
        if (std::strcmp(rules.encoder, encoder_name) == 0)
            return &rules;
    return nullptr;
}

const VideoEncoderRules* video_encoder_rules(const AVCodec* encoder) {
    return encoder ? video_encoder_rules(encoder->name) : nullptr;
}

const AVCodec* job_video_encoder(const _JOB_BLOCK* job, AVCodecID codec_id) {
    if (!job->video_encoder_name.empty()) {
        const AVCodec* named = avcodec_find_encoder_by_name(job->video_encoder_name.c_str());
        // A named encoder of another codec, such as "libx264" for an HEVC job, or one that does
        // not open here, is passed over without an error.
        if (named && named->id == codec_id && encoder_opens_here(named))
            return named;
    }
    return preferred_encoder(codec_id);
}

const AVCodec* preferred_encoder(AVCodecID codec_id) {
    if (codec_id == AV_CODEC_ID_AV1)
        if (const AVCodec* svt = avcodec_find_encoder_by_name("libsvtav1"))
            return svt;
    return first_encoder_opening_here(codec_id);
}

bool is_ten_bit_profile(const VideoEncoderRules& rules, const std::string& profile) {
    // Both tests are needed: a profile the encoder does not know is missing from the 8-bit list
    // too, and must not count as 10-bit.
    return listed(rules.profiles, profile) && !listed(rules.profiles_8bit_only, profile);
}

bool is_high_bit_depth(int pixel_format) {
    const AVPixFmtDescriptor* descriptor =
        av_pix_fmt_desc_get(static_cast<AVPixelFormat>(pixel_format));
    // The first component stands for the whole format: a depth of 10 gives true, 8 gives false. An
    // unknown format has no descriptor and gives false.
    return descriptor && descriptor->nb_components > 0 && descriptor->comp[0].depth > 8;
}

int check_video_encoder_settings(const _JOB_BLOCK* job, const AVCodec* encoder) {
    const VideoEncoderRules* rules = video_encoder_rules(encoder);
    if (!rules)
        return RESULT_SUCCESS;
    if (quality_set(job) &&
        (job->video_quality < rules->quality_min || job->video_quality > rules->quality_max))
        return RESULT_VIDEO_QUALITY;
    // The range was tested just before, but in a two-pass job this encoder refuses even a quality
    // inside it.
    if (quality_set(job) && job->pass != 0 && without_two_pass_quality(*rules))
        return RESULT_VIDEO_QUALITY;
    if (!job->video_speed.empty()) {
        const bool known = rules->speed_kind == SpeedKind::names
                               ? listed(rules->speed_names, job->video_speed)
                               : speed_number_fits(*rules, job->video_speed);
        if (!known)
            return RESULT_VIDEO_SPEED;
    }
    // A deadline shares the result code of the speed; video_setting_refusal tests the deadline
    // again to tell them apart.
    if (!job->video_deadline.empty() &&
        (!rules->has_deadline || !listed(vp9_deadlines, job->video_deadline)))
        return RESULT_VIDEO_SPEED;
    if (!job->video_profile.empty() && !listed(rules->profiles, job->video_profile))
        return RESULT_VIDEO_PROFILE;
    if (!job->video_level.empty() && !listed(rules->levels, job->video_level))
        return RESULT_VIDEO_LEVEL;
    // A negative pixel format means there is no depth to compare, so neither depth test runs. With
    // a high-depth format, libx264 refuses "high" but accepts an empty profile, which is in no
    // list.
    if (job->pixel_format >= 0 && is_high_bit_depth(job->pixel_format)) {
        if (!encoder_has_format(encoder, job->pixel_format))
            return RESULT_VIDEO_BIT_DEPTH;
        if (listed(rules->profiles_8bit_only, job->video_profile))
            return RESULT_VIDEO_PROFILE;
    } else if (job->pixel_format >= 0 && is_ten_bit_profile(*rules, job->video_profile)) {
        return RESULT_VIDEO_PROFILE; // the encoder would quietly write its 8-bit profile
    }
    return RESULT_SUCCESS;
}

std::string video_setting_refusal(const _JOB_BLOCK* job, const AVCodec* encoder, int code) {
    const VideoEncoderRules* rules = video_encoder_rules(encoder);
    if (!rules)
        return result_code_text(code);
    const std::string name = rules->encoder;
    char text[256];
    switch (code) {
    case RESULT_VIDEO_QUALITY:
        // Comes before the range sentence because no other number would help in such a job.
        if (job->pass != 0 && without_two_pass_quality(*rules))
            return "Quality (CRF): " + name +
                   " shares out a video bit rate over two passes, not a quality.";
        // A quality of 70 for VP9 gives "Quality (CRF) 70: libvpx-vp9 takes 0 to 63."
        std::snprintf(text, sizeof text, "Quality (CRF) %g: %s takes %g to %g.",
                      static_cast<double>(job->video_quality), rules->encoder,
                      static_cast<double>(rules->quality_min),
                      static_cast<double>(rules->quality_max));
        return text;
    case RESULT_VIDEO_SPEED:
        // The deadline is tested before the speed text, so when both are wrong the sentence names
        // the deadline.
        if (!job->video_deadline.empty() && !rules->has_deadline)
            return "Deadline: " + name + " takes no deadline.";
        if (!job->video_deadline.empty() && !listed(vp9_deadlines, job->video_deadline))
            return "Deadline \"" + job->video_deadline + "\": " + name + " takes " +
                   joined(vp9_deadlines) + ".";
        if (rules->speed_kind == SpeedKind::names)
            return "Speed preset \"" + job->video_speed + "\": " + name + " takes " +
                   joined(rules->speed_names) + ".";
        // A speed of "9" for VP9 gives "Speed preset "9": libvpx-vp9 takes cpu-used -8 to 8." A
        // very long speed text is cut to fit the buffer.
        std::snprintf(text, sizeof text, "Speed preset \"%s\": %s takes %s %d to %d.",
                      job->video_speed.c_str(), rules->encoder, rules->speed_option,
                      rules->speed_min, rules->speed_max);
        return text;
    case RESULT_VIDEO_PROFILE:
        if (rules->profiles.empty())
            return "Profile: " + name + " takes no profile setting.";
        // A listed profile can only have been refused for its bit depth. Once the 10-bit profiles
        // are answered here, the listed ones that remain are the 8-bit ones.
        if (is_ten_bit_profile(*rules, job->video_profile))
            return "Profile \"" + job->video_profile + "\" of " + name +
                   " holds 10-bit pictures only.";
        if (listed(rules->profiles, job->video_profile))
            return "Profile \"" + job->video_profile + "\" of " + name +
                   " holds 8-bit pictures only.";
        return "Profile \"" + job->video_profile + "\": " + name + " takes " +
               joined(rules->profiles) + ".";
    case RESULT_VIDEO_LEVEL:
        if (rules->levels.empty())
            return "Level: " + name + " takes no level setting.";
        return "Level \"" + job->video_level + "\": " + name + " takes " + joined(rules->levels) +
               ".";
    case RESULT_VIDEO_BIT_DEPTH:
        return "10-bit: " + name + " has no 10-bit output in this library.";
    default:
        return result_code_text(code);
    }
}

// Has to run before the encoder is opened, since the encoder reads these options while opening.
// Empty settings are not touched, which leaves the values already in the context.
void apply_video_encoder_settings(const _JOB_BLOCK* job, AVCodecContext* encoder) {
    const VideoEncoderRules* rules = video_encoder_rules(encoder->codec);
    if (!rules)
        return;
    char number[32];
    if (quality_set(job)) {
        // Quality-based rate control: a bit rate would turn it into capped or average
        // bit-rate coding in several of these encoders.
        encoder->bit_rate = 0;
        // An integer option gets a whole number: 30.5 becomes 31. Rounding cannot leave the
        // checked range, because the limits in the table are whole numbers.
        const float quality = option_is_integer(encoder, rules->quality_option)
                                  ? std::round(job->video_quality)
                                  : job->video_quality;
        set_option(encoder, rules->quality_option, format_number(number, quality));
    }
    if (!job->video_speed.empty())
        set_option(encoder, rules->speed_option, job->video_speed.c_str());
    if (!job->video_deadline.empty())
        set_option(encoder, "deadline", job->video_deadline.c_str());
    if (!job->video_profile.empty())
        set_option(encoder, "profile", job->video_profile.c_str());
    const bool x265 = std::strcmp(rules->encoder, "libx265") == 0;
    if (x265) {
        // x265 writes its own report to the standard error stream; only its errors are
        // wanted there.
        std::string parameters = "log-level=error";
        if (!job->video_level.empty())
            parameters += ":level-idc=" + job->video_level;
        // The level travels in the same text as the log level, as in
        // "log-level=error:level-idc=5.1", because setting this option a second time would replace
        // the first text.
        set_option(encoder, "x265-params", parameters.c_str());
    } else if (!job->video_level.empty()) {
        set_option(encoder, "level", job->video_level.c_str());
    }
}
