/*
 * Constant tables compiled into whatever includes them, with no code to run. Most entries are
 * plain texts; where the shown text and the value behind it differ, a small struct pairs the two.
 * Position carries meaning in the motion estimation list, which store_motion_estimation searches
 * and numbers from 1, so its order must stay.
 */
#pragma once

// The fixed choice lists of the settings pages and the twelve target lines.

#include <array>

// The two texts differ where the parser is given a name: "768x576 - square pixel PAL" goes with
// "spal".
struct FrameSizeLine {
    const char* text;
    const char* size; // what the size parser reads
};

struct ValueLine {
    const char* text;
    int value;
};

constexpr std::array<const char*, 12> all_target_lines = {
    "pal-vcd", "ntsc-vcd", "film-vcd", "pal-svcd", "ntsc-svcd", "film-svcd",
    "pal-dvd", "ntsc-dvd", "film-dvd", "pal-dv",   "ntsc-dv",   "film-dv"};
constexpr std::array<const char*, 3> mpeg1_target_lines = {"pal-vcd", "ntsc-vcd", "film-vcd"};
constexpr std::array<const char*, 6> mpeg2_target_lines = {"pal-svcd", "ntsc-svcd", "film-svcd",
                                                           "pal-dvd",  "ntsc-dvd",  "film-dvd"};

constexpr std::array<const char*, 3> video_bitrate_lines = {"1150", "2040", "6000"};

// The MPEG-1 family offers the lines up to "320" only.
constexpr std::array<const char*, 15> audio_bitrate_lines = {"32",  "40",  "48",  "56",  "64",
                                                             "80",  "96",  "112", "128", "160",
                                                             "192", "224", "256", "320", "448"};
// Must equal an entry of the list above by content; two equal literals need not share an address.
constexpr const char* mpeg1_last_audio_bitrate = "320";

constexpr std::array<const char*, 5> sample_rate_lines = {"22500", "32000", "44100", "48000",
                                                          "96000"};

// The count has to match the rows: a spare entry would hold two null pointers.
constexpr std::array<FrameSizeLine, 14> frame_size_lines = {{
    {"352x288 - VCD compliant PAL", "352x288"},
    {"352x240 - VCD compliant NTSC", "352x240"},
    {"480x576 - SVCD compliant PAL", "480x576"},
    {"480x480 - SVCD compliant NTSC", "480x480"},
    {"720x576 - DVD compliant PAL", "720x576"},
    {"720x480 - DVD compliant NTSC", "720x480"},
    {"768x576 - square pixel PAL", "spal"},
    {"640x480 - square pixel NTSC", "sntsc"},
    {"352x240 - FILM", "film"},
    {"352x240 - NTSC FILM", "ntsc-film"},
    {"128x96 - sqcif", "sqcif"},
    {"176x144 - qcif", "qcif"},
    {"352x288 - cif", "cif"},
    {"704x576 - 4cif", "4cif"},
}};

constexpr std::array<ValueLine, 3> channel_lines = {{
    {"1 (Mono)", 1},
    {"2 (Stereo)", 2},
    {"5.1 (5.1)", 5},
}};

// store_pixel_format looks the chosen text up with av_get_pix_fmt, so these must be libavutil's
// own names.
constexpr std::array<const char*, 2> pixel_format_lines = {"yuv420p", "yuvj420p"};

// Line n stands for `me_method` n + 1.
constexpr std::array<const char*, 6> motion_estimation_lines = {"zero",  "full", "log",
                                                                "phods", "epzs", "x1"};
