// The rule of every setting, page by page: one row each.

#include "encoder_picture_limits.h"
#include "encoder_setting_rules.h"
#include "option_parsers.h"
#include "output_setup.h"
#include "settings_pages_lists.h"
#include "settings_rule_makers.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <array>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

// Used both for the check and for the number quoted in the refusal, so the two can't drift apart.
constexpr int max_b_frames_limit = 8;
// Integer division gives the last whole quantiser whose lagrange value still fits: 277 x 118 is
// 32686, while 278 x 118 is 32804 and beyond 32767.
constexpr int max_macroblock_quantiser = 32767 / FF_QP2LAMBDA; // 277

// Out-of-range numbers stop at the nearest bound and are not refused: "3000000000" gives
// 2147483647. The template argument is spelled out because the bounds are int and the number is
// wider, so deduction would fail.
int clamped_leading_integer(const std::string& text) {
    return static_cast<int>(std::clamp<long long>(leading_integer(text), INT_MIN, INT_MAX));
}

// Bit rates are typed in kbit/s and kept in bit/s; a rate that does not fit the field is
// refused like no rate at all.
SettingKind kilobit_rate_setting(int _JOB_BLOCK::*field, const char* refusal) {
    // Takes text, not a number, so that a line of the bit rate lists and a typed rate go the same
    // way. `refusal` is kept as a pointer and must outlive the rule.
    return custom_setting(
        SettingInput::text, false, [field, refusal](_JOB_BLOCK& job, const SettingValue& value) {
            const long long kilobits = leading_integer(value.text);
            // Checked before the multiplication: INT_MAX / 1000 is 2147483, so 2147483 is the
            // highest rate taken and 2147484 is refused. Zero is refused too, and the job keeps
            // its old rate.
            if (kilobits == 0 || kilobits > INT_MAX / 1000 || kilobits < INT_MIN / 1000)
                return std::string(refusal);
            // "1150" ends up as 1150000.
            job.*field = static_cast<int>(kilobits * 1000);
            // A video bit rate given: today's encoders switch from quality to bit rate.
            if (field == &_JOB_BLOCK::video_bitrate)
                job.video_quality = VIDEO_QUALITY_UNSET;
            return std::string();
        });
}

// The codec by name, or one encoder of it ("libaom-av1" where SVT-AV1 would be used); the
// settings the new encoder would refuse go back to its defaults.
std::string store_video_codec(_JOB_BLOCK& job, const SettingValue& value) {
    // Kept for the way back, because the parser writes the new codec into the job before the
    // picture can be checked against it.
    const int old_codec = job.video_codec_id;
    // Borrows the store of a parsed setting for one call, which brings the clearing of the parse
    // error before and after with it.
    const std::string refusal = parsed_setting(set_video_codec).store(job, value);
    if (!refusal.empty())
        return refusal;
    // The check reads the job itself, so it has to run with the new codec in place. If the codec
    // can't take the job's picture, the old id returns and the encoder name below is not reached.
    if (std::string problem = job_picture_problem(job); !problem.empty()) {
        job.video_codec_id = old_codec;
        return problem;
    }
    // The lookup finds a text that names an encoder. For a text that is just a codec name it may
    // return null, and the name is then emptied, which also drops an encoder chosen earlier. The
    // id comparison keeps the name from belonging to another codec than the one the parser stored.
    const AVCodec* named = avcodec_find_encoder_by_name(value.text.c_str());
    job.video_encoder_name = named && named->id == job.video_codec_id ? named->name : "";
    // Comes last because it fits the settings to the encoder, so codec id and encoder name must
    // both be final.
    fit_encoder_settings(job);
    return {};
}

// A size, pad band or rate the job's video encoder cannot take with the rest of the job's
// settings is refused, and the job keeps what it had.
SettingKind within_picture_limits(SettingKind kind) {
    // Each field that a wrapped store may write and that the picture check depends on belongs in
    // this list; one left out would keep its new value after a refusal. Being static, the array
    // needs no capture in the lambda below.
    static constexpr int _JOB_BLOCK::*fields[] = {
        &_JOB_BLOCK::frame_width, &_JOB_BLOCK::frame_height, &_JOB_BLOCK::pad_left,
        &_JOB_BLOCK::pad_top,     &_JOB_BLOCK::pad_right,    &_JOB_BLOCK::pad_bottom,
        &_JOB_BLOCK::rc_max_rate, &_JOB_BLOCK::rc_min_rate,  &_JOB_BLOCK::rc_buffer_size};
    // Wraps the store that the kind already has: the inner function is moved into the new lambda
    // before the assignment replaces it. The rest of the kind, including a function that reads the
    // setting back, stays as the maker gave it.
    kind.store = [store = std::move(kind.store)](_JOB_BLOCK& job, const SettingValue& value) {
        // All the fields are saved whichever setting is wrapped, so the same wrapper serves sizes,
        // pads and rates alike.
        std::array<int, std::size(fields)> before{};
        for (size_t i = 0; i < before.size(); ++i)
            before[i] = job.*fields[i];
        // Kept aside and not returned at once, because the store may have changed the job even
        // though it refused.
        const std::string refusal = store(job, value);
        // Also after a refusal: an odd frame size is kept rounded down.
        const std::string problem = job_picture_problem(job);
        // The check covers the whole job, not just the field written. A minimum rate can therefore
        // be refused because of the maximum rate or buffer size already there. Without a problem
        // the store's own answer goes out, empty or not.
        if (problem.empty())
            return refusal;
        // Puts back what the store changed; the fields it left alone get their own value again.
        // The problem's text then takes the place of any refusal from the store.
        for (size_t i = 0; i < before.size(); ++i)
            job.*fields[i] = before[i];
        return problem;
    };
    return kind;
}

// A format, or a disabled kind of stream, that leaves the job's streams no file of that
// format can be made of (sound alone in a format of pictures) is refused, and the job keeps
// what it had.
SettingKind within_format_streams(SettingKind kind) {
    // Built like the wrapper above, but for the format and the two disable flags. These three
    // decide together whether a file can be made, so changing one of them can fail because of the
    // others.
    kind.store = [store = std::move(kind.store)](_JOB_BLOCK& job, const SettingValue& value) {
        // Saving the pointer is enough: it refers to libavformat's description of the format,
        // which the job does not own.
        const AVOutputFormat* format = job.output_format;
        const int video_disable = job.video_disable;
        const int audio_disable = job.audio_disable;
        std::string refusal = store(job, value);
        // A refused value needs no second check. Without a format there is nothing to check the
        // streams against, so a disable flag set before the format is kept, and the combination is
        // tested when the format is stored.
        if (!refusal.empty() || !job.output_format)
            return refusal;
        // Any non-zero result is a refusal. The wanted streams are worked out after the store,
        // since they depend on the flags or format it has just written. Disabling the video of a
        // job whose format needs pictures, for example, ends here.
        if (const int refused =
                format_streams_result(job.output_format, wanted_streams(&job, job.output_format))) {
            // Undoes whichever of the three the store changed, so the format and flags agree again
            // as they did before the call.
            job.output_format = format;
            job.video_disable = video_disable;
            job.audio_disable = audio_disable;
            return std::string(result_code_text(refused));
        }
        return refusal;
    };
    return kind;
}

// The rows of today's encoders go after those of the page they are on.
std::vector<SettingRule> with_encoder_rules(std::vector<SettingRule> rules) {
    // Searches from the back, so it stops at the last row of the page. strcmp needs the whole name
    // to match, which keeps "Advance Video" from being taken for "Video".
    const auto last_video = std::find_if(rules.rbegin(), rules.rend(), [](const SettingRule& rule) {
        return std::strcmp(rule.page, "Video") == 0;
    });
    std::vector<SettingRule> encoder_rules = encoder_setting_rules();
    // base() of a reverse iterator points one past the element found, so the new rows land between
    // the "target" row and the first "Audio" row. Had no row matched, base() would be the start of
    // the table and the rows would go first.
    rules.insert(last_video.base(), encoder_rules.begin(), encoder_rules.end());
    return rules;
}

// The leading integer of the text, as far as it fits the field.
SettingKind leading_integer_setting(int _JOB_BLOCK::*field) {
    // Has no refusal of its own: a number too large for the field is stored as the nearest int.
    // Text after the number does not matter, so "2 (Stereo)" stores 2.
    return custom_setting(SettingInput::text, false,
                          [field](_JOB_BLOCK& job, const SettingValue& value) {
                              job.*field = clamped_leading_integer(value.text);
                              return std::string();
                          });
}

// The time edits: a box in front, a duration that cannot be negative.
SettingKind time_setting(int64_t _JOB_BLOCK::*field, void (*parser)(_JOB_BLOCK*, const char*),
                         const char* refusal) {
    // `field` and `parser` must belong together: the parser is not told the field, yet the code
    // below judges and restores that field by what the parser wrote.
    return custom_setting(SettingInput::text, true,
                          [=](_JOB_BLOCK& job, const SettingValue& value) {
                              // The parser writes straight into the job, so a negative time is
                              // noticed after the old one is overwritten.
                              const int64_t old = job.*field;
                              // A clear box takes the same way as a typed time, as a time of zero.
                              parser(&job, value.on ? value.text.c_str() : "00:00:00");
                              if (job.*field >= 0)
                                  return std::string();
                              job.*field = old;
                              return std::string(refusal);
                          });
}

// The crop bands are checked against the source's picture when the job starts.
std::string store_crop(_JOB_BLOCK& job, const SettingValue& value) {
    // Parsed as a whole before anything is written, so a malformed text leaves all four bands as
    // they were.
    const std::optional<FrameRectangle> crop = parse_rectangle(value.text.c_str());
    if (!crop)
        return "Invalidate Crop value!";
    job.crop_left = crop->left;
    job.crop_top = crop->top;
    job.crop_right = crop->right;
    job.crop_bottom = crop->bottom;
    return {};
}

// The encoder's picture is the frame size with the pad bands: that whole must be usable.
std::string store_pads(_JOB_BLOCK& job, const SettingValue& value) {
    // For a 720x576 frame, the text "0;72;0;72" adds 72 lines above and 72 below, and the size
    // tested is 720x720.
    const std::optional<FrameRectangle> pads = parse_rectangle(value.text.c_str());
    // The sums are made in 64 bits because two large bands added to an int width could overflow. A
    // text that failed to parse stops at the first half of the condition, before the bands are
    // read.
    if (!pads || !is_picture_size_usable(int64_t{job.frame_width} + pads->left + pads->right,
                                         int64_t{job.frame_height} + pads->top + pads->bottom))
        return "Invalidate Pad value!";
    // Written together after the test. The row in the table also wraps this store in
    // within_picture_limits, which can still put the old bands back if the encoder refuses the
    // padded picture.
    job.pad_left = pads->left;
    job.pad_top = pads->top;
    job.pad_right = pads->right;
    job.pad_bottom = pads->bottom;
    return {};
}

std::string store_frame_size(_JOB_BLOCK& job, const SettingValue& value) {
    // A job without a picture (a sound source) shows no size: leaving it so is no error.
    const bool blank = std::all_of(value.text.begin(), value.text.end(),
                                   [](unsigned char c) { return std::isspace(c); });
    // An empty text counts as blank too, since all_of is true for an empty range. If either side
    // of the frame is set, a blank text goes on to the parser like any other.
    if (blank && job.frame_width == 0 && job.frame_height == 0)
        return {};
    return parsed_setting(set_frame_size).store(job, value);
}

std::string store_aspect(_JOB_BLOCK& job, const SettingValue& value) {
    if (!value.on) {
        // Zero stands for no aspect chosen; the text is ignored while the box is clear.
        job.frame_aspect = 0.0f;
        return {};
    }
    return parsed_setting(set_frame_aspect).store(job, value);
}

// A text without a digit (the empty edit) is no date: the timestamp is not set.
std::string store_timestamp(_JOB_BLOCK& job, const SettingValue& value) {
    // One digit anywhere is enough to hand the text to the parser. The lambda takes an unsigned
    // char because isdigit is undefined for negative values, which a plain char may hold for
    // non-ASCII text.
    if (std::none_of(value.text.begin(), value.text.end(),
                     [](unsigned char c) { return std::isdigit(c); })) {
        job.output_timestamp = 0;
        return {};
    }
    set_output_timestamp(&job, value.text.c_str());
    return {};
}

// The result has red in the lowest byte, the reverse of the written order: "#FF8000" gives red
// 255, green 128 and blue 0, and so 255 + 128 x 256 = 33023. No value means that the text is
// neither form.
std::optional<int> parse_colour(const std::string& text) {
    // The length and digit tests come before strtol, which by itself would also accept a sign,
    // leading blanks or a number cut short by other characters. Six hex digits fit a long on any
    // platform.
    if (text.size() == 7 && text[0] == '#' &&
        std::all_of(text.begin() + 1, text.end(),
                    [](unsigned char c) { return std::isxdigit(c); })) {
        const long rgb = std::strtol(text.c_str() + 1, nullptr, 16);
        const int red = static_cast<int>((rgb >> 16) & 0xFF);
        const int green = static_cast<int>((rgb >> 8) & 0xFF);
        const int blue = static_cast<int>(rgb & 0xFF);
        return red | (green << 8) | (blue << 16);
    }
    // Names match in any case, so "Red" and "red" are the same. The table's colour is returned
    // unchanged, so its entries must use the same byte order as the result above.
    for (const NamedColour& entry : standard_colours())
        if (strcasecmp(text.c_str(), entry.name) == 0)
            return entry.colour;
    return std::nullopt;
}

// Parses first and writes after, so an unknown name keeps the job's present colour.
std::string store_pad_colour(_JOB_BLOCK& job, const SettingValue& value) {
    const std::optional<int> colour = parse_colour(value.text);
    if (!colour)
        return "not a colour name or #RRGGBB";
    job.pad_color = *colour;
    return {};
}

std::string store_pass(_JOB_BLOCK& job, const SettingValue& value) {
    const int pass = static_cast<int>(std::trunc(value.number));
    // A single-pass job shows 0: passing it on unchanged is no error.
    if (pass == job.pass)
        return {};
    // Reached when the number differs from the job's pass. So 0 is accepted while the job holds 0,
    // but refused once it holds 1 or 2.
    if (pass != 1 && pass != 2)
        return "pass number can be only 1 or 2.";
    job.pass = pass;
    return {};
}

std::string store_b_frames(_JOB_BLOCK& job, const SettingValue& value) {
    if (!value.on) {
        job.max_b_frames = 0;
        return {};
    }
    // Stays a double until the range is known, so that a huge number is refused and not converted.
    // The fraction is dropped first: 8.9 counts as 8 and is accepted, 0.5 counts as 0.
    const double frames = std::trunc(value.number);
    if (frames >= 1 && frames <= max_b_frames_limit) {
        job.max_b_frames = static_cast<int>(frames);
        return {};
    }
    // 0 is stored and still refused: it turns B frames off although the box is checked.
    if (frames == 0)
        job.max_b_frames = 0;
    // Any number outside 1 to 8 gets this text; those other than 0 leave the job's count alone.
    char refusal[64];
    std::snprintf(refusal, sizeof refusal, "Number of B frames must be >= 1 and <= %d",
                  max_b_frames_limit);
    return refusal;
}

// 0 is "not set", as the control of a job without a fixed quantiser shows it.
std::string store_quantiser_scale(_JOB_BLOCK& job, const SettingValue& value) {
    // Zero is let through ahead of the range test, so 0.005 is refused although 0 is not. The
    // range is written as a negated "inside" test, which makes a NaN fail it and be refused.
    if (value.number != 0.0 && !(value.number >= 0.01 && value.number <= 255.0))
        return "Quantiser Scale must be >= 0.01 and <= 255";
    job.video_qscale = static_cast<float>(value.number);
    return {};
}

// The control shows quantiser units, the field holds lagrange units (x 118).
SettingKind macroblock_limit_setting(int _JOB_BLOCK::*field, const char* refusal) {
    // `refusal` is used as a printf format below and must hold exactly one "%d", which receives
    // the upper limit.
    return custom_setting(
        SettingInput::integer, false, [field, refusal](_JOB_BLOCK& job, const SettingValue& value) {
            // 31 in the control becomes 31 x 118 = 3658. Multiplying as doubles keeps a large
            // entry from overflowing before the check.
            const double lagrange = std::trunc(value.number) * static_cast<double>(FF_QP2LAMBDA);
            // The bounds are in lagrange units, unlike the 1 to 277 of the message. The two agree
            // for whole numbers: 1 gives 118, 277 gives 32686, and 0 falls below the lower bound.
            if (!(lagrange >= 1 && lagrange <= 32767)) {
                char text[128];
                std::snprintf(text, sizeof text, refusal, max_macroblock_quantiser);
                return std::string(text);
            }
            job.*field = static_cast<int>(lagrange);
            return std::string();
        });
}

std::string store_pixel_format(_JOB_BLOCK& job, const SettingValue& value) {
    if (!value.on || value.text.empty()) {
        // -1 is also the value of AV_PIX_FMT_NONE, so the field then names no format. A checked
        // box without a text means the same as a clear one.
        job.pixel_format = -1;
        return {};
    }
    const AVPixelFormat format = av_get_pix_fmt(value.text.c_str());
    // The lookup answers AV_PIX_FMT_NONE for a name it doesn't know. Refusing here keeps a typing
    // error from being stored as "no format chosen".
    if (format == AV_PIX_FMT_NONE)
        return "Unknown pixel format '" + value.text + "'";
    job.pixel_format = format;
    return {};
}

// "zero" 1 to "x1" 6; no choice gives 5 (epzs).
std::string store_motion_estimation(_JOB_BLOCK& job, const SettingValue& value) {
    if (value.text.empty()) {
        job.me_method = 5;
        return {};
    }
    // The comparison is by content and case-sensitive, as the std::string on the left makes it
    // more than a pointer comparison.
    const auto* line = std::find_if(motion_estimation_lines.begin(), motion_estimation_lines.end(),
                                    [&](const char* name) { return value.text == name; });
    if (line == motion_estimation_lines.end())
        return "Unknown motion estimation method '" + value.text + "'";
    // The number comes from the position in the list: "epzs" is at index 4 and is stored as 5, the
    // same value that an empty text gets. Reordering the list would change what existing names
    // store.
    job.me_method = static_cast<int>(line - motion_estimation_lines.begin()) + 1;
    return {};
}

// For fields kept in the control's own unit. `off_value` is a parameter because 0 is not "off" for
// each of them: the two quant bias rows pass QUANT_BIAS_DEFAULT, so that a bias of 0 can be set.
SettingKind boxed_int(int _JOB_BLOCK::*field, const char* what, int off_value = 0) {
    return boxed_integer_setting(field, 1, off_value, what);
}

// Typed in kbit/s and kept in bit/s like the main bit rates, but from a number behind a box: 2040
// stores 2040000, and a clear box stores 0.
SettingKind boxed_rate(int _JOB_BLOCK::*field, const char* what) {
    return boxed_integer_setting(field, 1000, 0, what);
}

} // namespace

// The table is built on the first call and lives until the program ends, so callers may keep the
// reference and pointers to its rows. Since C++11 the language makes that first build happen once
// even when several threads call together.
const std::vector<SettingRule>& setting_rules() {
    using J = _JOB_BLOCK;
    constexpr SettingInput integer = SettingInput::integer;
    constexpr SettingInput real = SettingInput::real;
    // A row gives its key, page, label, placeholder, help text and kind, in that order; the
    // placeholder is null for plain check boxes. Labels repeat ("Max:" stands in three rows of one
    // page), so the key is what tells rows apart. A key need not equal the codec option it sets:
    // "arithmetic-coder" sets "ac", while the key "ac" is the audio channels. Wrappers such as
    // within_picture_limits go around a kind whose field is judged together with others.
    static const std::vector<SettingRule> rules = with_encoder_rules({
        // "Generial"
        {"format", "Generial", "Output File Format:", "NAME",
         "output container (avi, mp4, psp, dvd, mp3, ogg, wav, ...)",
         within_format_streams(parsed_setting(set_output_format))},
        {"start", "Generial", "Start Time: ", "HH:MM:SS", "start at this time of the source",
         time_setting(&J::start_offset, set_start_offset, "a start time can't be negative")},
        {"duration", "Generial", "Duration: ", "HH:MM:SS",
         "convert only this long (off: full time)",
         time_setting(&J::duration_limit, set_duration_limit, "a duration can't be negative")},
        {"timestamp", "Generial", "TimeStamp:", "DATE",
         "date and time of the output, \"YYYY-MM-DD HH:MM:SS\" (local time)",
         custom_setting(SettingInput::text, false, store_timestamp)},
        {"title", "Generial", "Title:", "TEXT", "title of the output", text_setting(&J::title)},
        {"author", "Generial", "Author:", "TEXT", "author of the output", text_setting(&J::author)},
        {"copyright", "Generial", "Copyright:", "TEXT", "copyright of the output",
         text_setting(&J::copyright)},
        {"comment", "Generial", "Comment:", "TEXT", "comment of the output",
         text_setting(&J::comment)},
        {"fs", "Generial", "Limit File Size:", "KIB", "stop when the output reaches this size",
         boxed_integer_setting(&J::file_size_limit, 1, 0, "The file size limit",
                               ValueLimits{0, INT_MAX, "The file size limit can't be negative."})},

        // "Video"
        {"vcodec", "Video", "Video Codec:", "NAME",
         "video codec (mpeg1video, mpeg2video, mpeg4, msmpeg4, wmv2, ...)",
         custom_setting(SettingInput::text, false, store_video_codec)},
        {"vn", "Video", "Disable Video", nullptr, "no video",
         within_format_streams(flag_setting(&J::video_disable))},
        {"vbitrate", "Video", "Bitrate:", "KBITS", "video bit rate in kbit/s",
         kilobit_rate_setting(&J::video_bitrate, "Invalid Video Bitrate!")},
        {"minrate", "Video", "Min Bitrate:", "KBITS", "minimum video bit rate in kbit/s",
         within_picture_limits(boxed_rate(&J::rc_min_rate, "Min Bitrate"))},
        {"maxrate", "Video", "Max Bitrate:", "KBITS", "maximum video bit rate in kbit/s",
         within_picture_limits(boxed_rate(&J::rc_max_rate, "Max Bitrate"))},
        {"tolerance", "Video", "Tolerance:", "KBITS", "video bit rate tolerance in kbit/s",
         boxed_rate(&J::video_bitrate_tolerance, "Tolerance")},
        {"bufsize", "Video", "Buffer Size:", "N", "rate-control buffer in steps of 1024 bits",
         within_picture_limits(boxed_integer_setting(&J::rc_buffer_size, 1024, 0, "Buffer Size"))},
        {"rate", "Video", "Frame Rate:", "R", "frame rate: 25, 29.97, 30000/1001, ntsc, pal, ...",
         parsed_setting(set_frame_rate)},
        {"size", "Video", "Frame Size:", "WxH",
         "frame size, or ntsc, pal, qntsc, qpal, sntsc, spal, film, ntsc-film, sqcif, qcif, "
         "cif, 4cif",
         within_picture_limits(custom_setting(SettingInput::text, false, store_frame_size))},
        {"aspect", "Video", "Aspect:", "A", "display aspect ratio: 16:9, 4:3 or a decimal number",
         custom_setting(SettingInput::text, true, store_aspect)},
        {"sameq", "Video", "Use same video quality as source (implies VBR).", nullptr,
         "same video quality as the source", flag_setting(&J::keep_source_quality)},
        {"pad", "Video", "Pad:", "L;T;R;B", "pad bands in pixels",
         within_picture_limits(custom_setting(SettingInput::text, false, store_pads))},
        {"pad-color", "Video", "Pad Color:", "C", "pad colour: black, white, red, ... or #RRGGBB",
         custom_setting(SettingInput::text, false, store_pad_colour)},
        {"crop", "Video", "Crop:", "L;T;R;B", "crop bands in pixels",
         custom_setting(SettingInput::text, false, store_crop)},
        {"pass", "Video", "Pass:", "1|2", "pass of a two-pass encoding",
         custom_setting(integer, false, store_pass)},
        {"target", "Video", "Video Specification:", "T",
         "vcd, svcd, dvd or dv, optionally with pal-, ntsc- or film-",
         parsed_setting(apply_target)},

        // "Audio"
        {"acodec", "Audio", "Audio Codec:", "NAME",
         "audio codec (mp2, mp3, aac, ac3, vorbis, pcm_s16le, ...)",
         parsed_setting(set_audio_codec)},
        {"an", "Audio", "Disable Audio", nullptr, "no audio",
         within_format_streams(flag_setting(&J::audio_disable))},
        {"abitrate", "Audio", "Bitrate:", "KBITS", "audio bit rate in kbit/s",
         kilobit_rate_setting(&J::audio_bitrate, "Invalid Audio Bitrate!")},
        {"aquality", "Audio", "Quality:", "Q", "audio quality (codec-specific)",
         boxed_real_setting(&J::audio_qscale, AUDIO_QSCALE_UNSET)},
        {"ar", "Audio", "Sample Rate:", "HZ", "audio sample rate",
         leading_integer_setting(&J::audio_sample_rate)},
        {"ac", "Audio", "Channel:", "N", "audio channels",
         leading_integer_setting(&J::audio_channels)},
        {"volume", "Audio", "Volume:", "N", "audio volume (256 = normal)",
         integer_setting(&J::audio_volume)},

        // "Advance Video"
        {"intra", "Advance Video", "Use only intra frames.", nullptr, "only intra frames",
         flag_setting(&J::intra_only)},
        {"pix-fmt", "Advance Video", "Pixel Format: ", "NAME", "pixel format (yuv420p, yuvj420p)",
         custom_setting(SettingInput::text, true, store_pixel_format)},
        {"gop", "Advance Video", "GOP Size: ", "N", "group of pictures size",
         boxed_int(&J::gop_size, "GOP Size")},
        {"squish", "Advance Video", "Squish:", "X",
         "how to keep the quantiser between qmin and qmax",
         boxed_real_setting(&J::video_qsquish, 0.0f,
                            ValueLimits{0.0, 99.0, "quantiser must be >= 0.0 and <= 99.0\n"})},
        {"qmax", "Advance Video", "Max:", "N", "maximum quantiser scale, 1 to 31",
         limited_integer_setting(&J::video_qmax,
                                 {1, 31, "Max Quantiser Scale must be >= 1 and <= 31"})},
        {"qmin", "Advance Video", "Min:", "N", "minimum quantiser scale, 1 to 31",
         limited_integer_setting(&J::video_qmin,
                                 {1, 31, "Min Quantiser Scale must be >= 1 and <= 31"})},
        {"qscale", "Advance Video", "Scale:", "Q", "fixed quantiser scale, 0.01 to 255 (0: none)",
         custom_setting(real, false, store_quantiser_scale)},
        {"qdiff", "Advance Video", "Max Diff:", "N",
         "maximum difference between quantiser scales, 1 to 31",
         limited_integer_setting(
             &J::video_max_qdiff,
             {1, 31, "Max difference between the quantiser scale must be >= 1 and <= 31"})},
        {"qblur", "Advance Video", "Blur:", "X", "quantiser scale blur",
         real_setting(&J::video_qblur)},
        {"qcomp", "Advance Video", "Compression:", "X", "quantiser scale compression",
         real_setting(&J::video_qcompress)},
        {"lmax", "Advance Video", "Max:", "N", "maximum lagrange factor",
         scaled_integer_setting(&J::video_lmax, FF_QP2LAMBDA, "Max lagrange factor")},
        {"lmin", "Advance Video", "Min:", "N", "minimum lagrange factor",
         scaled_integer_setting(&J::video_lmin, FF_QP2LAMBDA, "Min lagrange factor")},
        {"mblmax", "Advance Video", "Max:", "N", "maximum macroblock quantiser scale, 1 to 277",
         macroblock_limit_setting(&J::mb_lmax,
                                  "Max macroblock quantiser scale must be >= 1 and <= %d")},
        {"mblmin", "Advance Video", "Min:", "N", "minimum macroblock quantiser scale, 1 to 277",
         macroblock_limit_setting(&J::mb_lmin,
                                  "Min macroblock quantiser scale must be >= 1 and <= %d")},

        // "Codec 1"
        {"complexity", "Codec 1", "Complexity:", "X", "initial complexity for 1-pass encoding",
         real_setting(&J::rc_initial_cplx)},
        {"b-qfactor", "Codec 1", "b_qfactor:", "X", "qp factor between p and b frames",
         real_setting(&J::b_qfactor)},
        {"i-qfactor", "Codec 1", "i_qfactor:", "X", "qp factor between p and i frames",
         real_setting(&J::i_qfactor)},
        {"b-qoffset", "Codec 1", "b_qoffset:", "X", "qp offset between p and b frames",
         real_setting(&J::b_qoffset)},
        {"i-qoffset", "Codec 1", "i_qoffset:", "X", "qp offset between p and i frames",
         real_setting(&J::i_qoffset)},
        {"ibias", "Codec 1", "ibias:", "N", "intra quant bias",
         boxed_int(&J::intra_quant_bias, "ibias", QUANT_BIAS_DEFAULT)},
        {"pbias", "Codec 1", "pbias:", "N", "inter quant bias",
         boxed_int(&J::inter_quant_bias, "pbias", QUANT_BIAS_DEFAULT)},
        {"rc-eq", "Codec 1", "rc_eq:", "EQ", "rate control equation",
         parsed_setting(set_rc_equation)},
        {"rc-override", "Codec 1", "rc_override:", "S,E,Q/...",
         "rate control override for frames S to E", boxed_text_setting(&J::rc_override_text)},
        {"me", "Codec 1", "motion estimation:", "NAME",
         "motion estimation: zero, full, log, phods, epzs, x1",
         custom_setting(SettingInput::text, false, store_motion_estimation)},
        {"me-threshold", "Codec 1", "me_threshold:", "N", "motion estimation threshold",
         boxed_int(&J::me_threshold, "me_threshold")},
        {"mb-threshold", "Codec 1", "mb_threshold:", "N", "macroblock threshold",
         boxed_int(&J::mb_threshold, "mb_threshold")},
        {"bframes", "Codec 1", "B frames:", "N", "B frames between other frames, 1 to 8",
         custom_setting(integer, true, store_b_frames)},
        {"preme", "Codec 1", "preme:", "N", "pre motion estimation",
         boxed_int(&J::pre_me, "preme")},
        {"sc-threshold", "Codec 1", "sc_threshold:", "N", "scene change threshold",
         boxed_int(&J::sc_threshold, "sc_threshold")},
        {"me-range", "Codec 1", "me_range:", "N", "limit of the motion vectors' range",
         boxed_int(&J::me_range, "me_range")},
        {"deinterlace", "Codec 1", "Deinterlace Pictures", nullptr, "deinterlace the pictures",
         flag_setting(&J::deinterlace)},
        {"psnr", "Codec 1", "Calculate PSNR", nullptr, "calculate the PSNR of coded frames",
         flag_setting(&J::compute_psnr)},
        {"intra-matrix", "Codec 1", "intra_matrix:", "C,C,...", "64 intra matrix coefficients",
         boxed_text_setting(&J::intra_matrix_text)},
        {"inter-matrix", "Codec 1", "inter_matrix:", "C,C,...", "64 inter matrix coefficients",
         boxed_text_setting(&J::inter_matrix_text)},

        // "Codec 2"
        {"dc-precision", "Codec 2", "dc_precision:", "N", "intra dc precision",
         integer_setting(&J::intra_dc_precision)},
        {"mepc", "Codec 2", "mepc:", "N", "motion estimation bit rate penalty compensation",
         integer_setting(&J::me_penalty_compensation)},
        {"skip-threshold", "Codec 2", "skip_threshold:", "N", "frame skip threshold",
         boxed_int(&J::frame_skip_threshold, "skip_threshold")},
        {"skip-factor", "Codec 2", "skip_factor:", "N", "frame skip factor",
         boxed_int(&J::frame_skip_factor, "skip_factor")},
        {"skip-exp", "Codec 2", "skip_exp:", "N", "frame skip exponent",
         boxed_int(&J::frame_skip_exp, "skip_exp")},
        {"gen-pts", "Codec 2", "Generate PTS", nullptr, "generate timestamps",
         flag_setting(&J::generate_pts)},
        {"aiv", "Codec 2", "Enable AIV", nullptr, "h263+ alternative inter vlc",
         named_flag_setting("aiv")},
        {"aic", "Codec 2", "Enable AIC", nullptr, "h263+ advanced intra coding",
         named_flag_setting("aic")},
        {"cbp", "Codec 2", "Enable CBP", nullptr, "rate distortion optimization for cbp",
         named_flag_setting("cbp")},
        {"umv", "Codec 2", "Enable UMV", nullptr, "unlimited motion vectors (h263+)",
         named_flag_setting("umv")},
        {"qprd", "Codec 2", "Enable QPRD", nullptr, "rate distortion optimization for qp",
         named_flag_setting("qprd")},
        {"slice", "Codec 2", "Enable slice(H263+)", nullptr, "slice structure mode (h263+)",
         named_flag_setting("slice")},
        {"ilme", "Codec 2", "Enable ILME", nullptr, "interlaced motion estimation",
         named_flag_setting("ilme")},
        {"alt", "Codec 2", "Enable  ALT(MPEG2/MPEG4)", nullptr, "alternate scan (mpeg2/mpeg4)",
         named_flag_setting("alt")},
        {"mv4", "Codec 2", "Enable MV4(MPEG4)", nullptr, "four motion vectors by macroblock",
         named_flag_setting("mv4")},
        {"obmc", "Codec 2", "Enable OBMC(h263+)", nullptr, "overlapped block motion compensation",
         named_flag_setting("obmc")},
        {"qpel", "Codec 2", "Enable QPEL", nullptr, "1/4 pel motion compensation",
         named_flag_setting("qpel")},
        {"loop", "Codec 2", "Enable LOOP", nullptr, "loop filter", named_flag_setting("loop")},
        {"gmc", "Codec 2", "Enable GMC", nullptr, "global motion compensation",
         named_flag_setting("gmc")},
        {"part", "Codec 2", "Enable PART", nullptr, "data partitioning",
         named_flag_setting("part")},
        {"mv0", "Codec 2", "Enable MV0", nullptr, "always try a macroblock with mv=<0,0>",
         named_flag_setting("mv0")},
        {"scan-offset", "Codec 2", "Enable Scan Offset", nullptr,
         "reserve space for the svcd scan offset", named_flag_setting("scan_offset")},
        {"cgop", "Codec 2", "Enable CGOP", nullptr, "closed GOP", named_flag_setting("cgop")},
        {"trell", "Codec 2", "Enable TRELL", nullptr, "trellis quantization",
         named_flag_setting("trell")},

        // "Codec 3"
        {"vlc", "Codec 3", "Enable VLC", nullptr, "variable length coder",
         named_flag_setting("vlc")},
        {"arithmetic-coder", "Codec 3", "Enable arithmetic coder", nullptr, "arithmetic coder",
         named_flag_setting("ac")},
        {"cmp", "Codec 3", "CMP:", "N", "full pel motion estimation compare function",
         named_value_setting("cmp", integer)},
        {"subcmp", "Codec 3", "SUBCMP:", "N", "sub pel motion estimation compare function",
         named_value_setting("subcmp", integer)},
        {"mbcmp", "Codec 3", "MBCMP:", "N", "macroblock compare function",
         named_value_setting("mbcmp", integer)},
        {"ildctcmp", "Codec 3", "ILDCTCMP:", "N", "interlaced dct compare function",
         named_value_setting("ildctcmp", integer)},
        {"nssew", "Codec 3", "NSSEW:", "N", "nsse weight", named_value_setting("nssew", integer)},
        {"precmp", "Codec 3", "PRECMP:", "N", "pre motion estimation compare function",
         named_value_setting("precmp", integer)},
        {"lumi-mask", "Codec 3", "lumi_mask:", "X", "luminance masking",
         named_value_setting("lumi_mask", real)},
        {"tcplx-mask", "Codec 3", "tcplx_mask:", "X", "temporal complexity masking",
         named_value_setting("tcplx_mask", real)},
        {"scplx-mask", "Codec 3", "scplx_mask:", "X", "spatial complexity masking",
         named_value_setting("scplx_mask", real)},
        {"p-mask", "Codec 3", "p_mask:", "X", "inter masking", named_value_setting("p_mask", real)},
        {"dark-mask", "Codec 3", "dark_mask:", "X", "darkness masking",
         named_value_setting("dark_mask", real)},
        {"error-rate", "Codec 3", "Error rate:", "N", "error rate",
         named_value_setting("error_rate", integer)},
        {"qns", "Codec 3", "QNS:", "N", "quantizer noise shaping",
         named_value_setting("qns", integer)},
        {"error-resilience", "Codec 3", "Error resilience:", "N", "error resilience",
         named_value_setting("er", integer)},
        {"error-concealment", "Codec 3", "Error concealment:", "N", "error concealment",
         named_value_setting("ec", integer)},
        {"dct", "Codec 3", "DCT algo:", "N", "DCT algorithm", named_value_setting("dct", integer)},
        {"idct", "Codec 3", "IDCT algo:", "N", "IDCT algorithm",
         named_value_setting("idct", integer)},
    });
    // Includes the encoder rows, which were merged in while the static was initialised; later
    // calls return the same vector without building anything.
    return rules;
}
