/*
 * Turns a string of bytes into edits of one job and checks the job after each edit. fuzz_settings
 * starts from a preset, splits the rest of the input into records and sends each record's text to
 * a setting rule, to a parser that writes into the job, or to a parser whose result is looked at
 * on its own. The job is carried from record to record, so a check sees the combined effect of the
 * edits so far. A check answers with a text naming what is wrong; the first one that is not empty
 * ends the run.
 */
#include "settings_fuzz.h"

#include "option_parsers.h"
#include "output_profiles.h"
#include "settings_rules.h"

#include <array>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace {

using TextParser = void (*)(_JOB_BLOCK*, const char*);

// The parsers that guard what they write (the time and group-size parsers write any number;
// their rules are the ones that guard).
constexpr TextParser text_parsers[] = {
    set_frame_size,  set_frame_rate,  set_frame_aspect,  apply_target,
    set_video_codec, set_audio_codec, set_output_format,
};
// Must match the branches of run_pure_parser. fuzz_settings adds it to the number of targets, so a
// parser added there is not reached until this grows.
constexpr std::size_t pure_parsers = 3; // rectangle, matrix, rate-control override

// The second byte of a record: how a rule gets its value.
constexpr uint8_t typed_on_the_command_line = 1; // else as the page's control holds it
// Read just when the bit above is clear: with both set (3) the text goes through read_setting_text
// and this bit has no effect.
constexpr uint8_t box_clear = 2;

} // namespace

// run_rule compares two of these around a refused store. error_text is left out, so a refusal may
// write its message without counting as a change. A field that a rule newly writes must be added
// here, or a refusal that changes it goes unnoticed.
std::string job_settings_snapshot(const _JOB_BLOCK& job) {
    std::ostringstream out;
    out << job.output_format << ' ' << job.frame_width << ' ' << job.frame_height << ' '
        << job.frame_aspect << ' ' << job.pixel_format << ' ' << job.pad_left << ' ' << job.pad_top
        << ' ' << job.pad_right << ' ' << job.pad_bottom << ' ' << job.pad_color << ' '
        << job.crop_left << ' ' << job.crop_top << ' ' << job.crop_right << ' ' << job.crop_bottom
        << ' ' << job.frame_rate_num << ' ' << job.frame_rate_den << ' ' << job.video_bitrate << ' '
        << job.video_bitrate_tolerance << ' ' << job.video_qscale << ' ' << job.video_qmin << ' '
        << job.video_qmax << ' ' << job.video_lmin << ' ' << job.video_lmax << ' ' << job.mb_lmin
        << ' ' << job.mb_lmax << ' ' << job.video_max_qdiff << ' ' << job.video_qblur << ' '
        << job.video_qsquish << ' ' << job.video_qcompress << ' ' << job.intra_matrix_text << '|'
        << job.inter_matrix_text << '|' << job.rc_override_text << '|' << job.rc_equation << '|'
        << job.rc_buffer_size << ' ' << job.rc_max_rate << ' ' << job.rc_min_rate << ' '
        << job.rc_initial_cplx << ' ' << job.b_qfactor << ' ' << job.b_qoffset << ' '
        << job.i_qfactor << ' ' << job.i_qoffset << ' ' << job.intra_quant_bias << ' '
        << job.inter_quant_bias << ' ' << job.me_method << ' ' << job.video_disable << ' '
        << job.video_codec_id << ' ' << job.keep_source_quality << ' ' << job.max_b_frames << ' '
        << job.pre_me << ' ' << job.deinterlace << ' ' << job.sc_threshold << ' '
        << job.me_threshold << ' ' << job.mb_threshold << ' ' << job.intra_dc_precision << ' '
        << job.me_penalty_compensation << ' ' << job.frame_skip_threshold << ' '
        << job.frame_skip_factor << ' ' << job.frame_skip_exp << ' ' << job.generate_pts << ' '
        << job.gop_size << ' ' << job.intra_only << ' ' << job.audio_sample_rate << ' '
        << job.audio_bitrate << ' ' << job.audio_qscale << ' ' << job.audio_disable << ' '
        << job.audio_channels << ' ' << job.audio_codec_id << ' ' << job.duration_limit << ' '
        << job.output_timestamp << ' ' << job.title << '|' << job.author << '|' << job.copyright
        << '|' << job.comment << '|' << job.compute_psnr << ' ' << job.pass << ' '
        << job.audio_volume << ' ' << job.me_range << ' ' << job.file_size_limit << ' '
        << job.start_offset;
    // Written in their stored order, so the same options in another order give a different text.
    for (const _OPT_BLOCK& option : job.named_options)
        out << ' ' << option.name << '=' << option.value;
    return out.str();
}

namespace {

// Both ends belong to the range. A NaN fails both comparisons and so counts as outside.
bool within(double value, double minimum, double maximum) {
    return value >= minimum && value <= maximum;
}

// What the parsers and rules promise about the fields they guard, whatever came before.
std::string broken_promise(const _JOB_BLOCK& job) {
    // A size of 0 passes; 353 does not, as 353 % 2 is 1.
    if (job.frame_width < 0 || job.frame_height < 0 || job.frame_width % 2 != 0 ||
        job.frame_height % 2 != 0)
        return "frame size";
    for (const int band : {job.pad_left, job.pad_top, job.pad_right, job.pad_bottom, job.crop_left,
                           job.crop_top, job.crop_right, job.crop_bottom})
        if (band < 0)
            return "a negative band";
    // Summed in 64 bits because a large band would overflow int before the check: 2147483647 + 2
    // is 2147483649 here and can be judged. The crop bands take no part.
    if (!is_picture_size_usable(int64_t{job.frame_width} + job.pad_left + job.pad_right,
                                int64_t{job.frame_height} + job.pad_top + job.pad_bottom))
        return "a picture with its pad bands larger than the library can make";
    if (job.frame_rate_num <= 0 || job.frame_rate_den <= 0)
        return "frame rate";
    if (job.video_bitrate == 0 || job.audio_bitrate == 0)
        return "a bit rate of 0";
    if (!within(job.video_qmin, 1, 31) || !within(job.video_qmax, 1, 31) ||
        !within(job.video_max_qdiff, 1, 31))
        return "quantiser limits";
    if (!within(job.mb_lmin, 1, 32767) || !within(job.mb_lmax, 1, 32767))
        return "macroblock quantiser limits";
    // 0 is accepted beside the range. The limits are float literals to suit a float value: 0.01f
    // is about 0.0099999998, which would fall below a double 0.01 and be reported although it is
    // the lowest one allowed.
    if (job.video_qscale != 0.0f && !within(job.video_qscale, 0.01f, 255.0f))
        return "quantiser scale";
    if (!within(job.video_qsquish, 0, 99) || !within(job.max_b_frames, 0, 8) ||
        !within(job.pass, 0, 2) || !within(job.me_method, 1, 6))
        return "squish, B frames, pass or motion estimation";
    if (job.file_size_limit < 0 || job.start_offset < 0 || job.duration_limit < 0)
        return "file size limit, start or duration";
    // The whole array is searched: without a terminator inside it, reading the message as a C
    // string would run past its end.
    if (!std::memchr(job.error_text, '\0', sizeof job.error_text))
        return "message area";
    return {};
}

// What a spin edit of the rule's kind can hold when the text is typed into it.
bool spin_value(const SettingRule& rule, const std::string& text, double& number) {
    // strtod reads the number at the start of the text and gives 0 where there is none, so "abc"
    // becomes 0. "1e309" overflows to infinity and is turned away below, like "nan".
    number = std::strtod(text.c_str(), nullptr);
    if (!std::isfinite(number))
        return false;
    // Limited to the range of int, then cut: "2.7" gives 2 and "99999999999" gives 2147483647.
    if (rule.kind.input == SettingInput::integer)
        number = std::trunc(std::clamp<double>(number, INT_MIN, INT_MAX));
    return true;
}

// One record into the job: the rule's own check first, then the job's promises.
std::string run_rule(_JOB_BLOCK& job, const SettingRule& rule, uint8_t how,
                     const std::string& text) {
    std::optional<SettingValue> value;
    if (how & typed_on_the_command_line) {
        value = read_setting_text(rule, text);
    } else {
        double number = 0.0;
        if (spin_value(rule, text, number))
            value = SettingValue{(how & box_clear) == 0, text, number};
    }
    // A text that yields no value stores nothing, so there is nothing to check.
    if (!value)
        return {};
    // Taken right before the store, so that changes made by earlier records are not blamed on this
    // rule.
    const std::string before = job_settings_snapshot(job);
    const std::string refusal = rule.kind.store(job, *value);
    // The two rules that store and still refuse: an odd frame size is kept rounded down,
    // and B frames set to 0 turn them off although the box is checked.
    const bool stores_when_refused =
        std::strcmp(rule.name, "size") == 0 || std::strcmp(rule.name, "bframes") == 0;
    if (!refusal.empty() && !stores_when_refused && job_settings_snapshot(job) != before)
        return std::string("--") + rule.name + " refused \"" + text + "\" but changed the job";
    // Checked after a refusal too, so the two rules excepted above are still held to the limits.
    const std::string broken = broken_promise(job);
    return broken.empty() ? broken : std::string("--") + rule.name + " \"" + text + "\": " + broken;
}

std::string run_pure_parser(std::size_t which, const std::string& text) {
    if (which == 0) {
        const std::optional<FrameRectangle> rectangle = parse_rectangle(text.c_str());
        if (!rectangle)
            return {};
        // Each band alone must fit a picture one line high; the sum with the frame is left to
        // broken_promise, which sees the job.
        for (const int band :
             {rectangle->left, rectangle->top, rectangle->right, rectangle->bottom})
            if (band < 0 || !is_picture_size_usable(band, 1))
                return "parse_rectangle \"" + text + "\" gave a band of " + std::to_string(band);
        return {};
    }
    if (which == 1) {
        // A job of its own takes the parser's message, so the shared one is not touched.
        _JOB_BLOCK job;
        std::array<uint16_t, 64> matrix{};
        parse_matrix(&job, text.c_str(), matrix);
        return std::memchr(job.error_text, '\0', sizeof job.error_text) ? "" : "parse_matrix";
    }
    // The result is dropped: this call can show a fault just by crashing or tripping a sanitizer.
    parse_rc_override(text.c_str());
    return {};
}

} // namespace

std::string fuzz_settings(std::span<const uint8_t> input) {
    if (input.empty())
        return {};
    _JOB_BLOCK job;
    run_preset(&output_profiles[input[0] % OUTPUT_PROFILE_COUNT], &job);
    const std::vector<SettingRule>& rules = setting_rules();
    // With R rules, targets 0 to R-1 are rules, R to R+6 the seven text parsers and R+7 to R+9 the
    // pure ones. The selector is one byte, so a target past 255 could not be reached.
    const std::size_t targets = rules.size() + std::size(text_parsers) + pure_parsers;
    std::size_t at = 1;
    // A record needs its two leading bytes; a lone last byte is ignored. The text may be empty,
    // and may end with the input instead of a zero byte. In the bytes 0, 5, 1, '7', 0 the record
    // starts at 1, its text is "7" with end at 4, and at then moves to 5, which ends the loop.
    while (at + 1 < input.size()) {
        const uint8_t selector = input[at++];
        const uint8_t how = input[at++];
        std::size_t end = at;
        while (end < input.size() && input[end] != 0)
            ++end;
        const std::string text(reinterpret_cast<const char*>(input.data() + at), end - at);
        at = end + 1;

        // The subtraction in the second condition below also holds in the last branch, where
        // target already counts from the first text parser.
        std::size_t target = selector % targets;
        std::string broken;
        if (target < rules.size()) {
            broken = run_rule(job, rules[target], how, text);
        } else if ((target -= rules.size()) < std::size(text_parsers)) {
            clear_parse_error(&job);
            text_parsers[target](&job, text.c_str());
            broken = broken_promise(job);
            if (!broken.empty())
                broken = "parser " + std::to_string(target) + " \"" + text + "\": " + broken;
        } else {
            broken = run_pure_parser(target - std::size(text_parsers), text);
        }
        if (!broken.empty())
            return broken;
    }
    return {};
}
