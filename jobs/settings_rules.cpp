/*
 * Turns the text given for a setting into a SettingValue, looks rules up by name, and tells which
 * codec options the conversion already writes. A caller needs the rule first, then passes it with
 * the text to read_setting_text, which picks the parser from the rule's kind; nothing here runs
 * the rule's store or touches a job. Codec options take another path, through two fixed name
 * tables and then FFmpeg's own option list.
 */
#include "settings_rules.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/opt.h>
}

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// The result is a view into the caller's characters, so these must outlive it. The casts keep
// bytes above 127 from reaching std::isspace as negative values, which would be undefined.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

// As an integer spin edit takes typed text: a sign, digits and an optional fraction, which
// is cut off; the whole number must fit the control.
std::optional<double> read_integer(std::string_view text) {
    text = trimmed(text);
    std::size_t at = 0;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        ++at;
    bool digits = false;
    bool point = false;
    // Scanning by hand keeps out forms that strtod would take, such as "1e3", which is refused
    // here while read_real gives 1000 for it.
    for (; at < text.size(); ++at) {
        if (std::isdigit(static_cast<unsigned char>(text[at])))
            digits = true;
        else if (text[at] == '.' && !point)
            point = true;
        else
            return std::nullopt;
    }
    // Refuses empty text, a lone sign and a lone point.
    if (!digits)
        return std::nullopt;
    // The fraction goes before the range check, so "2147483647.9" passes as 2147483647 while
    // "2147483648" is refused. A run of digits too long for a double becomes infinity and fails
    // the same check.
    const double value = std::trunc(std::strtod(std::string(text).c_str(), nullptr));
    if (!(value >= INT_MIN && value <= INT_MAX))
        return std::nullopt;
    return value;
}

std::optional<double> read_real(std::string_view text) {
    const std::string number(trimmed(text));
    // Without this test empty text would pass as 0, since strtod would stop right at the
    // terminator.
    if (number.empty())
        return std::nullopt;
    char* end = nullptr;
    const double value = std::strtod(number.c_str(), &end);
    // Characters left after the number refuse "12abc"; the finite test refuses "inf", "nan" and an
    // overflow such as "1e999".
    if (*end != '\0' || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// A codec option the conversion sets itself, and the setting to use instead (null: none).
struct CoveredOption {
    const char* option;
    const char* setting;
};

// Options of every codec context, found by what they write: an alias ("ab" for "b") is
// covered as well.
constexpr CoveredOption covered_generic_options[] = {
    {"b", "--vbitrate or --abitrate"},
    {"ab", "--abitrate"},
    {"bt", "--tolerance"},
    {"g", "--gop"},
    {"bf", "--bframes"},
    {"qmin", "--qmin"},
    {"qmax", "--qmax"},
    {"qdiff", "--qdiff"},
    {"qblur", "--qblur"},
    {"qcomp", "--qcomp"},
    {"mblmin", "--mblmin"},
    {"mblmax", "--mblmax"},
    {"maxrate", "--maxrate"},
    {"minrate", "--minrate"},
    {"bufsize", "--bufsize"},
    {"rc_init_occupancy", "--bufsize"},
    {"i_qfactor", "--i-qfactor"},
    {"b_qfactor", "--b-qfactor"},
    {"i_qoffset", "--i-qoffset"},
    {"b_qoffset", "--b-qoffset"},
    {"dc", "--dc-precision"},
    {"me_range", "--me-range"},
    {"threads", "--threads"},
    {"ar", "--ar"},
    {"ac", "--ac"},
    {"ch_layout", "--ac"},
    {"global_quality", "--qscale or --aquality"},
    {"pixel_format", "--pix-fmt"},
    {"video_size", "--size"},
    {"time_base", "--rate"},
    {"aspect", "--aspect"},
    {"strict", nullptr},
    {"bug", nullptr},
    {"sample_fmt", nullptr},
};

// Options of the encoders themselves, set from the job's own fields.
constexpr CoveredOption covered_encoder_options[] = {
    {"lmin", "--lmin"},
    {"lmax", "--lmax"},
    {"qsquish", "--squish"},
    {"rc_eq", "--rc-eq"},
    {"rc_init_cplx", "--complexity"},
    {"sc_threshold", "--sc-threshold"},
    {"mepc", "--mepc"},
    {"mepre", "--preme"},
    {"skip_threshold", "--skip-threshold"},
    {"skip_factor", "--skip-factor"},
    {"skip_exp", "--skip-exp"},
    {"motion_est", "--me"},
};

// Searches the class itself, so no codec context has to be allocated: with AV_OPT_SEARCH_FAKE_OBJ
// the pointer to the class pointer stands in for an object. Named constants are dropped because
// they are values for other options and have no field of their own to compare.
const AVOption* find_codec_context_option(const char* name) {
    static const AVClass* codec_class = avcodec_get_class();
    const AVOption* option = av_opt_find(&codec_class, name, nullptr, 0, AV_OPT_SEARCH_FAKE_OBJ);
    return option && option->type != AV_OPT_TYPE_CONST ? option : nullptr;
}

// Returned in place of a null setting, because null from setting_for_codec_option already means
// that the option is not covered.
constexpr const char* conversion_sets_it = "";

} // namespace

const SettingRule* find_setting_rule(std::string_view name) {
    for (const SettingRule& rule : setting_rules())
        if (name == rule.name)
            return &rule;
    return nullptr;
}

const SettingRule& setting_rule(std::string_view name) {
    const SettingRule* rule = find_setting_rule(name);
    if (!rule)
        std::abort(); // a name missing from the table is a fault of the caller's code
    return *rule;
}

std::optional<SettingValue> read_setting_text(const SettingRule& rule, const std::string& text) {
    // In an unboxed text setting "off" is ordinary text and is stored as it stands; an unboxed
    // number setting refuses it.
    if (rule.kind.boxed && trimmed(text) == "off")
        return SettingValue{false, {}, 0.0};
    SettingValue value;
    switch (rule.kind.input) {
    // The text of a flag is ignored: `on` keeps its default of true.
    case SettingInput::flag:
        break;
    case SettingInput::text:
        value.text = text;
        break;
    case SettingInput::integer:
    case SettingInput::real: {
        const std::optional<double> number =
            rule.kind.input == SettingInput::integer ? read_integer(text) : read_real(text);
        if (!number)
            return std::nullopt;
        value.number = *number;
        break;
    }
    }
    return value;
}

long long leading_integer(const std::string& text) {
    return std::strtoll(text.c_str(), nullptr, 10);
}

const char* setting_for_codec_option(const char* option) {
    // These are matched by name alone, since the offset comparison further down knows just the
    // options of the codec context's class.
    for (const CoveredOption& covered : covered_encoder_options)
        if (std::strcmp(option, covered.option) == 0)
            return covered.setting;
    for (const CoveredOption& covered : covered_generic_options)
        if (std::strcmp(option, covered.option) == 0)
            return covered.setting ? covered.setting : conversion_sets_it;
    const AVOption* found = find_codec_context_option(option);
    if (!found)
        return nullptr;
    for (const CoveredOption& covered : covered_generic_options) {
        const AVOption* written = find_codec_context_option(covered.option);
        // Options with the same offset write the same context field, which is how an alias missing
        // from the table is caught. A table entry that the linked libavcodec does not know gives
        // null here and is passed over.
        if (written && written->offset == found->offset)
            return covered.setting ? covered.setting : conversion_sets_it;
    }
    return nullptr;
}

const std::vector<NamedColour>& standard_colours() {
    // Red sits in the lowest byte, so Teal is (128 << 8) | (128 << 16) = 32768 + 8388608 =
    // 8421376.
    constexpr auto rgb = [](int red, int green, int blue) {
        return red | (green << 8) | (blue << 16);
    };
    static const std::vector<NamedColour> colours = {
        {"Black", rgb(0, 0, 0)},        {"Maroon", rgb(128, 0, 0)},
        {"Green", rgb(0, 128, 0)},      {"Olive", rgb(128, 128, 0)},
        {"Navy", rgb(0, 0, 128)},       {"Purple", rgb(128, 0, 128)},
        {"Teal", rgb(0, 128, 128)},     {"Gray", rgb(128, 128, 128)},
        {"Silver", rgb(192, 192, 192)}, {"Red", rgb(255, 0, 0)},
        {"Lime", rgb(0, 255, 0)},       {"Yellow", rgb(255, 255, 0)},
        {"Blue", rgb(0, 0, 255)},       {"Fuchsia", rgb(255, 0, 255)},
        {"Aqua", rgb(0, 255, 255)},     {"White", rgb(255, 255, 255)},
    };
    return colours;
}
