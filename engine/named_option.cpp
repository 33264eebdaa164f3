#include "named_option.h"

#include "rc_equation.h"

extern "C" {
#include <libavutil/log.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace {

enum class Place {
    generic,        // an option of every codec context, kept in `codec_options`
    encoder_flag,   // a bit of `flags` that only some encoders take, kept for them
    private_option, // an option of some encoders only, kept for them
};

// One setting a named option turns into. A null `value` takes the user's value.
struct OptionStep {
    Place place;
    const char* option;
    const char* value;
    // A companion that today's encoders need for the option to work at all; it is only
    // set when the user has not chosen a value of its own.
    bool companion = false;
};

struct NamedOptionTranslation {
    const char* name;
    OptionStep steps[2];
};

constexpr OptionStep none{Place::generic, nullptr, nullptr};

// The option names of the settings pages and where the library keeps each one today.
const NamedOptionTranslation named_option_translations[] = {
    // Flag boxes.
    {"aiv", {{Place::private_option, "aiv", "1"}, none}},
    {"aic", {{Place::generic, "flags", "+aic"}, none}},
    {"cbp",
     {{Place::private_option, "mpv_flags", "+cbp_rd"}, {Place::generic, "trellis", "1", true}}},
    {"umv", {{Place::private_option, "umv", "1"}, none}},
    {"qprd", {{Place::private_option, "mpv_flags", "+qp_rd"}, {Place::generic, "mbd", "rd", true}}},
    {"slice", {{Place::private_option, "structured_slices", "1"}, none}},
    {"ilme", {{Place::encoder_flag, "flags", "+ilme"}, none}},
    {"alt", {{Place::private_option, "alternate_scan", "1"}, none}},
    {"mv4", {{Place::encoder_flag, "flags", "+mv4"}, none}},
    {"4mv", {{Place::encoder_flag, "flags", "+mv4"}, none}},
    {"obmc", {{Place::private_option, "obmc", "1"}, none}},
    {"qpel", {{Place::encoder_flag, "flags", "+qpel"}, none}},
    {"loop", {{Place::encoder_flag, "flags", "+loop"}, none}},
    // The built-in MPEG-4 encoder has no global motion compensation; only libxvid has it.
    {"gmc", {{Place::private_option, "gmc", "1"}, none}},
    {"part", {{Place::private_option, "data_partitioning", "1"}, none}},
    {"mv0", {{Place::private_option, "mpv_flags", "+mv0"}, none}},
    {"scan_offset", {{Place::private_option, "scan_offset", "1"}, none}},
    {"cgop",
     {{Place::generic, "flags", "+cgop"},
      {Place::private_option, "sc_threshold", "1000000000", true}}},
    {"trell", {{Place::generic, "trellis", "1"}, none}},
    // The old coder types: the mpegvideo encoders always code with VLC, and only a few
    // lossless encoders still have a coder to choose.
    {"vlc", {{Place::private_option, "coder", "rice"}, none}},
    {"ac", {{Place::private_option, "coder", "ac"}, none}},
    // Valued options whose names moved.
    {"error_rate", {{Place::private_option, "error_rate", nullptr}, none}},
    {"qns", {{Place::private_option, "quantizer_noise_shaping", nullptr}, none}},
    {"nr", {{Place::private_option, "noise_reduction", nullptr}, none}},
    {"er", {{Place::generic, "err_detect", nullptr}, none}},
};

// Encoders whose private options a named option may name.
constexpr const char* encoders_with_private_options[] = {
    "mpeg4", "mpeg2video", "mpeg1video", "h263p", "h263",    "msmpeg4",
    "wmv2",  "rv10",       "h261",       "mjpeg", "libxvid", "ffv1",
};

// Flag bits that only some encoders take. The others refuse to open with them ("4MV not
// supported by codec"), or, for the loop filter, filter their own reference pictures without
// saying so in the stream, so that decoders drift; those encoders do without the bit.
constexpr AVCodecID four_mv_encoders[] = {AV_CODEC_ID_MPEG4, AV_CODEC_ID_H263, AV_CODEC_ID_H263P};
constexpr AVCodecID qpel_encoders[] = {AV_CODEC_ID_MPEG4};
constexpr AVCodecID interlaced_encoders[] = {AV_CODEC_ID_MPEG2VIDEO, AV_CODEC_ID_MPEG4};
constexpr AVCodecID loop_filter_encoders[] = {AV_CODEC_ID_H263P, AV_CODEC_ID_RV20};

struct FlagLimit {
    int64_t bit;
    std::span<const AVCodecID> encoders;
};

constexpr FlagLimit flag_limits[] = {
    {AV_CODEC_FLAG_4MV, four_mv_encoders},
    {AV_CODEC_FLAG_QPEL, qpel_encoders},
    {AV_CODEC_FLAG_INTERLACED_ME, interlaced_encoders},
    {AV_CODEC_FLAG_INTERLACED_DCT, interlaced_encoders},
    {AV_CODEC_FLAG_LOOP_FILTER, loop_filter_encoders},
};

// The bits of `flags` that this encoder takes.
int64_t flags_for_encoder(int64_t bits, AVCodecID encoder) {
    for (const FlagLimit& limit : flag_limits)
        if (std::find(limit.encoders.begin(), limit.encoders.end(), encoder) ==
            limit.encoders.end())
            bits &= ~limit.bit;
    return bits;
}

// Kept values that some encoders take but code wrongly: the quantiser choice per macroblock
// of "qprd" gives streams that no decoder reads back on the encoders without a per-macroblock
// quantiser change (MS-MPEG4, WMV, RealVideo).
constexpr AVCodecID qp_rd_encoders[] = {AV_CODEC_ID_MPEG1VIDEO, AV_CODEC_ID_MPEG2VIDEO,
                                        AV_CODEC_ID_MPEG4,      AV_CODEC_ID_H263,
                                        AV_CODEC_ID_H263P,      AV_CODEC_ID_H261};

struct ValueLimit {
    std::string_view option;
    std::string_view value;
    std::span<const AVCodecID> encoders;
};

constexpr ValueLimit value_limits[] = {{"mpv_flags", "+qp_rd", qp_rd_encoders}};

bool encoder_codes_value(const std::string& option, const std::string& value, AVCodecID encoder) {
    for (const ValueLimit& limit : value_limits)
        if (limit.option == option && limit.value == value)
            return std::find(limit.encoders.begin(), limit.encoders.end(), encoder) !=
                   limit.encoders.end();
    return true;
}

// The MPEG-4 encoder writes partitions that decoders cannot read when it also codes
// interlaced or with the alternate scan; data partitioning gives way to those.
void leave_out_conflicting_partitioning(AVCodecContext* encoder) {
    if (encoder->codec_id != AV_CODEC_ID_MPEG4 || !encoder->priv_data)
        return;
    int64_t partitioning = 0;
    int64_t alternate_scan = 0;
    if (av_opt_get_int(encoder->priv_data, "data_partitioning", 0, &partitioning) < 0 ||
        !partitioning)
        return;
    av_opt_get_int(encoder->priv_data, "alternate_scan", 0, &alternate_scan);
    const int interlaced = AV_CODEC_FLAG_INTERLACED_ME | AV_CODEC_FLAG_INTERLACED_DCT;
    if (!(encoder->flags & interlaced) && !alternate_scan)
        return;
    av_opt_set_int(encoder->priv_data, "data_partitioning", 0, 0);
    av_log(encoder, AV_LOG_WARNING,
           "data partitioning left out: it cannot go with interlaced coding or the alternate "
           "scan\n");
}

// Adds a kept flag ("+mv4") to the encoder when the encoder takes it.
bool add_encoder_flag(AVCodecContext* encoder, const std::string& flag) {
    const char* name = flag.c_str() + (flag.starts_with('+') ? 1 : 0);
    const AVOption* constant = av_opt_find(encoder, name, "flags", 0, 0);
    if (!constant || constant->type != AV_OPT_TYPE_CONST)
        return false;
    const int64_t bit = constant->default_val.i64;
    if (flags_for_encoder(bit, encoder->codec_id) != bit)
        return false;
    encoder->flags |= static_cast<int>(bit);
    return true;
}

const NamedOptionTranslation* find_translation(const char* name) {
    for (const auto& translation : named_option_translations)
        if (std::strcmp(translation.name, name) == 0)
            return &translation;
    return nullptr;
}

// The old error resilience levels as today's error detection flags.
std::string error_detection_flags(const std::string& level) {
    char* end = nullptr;
    const long value = std::strtol(level.c_str(), &end, 10);
    if (level.empty() || *end)
        return level; // not a level: the library judges it as a flags text
    if (value <= 0)
        return "0";
    if (value == 1)
        return "careful";
    if (value == 2)
        return "careful+compliant";
    return "careful+compliant+aggressive";
}

struct Setting {
    Place place;
    const char* option;
    std::string value;
    bool companion;
};

bool is_option_of(void* object, const char* option) {
    return av_opt_find(object, option, nullptr, 0, 0) != nullptr;
}

// Whether at least one encoder the library offers takes this private option and value.
bool some_encoder_accepts(const char* option, const std::string& value) {
    for (const char* name : encoders_with_private_options) {
        const AVCodec* codec = avcodec_find_encoder_by_name(name);
        if (!codec || !codec->priv_class)
            continue;
        CodecContextPtr scratch{avcodec_alloc_context3(codec)};
        if (scratch && scratch->priv_data && is_option_of(scratch->priv_data, option) &&
            av_opt_set(scratch->priv_data, option, value.c_str(), 0) >= 0)
            return true;
    }
    return false;
}

bool is_mpegvideo_flag(const char* name) {
    const AVCodec* codec = avcodec_find_encoder_by_name("mpeg4");
    CodecContextPtr scratch{codec ? avcodec_alloc_context3(codec) : nullptr};
    return scratch && scratch->priv_data &&
           av_opt_find(scratch->priv_data, name, "mpv_flags", 0, 0) != nullptr;
}

bool private_option_is_kept(const _JOB_BLOCK* job, const char* option) {
    return std::any_of(job->private_codec_options.begin(), job->private_codec_options.end(),
                       [&](const auto& kept) { return kept.first == option; });
}

bool generic_option_is_default(const _JOB_BLOCK* job, const char* option) {
    int64_t value = 0;
    return av_opt_get_int(job->codec_options.get(), option, 0, &value) >= 0 && value == 0;
}

// An option the translation table does not know: a generic option or a flag bit of that
// name, a flag of the mpegvideo encoders or one of their private options.
Setting untranslated_setting(const _JOB_BLOCK* job, const char* name, const std::string& value) {
    AVCodecContext* options = job->codec_options.get();
    const AVOption* found = av_opt_find(options, name, nullptr, 0, 0);
    if (found && found->type != AV_OPT_TYPE_CONST)
        return Setting{Place::generic, name, value.empty() ? "1" : value, false};
    if (value.empty()) {
        for (const char* flags : {"flags", "flags2"}) {
            const AVOption* constant = av_opt_find(options, name, flags, 0, 0);
            if (!constant)
                continue;
            const int64_t bit = constant->default_val.i64;
            const bool limited = flags == std::string_view("flags") &&
                                 flags_for_encoder(bit, AV_CODEC_ID_NONE) != bit;
            return Setting{limited ? Place::encoder_flag : Place::generic, flags,
                           std::string("+") + name, false};
        }
        if (is_mpegvideo_flag(name))
            return Setting{Place::private_option, "mpv_flags", std::string("+") + name, false};
    }
    return Setting{Place::private_option, name, value.empty() ? "1" : value, false};
}

// Checks a setting without changing the job.
bool is_accepted(const Setting& setting) {
    if (setting.place == Place::private_option)
        return some_encoder_accepts(setting.option, setting.value);
    CodecContextPtr scratch{avcodec_alloc_context3(nullptr)};
    return scratch && is_option_of(scratch.get(), setting.option) &&
           av_opt_set(scratch.get(), setting.option, setting.value.c_str(), 0) >= 0;
}

void keep_private_option(_JOB_BLOCK* job, const Setting& setting) {
    auto& kept = job->private_codec_options;
    // A relative flag ("+qp_rd") adds to the others of its option; any other value replaces.
    const bool relative = setting.value.starts_with('+') || setting.value.starts_with('-');
    std::erase_if(kept, [&](const auto& entry) {
        return entry.first == setting.option && (!relative || entry.second == setting.value);
    });
    kept.emplace_back(setting.option, setting.value);
}

void record_changed_option(_JOB_BLOCK* job, const char* option) {
    const AVOption* found = av_opt_find(job->codec_options.get(), option, nullptr, 0, 0);
    if (!found)
        return;
    auto& names = job->codec_option_names;
    if (std::find(names.begin(), names.end(), found->name) == names.end())
        names.push_back(found->name);
    job->codec_option_count = static_cast<int>(names.size());
}

} // namespace

int apply_named_option(_JOB_BLOCK* job, const char* name, const char* value) {
    if (!job->codec_options || !name || !*name)
        return -1;
    const std::string user_value = value ? value : "";

    std::vector<Setting> settings;
    if (const NamedOptionTranslation* translation = find_translation(name)) {
        for (const OptionStep& step : translation->steps) {
            if (!step.option)
                continue;
            std::string step_value = step.value ? step.value : user_value;
            if (std::strcmp(step.option, "err_detect") == 0)
                step_value = error_detection_flags(step_value);
            settings.push_back({step.place, step.option, step_value, step.companion});
        }
    } else {
        settings.push_back(untranslated_setting(job, name, user_value));
    }

    // Everything is checked first, so that a refused option changes nothing.
    for (const Setting& setting : settings) {
        if (!is_accepted(setting))
            return -1;
        // The library would take any text here and stop the program on the first picture.
        if (std::strcmp(setting.option, "rc_eq") == 0) {
            if (const std::string problem = rc_equation_problem(setting.value.c_str());
                !problem.empty()) {
                set_parse_error(job, "%s", problem.c_str());
                return -1;
            }
        }
    }

    for (const Setting& setting : settings) {
        if (setting.place != Place::generic) {
            if (!setting.companion || !private_option_is_kept(job, setting.option))
                keep_private_option(job, setting);
            continue;
        }
        if (setting.companion && !generic_option_is_default(job, setting.option))
            continue;
        if (av_opt_set(job->codec_options.get(), setting.option, setting.value.c_str(), 0) < 0)
            return -1;
        record_changed_option(job, setting.option);
    }

    if (job->codec_options->debug)
        av_log_set_level(AV_LOG_DEBUG);
    return 0;
}

int apply_private_codec_options(const _JOB_BLOCK* job, AVCodecContext* encoder) {
    if (!encoder)
        return 0;
    int count = 0;
    for (const auto& [option, value] : job->private_codec_options) {
        if (option == "flags") {
            if (add_encoder_flag(encoder, value))
                ++count;
        } else if (encoder->priv_data && is_option_of(encoder->priv_data, option.c_str()) &&
                   encoder_codes_value(option, value, encoder->codec_id) &&
                   av_opt_set(encoder->priv_data, option.c_str(), value.c_str(), 0) >= 0) {
            ++count;
        }
    }
    leave_out_conflicting_partitioning(encoder);
    return count;
}
