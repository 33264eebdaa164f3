#include "convert_settings.h"

#include "option_parsers.h"

#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string_view>

namespace {

// The leading integer of a text, as the settings pages read their boxes: blanks and a sign
// allowed, reading stops at the first other character, no digits give 0.
int leading_integer(const std::string& text) {
    return static_cast<int>(std::strtol(text.c_str(), nullptr, 10));
}

// Bit rates are given in kbit/s and kept in bit/s, multiplied in 32-bit arithmetic.
int kbits_to_bits(int kbits) {
    return static_cast<int>(static_cast<uint32_t>(kbits) * 1000u);
}

struct named_colour {
    const char* name;
    int rgb; // red in bits 0-7, green 8-15, blue 16-23
};

constexpr named_colour named_colours[] = {
    {"black", 0x000000},  {"maroon", 0x000080},  {"green", 0x008000}, {"olive", 0x008080},
    {"navy", 0x800000},   {"purple", 0x800080},  {"teal", 0x808000},  {"gray", 0x808080},
    {"silver", 0xC0C0C0}, {"red", 0x0000FF},     {"lime", 0x00FF00},  {"yellow", 0x00FFFF},
    {"blue", 0xFF0000},   {"fuchsia", 0xFF00FF}, {"aqua", 0xFFFF00},  {"white", 0xFFFFFF},
};

bool parse_colour(const std::string& text, int& colour) {
    if (text.size() == 7 && text[0] == '#') {
        char* end = nullptr;
        const long rgb = std::strtol(text.c_str() + 1, &end, 16);
        if (*end != '\0' || !std::isxdigit(static_cast<unsigned char>(text[1])))
            return false;
        const int red = static_cast<int>((rgb >> 16) & 0xFF);
        const int green = static_cast<int>((rgb >> 8) & 0xFF);
        const int blue = static_cast<int>(rgb & 0xFF);
        colour = red | (green << 8) | (blue << 16);
        return true;
    }
    for (const named_colour& entry : named_colours) {
        if (text == entry.name) {
            colour = entry.rgb;
            return true;
        }
    }
    return false;
}

// One setting: writes the job and returns the refusal message, or an empty text.
using setting_action = std::function<std::string(_JOB_BLOCK*, const std::string&)>;

// The parsers of the engine report through the block's `parse_error`.
std::string through_parser(_JOB_BLOCK* job, const std::string& value,
                           void (*parser)(_JOB_BLOCK*, const char*)) {
    clear_parse_error(job);
    parser(job, value.c_str());
    if (!job->parse_error)
        return {};
    std::string message = job->error_text;
    clear_parse_error(job);
    while (!message.empty() && message.back() == '\n')
        message.pop_back();
    return message;
}

std::string set_rectangle(const std::string& value, const char* refusal, int& left, int& top,
                          int& right, int& bottom) {
    const auto rectangle = parse_rectangle(value.c_str());
    if (!rectangle)
        return refusal;
    left = rectangle->left;
    top = rectangle->top;
    right = rectangle->right;
    bottom = rectangle->bottom;
    return {};
}

// The source stream index as ffprobe numbers it; stored 1-based as the stream choice.
std::string set_stream_choice(_JOB_BLOCK* job, const std::string& value, AVMediaType type,
                              int& choice) {
    char* end = nullptr;
    const long index = std::strtol(value.c_str(), &end, 10);
    if (value.empty() || *end != '\0' || index < 0)
        return "not a stream index";
    if (job->input_file_count > 0 && job->input_files[0]) {
        const AVFormatContext* source = job->input_files[0].get();
        if (index >= static_cast<long>(source->nb_streams) ||
            source->streams[index]->codecpar->codec_type != type)
            return type == AVMEDIA_TYPE_VIDEO ? "the source has no video stream of that index"
                                              : "the source has no audio stream of that index";
    }
    choice = static_cast<int>(index) + 1;
    return {};
}

std::string add_named_option(_JOB_BLOCK* job, const std::string& value) {
    const auto equals = value.find('=');
    const std::string name = value.substr(0, equals);
    const std::string option_value = equals == std::string::npos ? "" : value.substr(equals + 1);
    if (name.empty())
        return "an option name is needed";
    if (name.size() >= OPT_TEXT_SIZE || option_value.size() >= OPT_TEXT_SIZE)
        return "name and value must be shorter than 50 characters";
    // Tried on a scratch block: the job itself applies its list when it starts.
    _JOB_BLOCK scratch;
    if (apply_named_option(&scratch, name.c_str(), option_value.c_str()) < 0)
        return "the codec library does not accept '" + value + "'";
    add_or_replace_option(job->named_options, name.c_str(), option_value.c_str());
    return {};
}

struct setting_entry {
    const char* option;
    bool takes_value;
    setting_action action;
};

const std::vector<setting_entry>& setting_table() {
    static const std::vector<setting_entry> table = {
        {"--size", true,
         [](_JOB_BLOCK* job, const std::string& v) {
             return through_parser(job, v, set_frame_size);
         }},
        {"--rate", true,
         [](_JOB_BLOCK* job, const std::string& v) {
             return through_parser(job, v, set_frame_rate);
         }},
        {"--aspect", true,
         [](_JOB_BLOCK* job, const std::string& v) {
             return through_parser(job, v, set_frame_aspect);
         }},
        {"--vbitrate", true,
         [](_JOB_BLOCK* job, const std::string& v) -> std::string {
             const int bits = kbits_to_bits(leading_integer(v));
             if (bits == 0)
                 return "Invalid Video Bitrate!";
             job->video_bitrate = bits;
             return {};
         }},
        {"--abitrate", true,
         [](_JOB_BLOCK* job, const std::string& v) -> std::string {
             const int bits = kbits_to_bits(leading_integer(v));
             if (bits == 0)
                 return "Invalid Audio Bitrate!";
             job->audio_bitrate = bits;
             return {};
         }},
        {"--ar", true,
         [](_JOB_BLOCK* job, const std::string& v) {
             job->audio_sample_rate = leading_integer(v);
             return std::string();
         }},
        {"--ac", true,
         [](_JOB_BLOCK* job, const std::string& v) {
             job->audio_channels = leading_integer(v);
             return std::string();
         }},
        {"--vcodec", true,
         [](_JOB_BLOCK* job, const std::string& v) {
             return through_parser(job, v, set_video_codec);
         }},
        {"--acodec", true,
         [](_JOB_BLOCK* job, const std::string& v) {
             return through_parser(job, v, set_audio_codec);
         }},
        {"--format", true,
         [](_JOB_BLOCK* job, const std::string& v) {
             return through_parser(job, v, set_output_format);
         }},
        {"--target", true,
         [](_JOB_BLOCK* job, const std::string& v) {
             return through_parser(job, v, apply_target);
         }},
        // The window's time edits cannot hold a negative time; a typed one is refused here.
        {"--start", true,
         [](_JOB_BLOCK* job, const std::string& v) {
             const std::string refusal = through_parser(job, v, set_start_offset);
             return refusal.empty() && job->start_offset < 0 ? "a start time can't be negative"
                                                             : refusal;
         }},
        {"--duration", true,
         [](_JOB_BLOCK* job, const std::string& v) {
             const std::string refusal = through_parser(job, v, set_duration_limit);
             return refusal.empty() && job->duration_limit < 0 ? "a duration can't be negative"
                                                               : refusal;
         }},
        {"--fs", true,
         [](_JOB_BLOCK* job, const std::string& v) -> std::string {
             char* end = nullptr;
             const long kib = std::strtol(v.c_str(), &end, 10);
             if (v.empty() || *end != '\0' || kib < 0 || kib > INT_MAX)
                 return "not a size in KiB";
             job->file_size_limit = static_cast<int>(kib);
             return {};
         }},
        {"--pass", true,
         [](_JOB_BLOCK* job, const std::string& v) -> std::string {
             const int pass = leading_integer(v);
             if (pass != 1 && pass != 2)
                 return "pass number can be only 1 or 2.";
             job->pass = pass;
             return {};
         }},
        {"--crop", true,
         [](_JOB_BLOCK* job, const std::string& v) {
             return set_rectangle(v, "Invalidate Crop value!", job->crop_left, job->crop_top,
                                  job->crop_right, job->crop_bottom);
         }},
        {"--pad", true,
         [](_JOB_BLOCK* job, const std::string& v) {
             return set_rectangle(v, "Invalidate Pad value!", job->pad_left, job->pad_top,
                                  job->pad_right, job->pad_bottom);
         }},
        {"--pad-color", true,
         [](_JOB_BLOCK* job, const std::string& v) -> std::string {
             int colour = 0;
             if (!parse_colour(v, colour))
                 return "not a colour name or #RRGGBB";
             job->pad_color = colour;
             return {};
         }},
        {"--title", true,
         [](_JOB_BLOCK* job, const std::string& v) {
             job->title = v;
             return std::string();
         }},
        {"--author", true,
         [](_JOB_BLOCK* job, const std::string& v) {
             job->author = v;
             return std::string();
         }},
        {"--copyright", true,
         [](_JOB_BLOCK* job, const std::string& v) {
             job->copyright = v;
             return std::string();
         }},
        {"--comment", true,
         [](_JOB_BLOCK* job, const std::string& v) {
             job->comment = v;
             return std::string();
         }},
        {"--vn", false,
         [](_JOB_BLOCK* job, const std::string&) {
             job->video_disable = 1;
             return std::string();
         }},
        {"--an", false,
         [](_JOB_BLOCK* job, const std::string&) {
             job->audio_disable = 1;
             return std::string();
         }},
        {"--vstream", true,
         [](_JOB_BLOCK* job, const std::string& v) {
             return set_stream_choice(job, v, AVMEDIA_TYPE_VIDEO, job->video_stream_choice);
         }},
        {"--astream", true,
         [](_JOB_BLOCK* job, const std::string& v) {
             return set_stream_choice(job, v, AVMEDIA_TYPE_AUDIO, job->audio_stream_choice);
         }},
        {"--opt", true, add_named_option},
        {"--threads", true,
         [](_JOB_BLOCK* job, const std::string& v) -> std::string {
             char* end = nullptr;
             const long count = std::strtol(v.c_str(), &end, 10);
             if (v.empty() || *end != '\0' || count < 0 || count > 64)
                 return "the thread count must be 0 (automatic) to 64";
             job->thread_count = static_cast<int>(count);
             return {};
         }},
    };
    return table;
}

const setting_entry* find_setting(const std::string& option) {
    for (const setting_entry& entry : setting_table())
        if (option == entry.option)
            return &entry;
    return nullptr;
}

} // namespace

bool is_convert_setting(const std::string& option, bool& takes_value) {
    const setting_entry* entry = find_setting(option);
    if (!entry)
        return false;
    takes_value = entry->takes_value;
    return true;
}

bool apply_convert_settings(_JOB_BLOCK* job, const std::vector<_CONVERT_SETTING>& settings,
                            std::string& message) {
    for (const _CONVERT_SETTING& setting : settings) {
        const setting_entry* entry = find_setting(setting.option);
        const std::string refusal = entry ? entry->action(job, setting.value) : "unknown option";
        if (!refusal.empty()) {
            message = setting.option;
            if (entry && entry->takes_value)
                message += " " + setting.value;
            message += ": " + refusal;
            return false;
        }
    }
    return true;
}

const char* convert_settings_help() {
    return "Settings (applied after the profile, through the same rules as the settings pages):\n"
           "  --size WxH          frame size, or ntsc, pal, qntsc, qpal, sntsc, spal, film,\n"
           "                      ntsc-film, sqcif, qcif, cif, 4cif\n"
           "  --rate R            frame rate: 25, 29.97, 30000/1001, ntsc, pal, ...\n"
           "  --aspect A          display aspect ratio: 16:9, 4:3 or a decimal number\n"
           "  --vbitrate KBITS    video bit rate in kbit/s\n"
           "  --abitrate KBITS    audio bit rate in kbit/s\n"
           "  --ar HZ             audio sample rate\n"
           "  --ac N              audio channels\n"
           "  --vcodec NAME       video codec (mpeg1video, mpeg2video, mpeg4, msmpeg4, wmv2, ...)\n"
           "  --acodec NAME       audio codec (mp2, mp3, aac, ac3, vorbis, pcm_s16le, ...)\n"
           "  --format NAME       output container (avi, mp4, psp, dvd, mp3, ogg, wav, ...)\n"
           "  --target T          vcd, svcd, dvd or dv, optionally with pal-, ntsc- or film-\n"
           "  --start HH:MM:SS    start at this time of the source\n"
           "  --duration HH:MM:SS convert only this long\n"
           "  --fs KIB            stop when the output reaches this size in KiB\n"
           "  --pass 1|2          pass of a two-pass encoding\n"
           "  --crop L;T;R;B      crop bands in pixels\n"
           "  --pad L;T;R;B       pad bands in pixels\n"
           "  --pad-color C       pad colour: black, white, red, ... or #RRGGBB\n"
           "  --title T, --author A, --copyright C, --comment C   metadata texts\n"
           "  --vn, --an          no video, no audio\n"
           "  --vstream N         source video stream to convert (index as ffprobe lists it)\n"
           "  --astream N         source audio stream to convert\n"
           "  --opt NAME[=VALUE]  a named codec option (flags without a value)\n"
           "  --threads N         decoding and encoding threads; 0 lets the library choose\n";
}
