/*
 * Turns the texts a user types for a job's options into fields of the job block. The setters treat
 * a null text as empty, parse it, and store the result; where a text is refused, the message goes
 * through set_parse_error and the caller finds it in the block. Order matters in two places: the
 * frame size is checked together with the pad bands already in the block, and a target without a
 * norm prefix looks at the frame rate already set. A target runs through norm detection and a
 * table lookup to a preset row, which apply_preset then carries into the job. The rectangle and
 * rate-control override parsers touch no job and answer with an optional instead.
 */
#include "option_parsers.h"

#include "encoder_availability.h"
#include "job_preset.h"
#include "rc_equation.h"

extern "C" {
#include <libavutil/parseutils.h>
#include <libavutil/time.h>
}

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

// One row serves both the size and the rate option: "pal" means 720x576 to set_frame_size and 25/1
// to set_frame_rate. A row with rate 0/0, such as "cif", is therefore refused when given as a
// rate.
struct FrameAbbreviation {
    const char* name;
    int width;
    int height;
    int rate_num; // 0: a size only
    int rate_den;
};

// The library's own table is larger today ("vga", "hd720", ...); the program knows these twelve.
constexpr FrameAbbreviation frame_abbreviations[] = {
    {"ntsc", 720, 480, 30000, 1001},  {"pal", 720, 576, 25, 1},
    {"qntsc", 352, 240, 30000, 1001}, {"qpal", 352, 288, 25, 1},
    {"sntsc", 640, 480, 30000, 1001}, {"spal", 768, 576, 25, 1},
    {"film", 352, 240, 24, 1},        {"ntsc-film", 352, 240, 24000, 1001},
    {"sqcif", 128, 96, 0, 0},         {"qcif", 176, 144, 0, 0},
    {"cif", 352, 288, 0, 0},          {"4cif", 704, 576, 0, 0},
};

// The match is exact and case-sensitive, so "PAL" is not found and goes on to be parsed as a
// number. The result points into the static table and needs no release.
const FrameAbbreviation* find_abbreviation(const char* text) {
    for (const auto& entry : frame_abbreviations)
        if (std::strcmp(entry.name, text) == 0)
            return &entry;
    return nullptr;
}

// strtol, strchr and strcmp must not be given null. An empty text instead runs through the
// ordinary parsing and ends in each option's own failure path.
const char* or_empty(const char* text) {
    return text ? text : "";
}

// Tries the name as an encoder's first and as a codec's second. The type must agree in both, so
// that an audio name cannot end up in the video field. Only the codec id comes back, not which
// encoder was named.
int find_codec_id(const char* name, AVMediaType type) {
    if (const AVCodec* encoder = avcodec_find_encoder_by_name(name);
        encoder && encoder->type == type)
        return encoder->id;
    // Encoders from outside libraries carry their own names ("libmp3lame"); the codec keeps
    // the old one ("mp3").
    const AVCodecDescriptor* descriptor = avcodec_descriptor_get_by_name(name);
    // The library describes codecs that a given build can neither encode nor decode; such a name
    // counts as unknown.
    if (descriptor && descriptor->type == type &&
        (avcodec_find_encoder(descriptor->id) || avcodec_find_decoder(descriptor->id)))
        return descriptor->id;
    return AV_CODEC_ID_NONE;
}

// `field` is the job's own video or audio codec id. It is written only on success, so a refused
// name leaves the earlier choice in place.
void set_codec(_JOB_BLOCK* job, const char* name, AVMediaType type, int& field) {
    name = or_empty(name);
    // This test covers only names that belong to an encoder. A name found through the codec's
    // descriptor alone passes on without a trial opening.
    if (const AVCodec* named = avcodec_find_encoder_by_name(name);
        named && named->type == type && !encoder_opens_here(named)) {
        set_parse_error(job, "The encoder '%s' does not open on this machine\n", name);
        return;
    }
    if (const int id = find_codec_id(name, type); id != AV_CODEC_ID_NONE)
        field = id;
    else
        set_parse_error(job, "Unknown codec '%s'\n", name);
}

// "/" between numerator and denominator, or failing that ":".
const char* fraction_separator(const char* text) {
    const char* slash = std::strchr(text, '/');
    return slash ? slash : std::strchr(text, ':');
}

// Whether a parsed number is a positive value that fits an int field.
bool fits_positive_int(long value) {
    // The comparison is made on the long, before callers cast it: where long has 64 bits,
    // 4294967297 would otherwise become 1 as an int.
    return value > 0 && value <= INT_MAX;
}

// `unknown` also serves as "not decided yet" in apply_target. `film` comes only from the "film-"
// prefix, since a rate of 23.976 is recognised as NTSC.
enum class Norm { unknown, pal, ntsc, film };

// The rate comes in thousandths, cut to a whole number: 30000/1001 gives 29970 and 24000/1001
// gives 23976. An exact 30 gives 30000 and matches no norm.
Norm norm_of_rate(int64_t rate_times_1000) {
    if (rate_times_1000 == 29970 || rate_times_1000 == 23976)
        return Norm::ntsc;
    if (rate_times_1000 == 25000)
        return Norm::pal;
    return Norm::unknown;
}

// Goes through inputs and streams in order, and the first video stream with a recognised rate
// decides. A stream at 30 frames a second is passed over, and a later one at 25 still yields PAL.
Norm norm_of_inputs(const _JOB_BLOCK* job) {
    for (int i = 0; i < job->input_file_count && i < MAX_FILES; ++i) {
        const AVFormatContext* input = job->input_files[i].get();
        if (!input)
            continue;
        for (unsigned s = 0; s < input->nb_streams; ++s) {
            const AVStream* stream = input->streams[s];
            if (stream->codecpar->codec_type != AVMEDIA_TYPE_VIDEO)
                continue;
            // Streams no longer carry a decoder time base of 1/fps; their frame rate says
            // the same.
            AVRational rate = stream->avg_frame_rate;
            if (rate.num <= 0 || rate.den <= 0)
                rate = stream->r_frame_rate;
            if (rate.num <= 0 || rate.den <= 0)
                continue;
            // The product is formed in 64 bits, as a numerator above 2147483 times 1000 would
            // overflow an int.
            if (const Norm norm = norm_of_rate(int64_t{rate.num} * 1000 / rate.den);
                norm != Norm::unknown)
                return norm;
        }
    }
    return Norm::unknown;
}

// A target's picture size and group size in one norm; the frame rate is the norm's own.
struct NormValues {
    const char* frame_size;
    const char* gop_size; // null: unchanged
};

// The norm's values are kept apart from the common ones, so that each target needs one row instead
// of one per norm.
struct TargetPreset {
    PresetRow preset; // what the target sets in every norm; named as the user types it
    NormValues pal;
    NormValues ntsc; // NTSC-Film takes these at 24000/1001
};

const TargetPreset target_presets[] = {
    {.preset = {.name = "vcd",
                .video_codec = "mpeg1video",
                .audio_codec = "mp2",
                .format = "vcd",
                .video_bitrate = 1150000,
                .rc_max_rate = 1150000,
                .rc_min_rate = 1150000,
                .rc_buffer_size = 327680,
                .audio_bitrate = 224000,
                .audio_sample_rate = 44100,
                .audio_channels = 2, // a VideoCD's sound is always stereo
                .mux_packet_size = 2324,
                .mux_rate = 1411200,
                .mux_preload = 0.44f},
     .pal = {"352x288", "15"},
     .ntsc = {"352x240", "18"}},
    {.preset = {.name = "svcd",
                .video_codec = "mpeg2video",
                .audio_codec = "mp2",
                .format = "svcd",
                .video_bitrate = 2040000,
                .rc_max_rate = 2516000,
                .rc_min_rate = 0,
                .rc_buffer_size = 1835008,
                .audio_bitrate = 224000,
                .audio_sample_rate = 44100,
                .mux_packet_size = 2324,
                .scan_offset = true},
     .pal = {"480x576", "15"},
     .ntsc = {"480x480", "18"}},
    {.preset = {.name = "dvd",
                .video_codec = "mpeg2video",
                .audio_codec = "ac3",
                .format = "dvd",
                .video_bitrate = 6000000,
                .rc_max_rate = 9000000,
                .rc_min_rate = 0,
                .rc_buffer_size = 1835008,
                .audio_bitrate = 448000,
                .audio_sample_rate = 48000,
                .mux_packet_size = 2048,
                .mux_rate = 10080000},
     .pal = {"720x576", "15"},
     .ntsc = {"720x480", "18"}},
    {.preset = {.name = "dv", .format = "dv", .audio_sample_rate = 48000, .audio_channels = 2},
     .pal = {"720x576", nullptr},
     .ntsc = {"720x480", nullptr}},
};

// Works on a copy, as the table row is shared and constant. The caller must have settled the norm,
// because everything but PAL and NTSC is given the film rate: "film-dvd" becomes 720x480 at
// 24000/1001 with a group of 18.
void run_target(_JOB_BLOCK* job, const TargetPreset& target, Norm norm) {
    const NormValues& values = norm == Norm::pal ? target.pal : target.ntsc;
    PresetRow preset = target.preset;
    preset.frame_size = values.frame_size;
    preset.frame_rate = norm == Norm::pal ? "25" : norm == Norm::ntsc ? "30000/1001" : "24000/1001";
    preset.gop_size = values.gop_size;
    apply_preset(job, preset);
}

// The last argument makes the library read a duration, not a date: "90" and "00:01:30" both give
// 90000000. A text it cannot read gives 0, without a parse error.
int64_t parse_duration(const char* text) {
    int64_t microseconds = 0;
    if (av_parse_time(&microseconds, or_empty(text), 1) < 0)
        return 0;
    return microseconds;
}

} // namespace

// The sides are enlarged by 128 each before the area is compared with 268435455. 1920x1080 gives
// 2048 * 1208 = 2473984 and passes; 16384x16384 gives 272646144 and fails. A side of 0 passes, so
// a caller that needs a real picture has to test for that itself, as set_frame_size does.
bool is_picture_size_usable(int64_t width, int64_t height) {
    // Each side within an int first, so that the product below cannot overflow.
    if (width < 0 || height < 0 || width > INT_MAX || height > INT_MAX)
        return false;
    return (width + 128) * (height + 128) < INT_MAX / 8;
}

void set_video_codec(_JOB_BLOCK* job, const char* name) {
    set_codec(job, name, AVMEDIA_TYPE_VIDEO, job->video_codec_id);
}

void set_audio_codec(_JOB_BLOCK* job, const char* name) {
    set_codec(job, name, AVMEDIA_TYPE_AUDIO, job->audio_codec_id);
}

void set_output_format(_JOB_BLOCK* job, const char* name) {
    name = or_empty(name);
    // With no file name and no MIME type to go by, the format name alone has to match. Otherwise
    // the earlier format stays.
    if (const AVOutputFormat* format = av_guess_format(name, nullptr, nullptr))
        job->output_format = format;
    else
        set_parse_error(job, "Unknown output format: %s\n", name);
}

void set_frame_size(_JOB_BLOCK* job, const char* text) {
    text = or_empty(text);
    long width = 0;
    long height = 0;
    if (const FrameAbbreviation* abbreviation = find_abbreviation(text)) {
        width = abbreviation->width;
        height = abbreviation->height;
    } else {
        char* rest = nullptr;
        width = std::strtol(text, &rest, 10);
        // At the end of the text there is nothing to skip, and stepping on would read past the
        // NUL. "320" alone thus gets height 0 and is refused below.
        if (*rest)
            ++rest; // any one separator: "320x240", "320*240"
        height = std::strtol(rest, nullptr, 10);
    }
    // The encoder's picture is the frame with its pad bands: that whole must be usable.
    if (!fits_positive_int(width) || !fits_positive_int(height) ||
        !is_picture_size_usable(int64_t{width} + job->pad_left + job->pad_right,
                                int64_t{height} + job->pad_top + job->pad_bottom)) {
        set_parse_error(job, "Incorrect frame size(%s).\n", text);
        return;
    }
    // An odd side is reported, yet the size is still stored with the lowest bit of each side
    // cleared: 321x240 becomes 320x240.
    if (width % 2 != 0 || height % 2 != 0)
        set_parse_error(job, "Frame size must be a multiple of 2(%s).\n", text);
    job->frame_width = static_cast<int>(width & ~1L);
    job->frame_height = static_cast<int>(height & ~1L);
}

// Accepts an abbreviation, a fraction such as "30000/1001" or "25:1", or a decimal number.
// Whatever fails leaves a zero in `num` or `den`, which the common check before the assignment
// catches.
void set_frame_rate(_JOB_BLOCK* job, const char* text) {
    text = or_empty(text);
    long num = 0;
    long den = 0;
    if (const FrameAbbreviation* abbreviation = find_abbreviation(text)) {
        num = abbreviation->rate_num;
        den = abbreviation->rate_den;
    } else if (const char* separator = fraction_separator(text)) {
        num = std::strtol(text, nullptr, 10);
        den = std::strtol(separator + 1, nullptr, 10);
    } else {
        // The base is 1000 * 1001, so a rate with up to three decimals has a whole numerator:
        // 29.97 becomes 29999970/1001000. As the numerator must fit an int, 2145 is accepted and
        // 2146 is not.
        constexpr double base = 1001000.0;
        const double rate = std::strtod(text, nullptr);
        // Out of range rates are refused rather than overflowing the numerator.
        if (rate > 0.0 && rate * base + 0.5 <= INT_MAX) {
            // Adding 0.5 rounds to the nearest whole number, as the product may fall just below it
            // in floating point.
            num = static_cast<long>(rate * base + 0.5);
            den = static_cast<long>(base);
        }
    }
    // A zero or negative rate is refused as a whole instead of being half stored.
    if (!fits_positive_int(num) || !fits_positive_int(den)) {
        set_parse_error(job, "Incorrect frame rate(%s).\n", text);
        return;
    }
    job->frame_rate_num = static_cast<int>(num);
    job->frame_rate_den = static_cast<int>(den);
    // An asked-for rate is kept constant: pictures are repeated or dropped to it.
    job->keep_source_times = 0;
}

// Text that does not begin with a number stores 0.
void set_gop_size(_JOB_BLOCK* job, const char* text) {
    job->gop_size = static_cast<int>(std::strtol(or_empty(text), nullptr, 10));
}

// The norm is sought in the prefix, then in the job's frame rate, then in the inputs, and the
// first answer wins. A block still at its default of 25/1 therefore counts as PAL before the
// inputs are looked at.
void apply_target(_JOB_BLOCK* job, const char* text) {
    std::string_view target = or_empty(text);
    Norm norm = Norm::unknown;
    constexpr std::pair<std::string_view, Norm> prefixes[] = {
        {"pal-", Norm::pal}, {"ntsc-", Norm::ntsc}, {"film-", Norm::film}};
    for (const auto& [prefix, prefix_norm] : prefixes) {
        if (target.starts_with(prefix)) {
            norm = prefix_norm;
            // Only the bare target is left for the table: "pal-dvd" is looked up as "dvd".
            target.remove_prefix(prefix.size());
            break;
        }
    }
    if (norm == Norm::unknown && job->frame_rate_den != 0)
        norm = norm_of_rate(int64_t{job->frame_rate_num} * 1000 / job->frame_rate_den);
    if (norm == Norm::unknown)
        norm = norm_of_inputs(job);
    if (norm == Norm::unknown) {
        set_parse_error(job, "Could not determine norm (PAL/NTSC/NTSC-Film) for target.\n"
                             "Please prefix target with \"pal-\", \"ntsc-\" or \"film-\",\n"
                             "or set framerate directly.\n");
        return;
    }
    for (const TargetPreset& preset : target_presets) {
        if (target == preset.preset.name) {
            run_target(job, preset, norm);
            return;
        }
    }
    // A string_view is printed by length, not up to a NUL. The prefix is already gone, so
    // "pal-xyz" is reported as "xyz".
    set_parse_error(job, "Unknown target: %.*s\n", static_cast<int>(target.size()), target.data());
}

void set_start_offset(_JOB_BLOCK* job, const char* text) {
    job->start_offset = parse_duration(text);
}

void set_duration_limit(_JOB_BLOCK* job, const char* text) {
    job->duration_limit = parse_duration(text);
}

// Here the text is a date, and one that cannot be read means the current time. Both paths give
// microseconds since 1970, and the field holds whole seconds.
void set_output_timestamp(_JOB_BLOCK* job, const char* text) {
    int64_t microseconds = 0;
    if (av_parse_time(&microseconds, or_empty(text), 0) < 0)
        microseconds = av_gettime();
    job->output_timestamp = microseconds / 1000000;
}

void set_frame_aspect(_JOB_BLOCK* job, const char* text) {
    text = or_empty(text);
    if (const char* colon = std::strchr(text, ':')) {
        char* end = nullptr;
        const long x = std::strtol(text, &end, 10);
        // The first number must run right up to the colon. In "16.5:9" it stops at the point, so
        // `y` stays 0 and the text is refused, leaving the earlier aspect alone.
        const long y = end == colon ? std::strtol(colon + 1, nullptr, 10) : 0;
        if (x > 0 && y > 0)
            job->frame_aspect = static_cast<float>(static_cast<double>(x) / static_cast<double>(y));
        else
            set_parse_error(job, "Incorrect aspect ratio specification.\n");
        return;
    }
    const double ratio = std::strtod(text, nullptr);
    // A negative ratio means nothing; like text that is no number it leaves the aspect unset.
    job->frame_aspect = ratio > 0.0 ? static_cast<float>(ratio) : 0.0f;
}

void set_rc_equation(_JOB_BLOCK* job, const char* text) {
    text = or_empty(text);
    if (const std::string problem = rc_equation_problem(text); !problem.empty()) {
        // The message is passed as an argument, not as the format, since a percent sign in it
        // would be taken for a conversion.
        set_parse_error(job, "%s", problem.c_str());
        return;
    }
    job->rc_equation = text;
}

// Expects four numbers with three semicolons between them, as in "8;8;0;0". A missing semicolon
// fails the whole text, while an empty place between them reads as 0.
std::optional<FrameRectangle> parse_rectangle(const char* text) {
    text = or_empty(text);
    if (std::strlen(text) > TEXT_SIZE - 1)
        return std::nullopt;
    const char* separators[3] = {};
    const char* p = text;
    for (auto& separator : separators) {
        separator = std::strchr(p, ';');
        if (!separator)
            return std::nullopt;
        p = separator + 1;
    }
    // A band is a number of picture rows or columns: a negative one would place the picture
    // outside its buffer, and none can be longer than a usable picture side.
    const long values[4] = {
        std::strtol(text, nullptr, 10), std::strtol(separators[0] + 1, nullptr, 10),
        std::strtol(separators[1] + 1, nullptr, 10), std::strtol(separators[2] + 1, nullptr, 10)};
    // With 1 as the other side, the largest band accepted is 2080766, which also makes the casts
    // to int below lossless.
    for (const long value : values)
        if (value < 0 || !is_picture_size_usable(value, 1))
            return std::nullopt;
    return FrameRectangle{static_cast<int>(values[0]), static_cast<int>(values[1]),
                          static_cast<int>(values[2]), static_cast<int>(values[3])};
}

// Reads 64 numbers separated by commas and ignores what follows the last. Values are written as
// they are read, so after a false return the matrix is partly overwritten and must not be used.
bool parse_matrix(_JOB_BLOCK* job, const char* text, std::array<uint16_t, 64>& matrix) {
    text = or_empty(text);
    const char* p = text;
    for (int index = 0;; ++index) {
        matrix[index] = static_cast<uint16_t>(std::strtol(p, nullptr, 10));
        if (index == 63)
            return true;
        p = std::strchr(p, ',');
        if (!p) {
            // `index` is the last coefficient read: "1,2,3" fails at 2.
            set_parse_error(job, "Syntax error in matrix \"%s\" at coeff %d\n", text, index);
            return false;
        }
        ++p;
    }
}

// Entries are "start,end,q" with "/" between them. An empty text is valid and gives an empty list;
// nullopt stands for a malformed entry, which also includes the empty one after a trailing "/".
std::optional<std::vector<RcOverride>> parse_rc_override(const char* text) {
    std::vector<RcOverride> entries;
    text = or_empty(text);
    if (!*text)
        return entries;
    for (const char* p = text; p;) {
        int start = 0;
        int end = 0;
        int q = 0;
        if (std::sscanf(p, "%d,%d,%d", &start, &end, &q) != 3)
            return std::nullopt;
        RcOverride entry{};
        entry.start_frame = start;
        entry.end_frame = end;
        // A positive q is a fixed quantiser, and any other is a quality factor in negative
        // percent. "0,100,5/101,200,-50" gives quantiser 5 for the first range and factor 0.5 for
        // the second.
        if (q > 0) {
            entry.qscale = q;
            entry.quality_factor = 1.0f;
        } else {
            entry.qscale = 0;
            entry.quality_factor = -static_cast<float>(q) / 100.0f;
        }
        entries.push_back(entry);
        p = std::strchr(p, '/');
        if (p)
            ++p;
    }
    return entries;
}
