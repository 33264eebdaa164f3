/*
 * Checks, stores and shows a job's video encoder settings against the rules of the encoder the job
 * resolves to at that moment. A store returns an empty text when the value is taken, or the reason
 * for refusing it, and then the block is unchanged. Profile and pixel format are tied together, so
 * storing one can move the other. Separately, values already in a job can be fitted to its encoder
 * without any refusal, and the values an encoder offers can be listed.
 */
#include "encoder_setting_rules.h"

#include "output_profiles.h"
#include "settings_rule_makers.h"
#include "video_encoder_settings.h"

extern "C" {
#include <libavutil/pixfmt.h>
}

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace {

// Shared by the encoders that have a deadline, both for checking a name and for offering the
// choices.
constexpr const char* deadline_names[] = {"good", "best", "realtime"};

// Looked up afresh on each use, so the rules follow a change of the job's codec. The callers allow
// for a null result.
const AVCodec* encoder_of(const _JOB_BLOCK& job) {
    return job_video_encoder(&job, static_cast<AVCodecID>(job.video_codec_id));
}

std::string name_of(const AVCodec* encoder) {
    return encoder ? encoder->name : "(none)";
}

// Strips spaces and tabs at both ends. Text of nothing else becomes empty, which the name settings
// take as clearing the value.
std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Compares the text itself, not the pointers, and case counts: "High" does not match "high".
bool listed(std::span<const char* const> list, const std::string& value) {
    return std::any_of(list.begin(), list.end(), [&](const char* entry) { return value == entry; });
}

std::string joined(std::span<const char* const> list) {
    std::string text;
    for (const char* entry : list)
        text += (text.empty() ? "" : ", ") + std::string(entry);
    return text;
}

// The format list ends with AV_PIX_FMT_NONE. An encoder that gives no list counts as not having
// the format.
bool has_format(const AVCodec* encoder, AVPixelFormat wanted) {
    if (!encoder || !encoder->pix_fmts)
        return false;
    for (const AVPixelFormat* format = encoder->pix_fmts; *format != AV_PIX_FMT_NONE; ++format)
        if (*format == wanted)
            return true;
    return false;
}

bool speed_fits(const VideoEncoderRules& rules, const std::string& text) {
    if (rules.speed_kind == SpeedKind::names)
        return listed(rules.speed_names, text);
    // strtol sets errno on overflow but does not clear it, so an old error would otherwise refuse
    // a good number.
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    // The whole text must be the number: "8x" stops at the x and is refused. Empty text needs its
    // own test, since strtol makes it 0 with nothing left over.
    return !text.empty() && *end == '\0' && errno == 0 && value >= rules.speed_min &&
           value <= rules.speed_max;
}

// A job of sound alone still names a video codec, whose encoder is no concern of the user's.
std::string none_of(const char* setting, const _JOB_BLOCK& job, const AVCodec* encoder) {
    if (job.video_disable)
        return std::string(setting) + ": the job makes sound only.";
    return std::string(setting) + ": the video encoder " + name_of(encoder) + " has none.";
}

// The 10-bit profile beside an 8-bit one ("high" and "high10", "main" and "main10").
std::string ten_bit_profile(const VideoEncoderRules& rules, const std::string& profile) {
    // Empty when the encoder lists no such name. The callers treat that differently: store_ten_bit
    // refuses, fit_encoder_settings clears the profile.
    const std::string wider = profile + "10";
    return listed(rules.profiles, wider) ? wider : std::string();
}

std::string store_quality(_JOB_BLOCK& job, const SettingValue& value) {
    // Switching off comes before the encoder is looked at, so a quality can be dropped even when
    // the encoder has no rules.
    if (!value.on) {
        job.video_quality = VIDEO_QUALITY_UNSET;
        return {};
    }
    const AVCodec* encoder = encoder_of(job);
    const VideoEncoderRules* rules = video_encoder_rules(encoder);
    if (!rules)
        return none_of("Quality (CRF)", job, encoder);
    // Both ends are allowed: with a range of 0 to 51, 51 is stored and 51.5 is refused.
    if (value.number < rules->quality_min || value.number > rules->quality_max) {
        char text[160];
        std::snprintf(text, sizeof text, "Quality (CRF) must be >= %g and <= %g for %s",
                      static_cast<double>(rules->quality_min),
                      static_cast<double>(rules->quality_max), rules->encoder);
        return text;
    }
    job.video_quality = static_cast<float>(value.number);
    return {};
}

// Without a quality the spin shows the encoder's default, which checking the box then stores.
SettingValue show_quality(const _JOB_BLOCK& job) {
    // The unset mark is compared exactly, which works because it is stored as it is and not
    // computed.
    const bool on = job.video_quality != VIDEO_QUALITY_UNSET;
    if (on)
        return {true, {}, job.video_quality};
    const VideoEncoderRules* rules = video_encoder_rules(encoder_of(job));
    return {false, {}, rules ? rules->quality_default : 0.0};
}

// Why a name is refused under the rules of the job's encoder (null: the encoder has none of
// them), or nothing.
using NameRefusal = std::string (*)(const _JOB_BLOCK& job, const VideoEncoderRules* rules,
                                    const AVCodec* encoder, const std::string& name);

// The text settings of today's encoders, shown as the job holds them: an empty text leaves
// the setting to the encoder, a name the rules take is stored in `field`.
SettingKind encoder_name_setting(std::string _JOB_BLOCK::*field, NameRefusal refusal) {
    // The closures hold the member pointer and the refusal function by value, so they depend on
    // nothing that ends with this call.
    return {SettingInput::text, false,
            [field, refusal](_JOB_BLOCK& job, const SettingValue& value) {
                const std::string name = trimmed(value.text);
                // Clearing skips the refusal, so a value can be removed even under an encoder that
                // lacks the setting.
                if (name.empty()) {
                    (job.*field).clear();
                    return std::string();
                }
                const AVCodec* encoder = encoder_of(job);
                // The rules may be null here; each refusal function has to test for that before it
                // reads them.
                std::string refused = refusal(job, video_encoder_rules(encoder), encoder, name);
                if (refused.empty())
                    job.*field = name;
                return refused;
            },
            [field](const _JOB_BLOCK& job) {
                // Shown as on even when empty, because the empty text itself stands for leaving
                // the choice to the encoder.
                return SettingValue{true, job.*field, 0.0};
            }};
}

// A name from one of the encoder's lists: its profiles or its levels.
std::string unlisted(const char* setting, const _JOB_BLOCK& job, const VideoEncoderRules* rules,
                     std::span<const char* const> VideoEncoderRules::*list, const AVCodec* encoder,
                     const std::string& name) {
    // An empty list means the encoder lacks the setting, so the message says so and does not offer
    // an empty choice. The list comes as a pointer to member, which lets profiles and levels share
    // this code.
    if (!rules || (rules->*list).empty())
        return none_of(setting, job, encoder);
    if (!listed(rules->*list, name))
        return std::string(setting) + " must be one of " + joined(rules->*list) + " for " +
               rules->encoder;
    return {};
}

std::string speed_refusal(const _JOB_BLOCK& job, const VideoEncoderRules* rules,
                          const AVCodec* encoder, const std::string& speed) {
    if (!rules)
        return none_of("Speed Preset", job, encoder);
    if (speed_fits(*rules, speed))
        return {};
    // The message follows the kind of speed: a list of names, or the two ends of the number range.
    if (rules->speed_kind == SpeedKind::names)
        return "Speed Preset must be one of " + joined(rules->speed_names) + " for " +
               rules->encoder;
    char text[160];
    std::snprintf(text, sizeof text, "Speed Preset must be >= %d and <= %d for %s",
                  rules->speed_min, rules->speed_max, rules->encoder);
    return text;
}

std::string deadline_refusal(const _JOB_BLOCK& job, const VideoEncoderRules* rules,
                             const AVCodec* encoder, const std::string& deadline) {
    if (!rules || !rules->has_deadline)
        return none_of("Deadline", job, encoder);
    if (!listed(deadline_names, deadline))
        return "Deadline must be one of " + joined(deadline_names);
    return {};
}

// Why the job's profile cannot hold 10-bit pictures, or nothing.
std::string ten_bit_refusal(const _JOB_BLOCK& job, const AVCodec* encoder) {
    if (!has_format(encoder, AV_PIX_FMT_YUV420P10LE))
        return none_of("10-bit Output", job, encoder);
    // This is the output profile the job was set up from, not the encoder profile in
    // video_profile. A name that is not found raises no objection.
    const OutputProfile* profile = find_profile_by_name(job.profile_name);
    if (profile && profile->preset && profile->preset->eight_bit_pictures_only)
        return std::string("10-bit Output: ") + profile->name +
               " is made for phones and browsers, whose decoders play 8-bit pictures only";
    return {};
}

std::string profile_refusal(const _JOB_BLOCK& job, const VideoEncoderRules* rules,
                            const AVCodec* encoder, const std::string& profile) {
    // An empty result here also proves that the rules are not null, which the dereferences below
    // rely on. Keep this check first.
    std::string refused =
        unlisted("Profile", job, rules, &VideoEncoderRules::profiles, encoder, profile);
    // The user is asked to clear 10-bit output because taking the name would otherwise quietly
    // lower the depth of the pictures.
    if (refused.empty() && is_high_bit_depth(job.pixel_format) &&
        listed(rules->profiles_8bit_only, profile))
        refused = "Profile " + profile + " holds 8-bit pictures only: clear 10-bit Output first";
    if (refused.empty() && is_ten_bit_profile(*rules, profile)) {
        // Storing such a profile also switches the pixel format, so it must pass the same checks
        // as the 10-bit setting itself.
        refused = ten_bit_refusal(job, encoder);
        if (!refused.empty())
            refused = "Profile " + profile + " holds 10-bit pictures only. " + refused;
    }
    return refused;
}

// A profile of 10-bit pictures ("high10", "main10") makes the output 10-bit: the encoder
// would otherwise write its 8-bit profile under the name.
SettingKind video_profile_setting() {
    SettingKind kind = encoder_name_setting(&_JOB_BLOCK::video_profile, profile_refusal);
    // The capture copies the plain store before the assignment replaces it, so the new one calls
    // the old one and not itself.
    kind.store = [store_name = kind.store](_JOB_BLOCK& job, const SettingValue& value) {
        std::string refused = store_name(job, value);
        const VideoEncoderRules* rules = video_encoder_rules(encoder_of(job));
        // This only raises the depth. Going back to 8 bits is left to store_ten_bit, and
        // profile_refusal turns down an 8-bit-only profile until that is done.
        if (refused.empty() && rules && is_ten_bit_profile(*rules, job.video_profile))
            job.pixel_format = AV_PIX_FMT_YUV420P10LE;
        return refused;
    };
    return kind;
}

std::string level_refusal(const _JOB_BLOCK& job, const VideoEncoderRules* rules,
                          const AVCodec* encoder, const std::string& level) {
    return unlisted("Level", job, rules, &VideoEncoderRules::levels, encoder, level);
}

// 10-bit 4:2:0 pictures; an 8-bit profile moves to its 10-bit counterpart and back.
std::string store_ten_bit(_JOB_BLOCK& job, const SettingValue& value) {
    const AVCodec* encoder = encoder_of(job);
    const VideoEncoderRules* rules = video_encoder_rules(encoder);
    if (!value.on) {
        // A format that is not of high depth stays as it is, so switching off twice changes
        // nothing more.
        if (is_high_bit_depth(job.pixel_format))
            job.pixel_format = AV_PIX_FMT_YUV420P;
        if (rules && job.video_profile.ends_with("10")) {
            // "main10" loses its last two characters and becomes "main", but only if the encoder
            // lists that name; otherwise the profile stays.
            const std::string narrower = job.video_profile.substr(0, job.video_profile.size() - 2);
            if (listed(rules->profiles, narrower))
                job.video_profile = narrower;
        }
        return {};
    }
    // Each refusal comes before the first write, so profile and pixel format change together or
    // not at all.
    if (std::string refused = ten_bit_refusal(job, encoder); !refused.empty())
        return refused;
    if (rules && listed(rules->profiles_8bit_only, job.video_profile)) {
        // With "high" stored and "high10" listed, the job moves to "high10" along with the pixel
        // format.
        const std::string wider = ten_bit_profile(*rules, job.video_profile);
        if (wider.empty())
            return "Profile " + job.video_profile + " holds 8-bit pictures only";
        job.video_profile = wider;
    }
    job.pixel_format = AV_PIX_FMT_YUV420P10LE;
    return {};
}

// There is no separate flag: the state is read from the pixel format, so a 10-bit profile stored
// through its own setting shows up here too.
SettingValue show_ten_bit(const _JOB_BLOCK& job) {
    return {is_high_bit_depth(job.pixel_format), {}, 0.0};
}

} // namespace

std::vector<SettingRule> encoder_setting_rules() {
    using J = _JOB_BLOCK;
    // Speed, deadline and level differ only in their field and refusal; the profile adds a step of
    // its own to the same store, while quality and 10-bit bring their own pairs of functions.
    return {
        {"crf",
         "Video",
         "Quality (CRF):",
         "Q",
         "quality of today's encoders, lower is better: x264 and x265 0-51, VP9 and libaom "
         "0-63, SVT-AV1 1-63 (off: the bit rate decides)",
         {SettingInput::real, true, store_quality, show_quality}},
        {"preset", "Video", "Speed Preset:", "NAME|N",
         "speed of today's encoders: x264/x265 ultrafast ... placebo, VP9 cpu-used -8 to 8, "
         "SVT-AV1 0 to 13, libaom cpu-used 0 to 8 (empty: the encoder's default)",
         encoder_name_setting(&J::video_speed, speed_refusal)},
        {"deadline", "Video", "Deadline:", "good|best|realtime", "VP9 deadline",
         encoder_name_setting(&J::video_deadline, deadline_refusal)},
        {"vprofile", "Video", "Profile:", "NAME",
         "H.264 baseline, main, high, high10; HEVC main, main10 (a 10-bit profile makes "
         "10-bit pictures)",
         video_profile_setting()},
        {"vlevel", "Video", "Level:", "L", "H.264, HEVC or VP9 level: 3.1, 4.1, ...",
         encoder_name_setting(&J::video_level, level_refusal)},
        {"10bit",
         "Video",
         "10-bit Output",
         nullptr,
         "10-bit pictures where the encoder has them (H.264 High 10, HEVC Main 10, VP9, AV1)",
         {SettingInput::flag, false, store_ten_bit, show_ten_bit}},
    };
}

// Silently adjusts what the job holds to what its encoder takes. Without rules nothing is touched,
// not even the encoder's name.
void fit_encoder_settings(_JOB_BLOCK& job) {
    const AVCodec* encoder = encoder_of(job);
    const VideoEncoderRules* rules = video_encoder_rules(encoder);
    if (!rules)
        return;
    job.video_encoder_name = rules->encoder;
    // A value out of range goes to the default and not to the nearest end: 60 under a range of 0
    // to 51 becomes the encoder's default, not 51.
    if (job.video_quality != VIDEO_QUALITY_UNSET &&
        (job.video_quality < rules->quality_min || job.video_quality > rules->quality_max))
        job.video_quality = rules->quality_default;
    // An unfit speed is replaced by the encoder's default. An empty one stays empty, as it already
    // leaves the choice to the encoder.
    if (!job.video_speed.empty() && !speed_fits(*rules, job.video_speed))
        job.video_speed = rules->speed_default;
    if (!job.video_deadline.empty() && !rules->has_deadline)
        job.video_deadline.clear();
    // An unlisted profile is cleared and not swapped for another, which leaves the choice to the
    // encoder; the level below is treated alike.
    if (!job.video_profile.empty() && !listed(rules->profiles, job.video_profile))
        job.video_profile.clear();
    if (!job.video_level.empty() && !listed(rules->levels, job.video_level))
        job.video_level.clear();
    // Must come before the last step, which acts on the depth that remains: a format the encoder
    // lacks falls back to 8-bit 4:2:0 here, and an 8-bit profile may then stay.
    if (is_high_bit_depth(job.pixel_format) &&
        !has_format(encoder, static_cast<AVPixelFormat>(job.pixel_format)))
        job.pixel_format = AV_PIX_FMT_YUV420P;
    // The pictures keep their 10 bits and the profile gives way: "main" becomes "main10" where
    // listed, else it is cleared.
    if (is_high_bit_depth(job.pixel_format) && listed(rules->profiles_8bit_only, job.video_profile))
        job.video_profile = ten_bit_profile(*rules, job.video_profile);
}

EncoderChoices encoder_choices(const _JOB_BLOCK& job) {
    EncoderChoices choices;
    // Without rules the lists all stay empty.
    const VideoEncoderRules* rules = video_encoder_rules(encoder_of(job));
    if (!rules)
        return choices;
    if (rules->speed_kind == SpeedKind::names)
        choices.speeds.assign(rules->speed_names.begin(), rules->speed_names.end());
    else
        for (int speed = rules->speed_min; speed <= rules->speed_max; ++speed)
            choices.speeds.push_back(std::to_string(speed));
    // Left empty for an encoder without a deadline, in step with deadline_refusal, which would
    // turn each of these names down.
    if (rules->has_deadline)
        choices.deadlines.assign(std::begin(deadline_names), std::end(deadline_names));
    choices.profiles.assign(rules->profiles.begin(), rules->profiles.end());
    choices.levels.assign(rules->levels.begin(), rules->levels.end());
    return choices;
}
