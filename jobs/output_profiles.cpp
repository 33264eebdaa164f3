/*
 * Holds the output formats a user can choose, with the encoder and container settings behind each,
 * and puts a chosen one on a job. Each table entry joins a display name and file extension to a
 * constant preset row and a page family, and some entries share a row. find_profile_by_name goes
 * from a display name to its entry; run_preset then writes the common container defaults and the
 * entry's own row to the job, in that order. The rows and the table are constant, so the job is
 * the only thing changed.
 */
#include "output_profiles.h"

#include <cstring>

namespace {

// Eight-bit planar 4:2:0 stores colour at half the width and half the height: a 720x480 picture
// has two 360x240 colour planes.
constexpr int yuv420p = AV_PIX_FMT_YUV420P;
// This is a value a row sets on purpose, which is not the same as leaving pixel_format out of the
// row, as asf_preset does.
constexpr int encoder_choice = AV_PIX_FMT_NONE; // the encoder and container choose

// A video_bitrate with the three rc fields at zero is a target without a peak, a floor or a
// decoder buffer size. The row gives no frame_size. A gop_size of 18 at 25 frames per second puts
// key frames at most 0.72 seconds apart.
const PresetRow mpeg1_preset{.name = "MPEG-1",
                             .video_codec = "mpeg1video",
                             .audio_codec = "mp2",
                             .format = "mpeg",
                             .frame_rate = "25",
                             .gop_size = "18",
                             .pixel_format = yuv420p,
                             .video_bitrate = 1150000,
                             .rc_max_rate = 0,
                             .rc_min_rate = 0,
                             .rc_buffer_size = 0,
                             .audio_bitrate = 192000,
                             .audio_sample_rate = 44100};

// Peak, floor and target are all 1150000, which asks for a constant bit rate. The buffer is 40 *
// 1024 * 8 = 327680 bits, about 0.28 seconds of video at that rate. Video and sound together take
// 1150000 + 224000 = 1374000 bit/s, leaving 37200 of the 1411200 mux_rate for packet overhead, so
// neither stream can be raised much without raising mux_rate as well.
const PresetRow vcd_preset{.name = "VCD",
                           .video_codec = "mpeg1video",
                           .audio_codec = "mp2",
                           .format = "vcd",
                           .frame_size = "352x240",
                           .frame_rate = "30000/1001",
                           .gop_size = "18",
                           .pixel_format = yuv420p,
                           .video_bitrate = 1150000,
                           .rc_max_rate = 1150000,
                           .rc_min_rate = 1150000,
                           .rc_buffer_size = 40 * 1024 * 8,
                           .audio_bitrate = 224000,
                           .audio_sample_rate = 44100,
                           .audio_channels = 2, // a VideoCD has no mono sound
                           .mux_packet_size = 2324,
                           .mux_rate = 1411200,
                           .mux_preload = 0.44f};

// Has the same shape as mpeg1_preset: no frame size and no rate limits, with a higher video
// target. Picture and sound together aim at 6192000 bit/s.
const PresetRow mpeg2_preset{.name = "MPEG-2",
                             .video_codec = "mpeg2video",
                             .audio_codec = "mp2",
                             .format = "vob",
                             .frame_rate = "25",
                             .gop_size = "18",
                             .pixel_format = yuv420p,
                             .video_bitrate = 6000000,
                             .rc_max_rate = 0,
                             .rc_min_rate = 0,
                             .rc_buffer_size = 0,
                             .audio_bitrate = 192000,
                             .audio_sample_rate = 44100};

const PresetRow svcd_preset{.name = "SVCD",
                            .video_codec = "mpeg2video",
                            .audio_codec = "mp2",
                            .format = "svcd",
                            .frame_size = "480x480",
                            .frame_rate = "30000/1001",
                            .gop_size = "18",
                            .pixel_format = yuv420p,
                            .video_bitrate = 2040000,
                            .rc_max_rate = 2516000,
                            .rc_min_rate = 0,
                            .rc_buffer_size = 224 * 1024 * 8,
                            .audio_bitrate = 224000,
                            .audio_sample_rate = 44100,
                            .mux_packet_size = 2324,
                            .scan_offset = true};

// The limits have to fit inside each other: the video peak of 9000000 plus 448000 for sound is
// 9448000 bit/s, which leaves 632000 of the 10080000 mux_rate for packet overhead. The target of
// 6000000 is free to swing up to the peak. With the same buffer as SVCD but a higher peak, the
// buffer covers only about 0.2 seconds.
const PresetRow dvd_preset{.name = "DVD",
                           .video_codec = "mpeg2video",
                           .audio_codec = "ac3",
                           .format = "dvd",
                           .frame_size = "720x480",
                           .frame_rate = "30000/1001",
                           .gop_size = "18",
                           .pixel_format = yuv420p,
                           .video_bitrate = 6000000,
                           .rc_max_rate = 9000000,
                           .rc_min_rate = 0,
                           .rc_buffer_size = 224 * 1024 * 8,
                           .audio_bitrate = 448000,
                           .audio_sample_rate = 48000,
                           .mux_packet_size = 2048,
                           .mux_rate = 10080000};

// Shared by the Creative Zen Vision and iRiver RMP-100 entries, so a change for one player reaches
// the other. Video bit rate, frame rate and sample rate are left out of the row.
const PresetRow portable_avi_preset{.name = "Portable AVI",
                                    .video_codec = "mpeg4",
                                    .audio_codec = "mp3",
                                    .format = "avi",
                                    .frame_size = "640x480",
                                    .pixel_format = yuv420p,
                                    .rc_max_rate = 0,
                                    .rc_min_rate = 0,
                                    .rc_buffer_size = 0,
                                    .audio_bitrate = 128000};

// Serves both the plain AVI entry and the DivX Movie entry. It fixes neither picture size nor
// video bit rate; only the sound has fixed numbers.
const PresetRow avi_preset{.name = "AVI",
                           .video_codec = "msmpeg4",
                           .audio_codec = "mp3",
                           .format = "avi",
                           .pixel_format = yuv420p,
                           .rc_max_rate = 0,
                           .rc_min_rate = 0,
                           .rc_buffer_size = 0,
                           .audio_bitrate = 128000,
                           .audio_sample_rate = 44100};

// Video and sound add up to 1328000 bit/s, or 166000 bytes a second, so ten minutes come to about
// 100 MB before container overhead.
const PresetRow archos_av500_preset{.name = "Archos AV500",
                                    .video_codec = "mpeg4",
                                    .audio_codec = "mp3",
                                    .format = "avi",
                                    .frame_size = "480x272",
                                    .pixel_format = yuv420p,
                                    .video_bitrate = 1200000,
                                    .rc_max_rate = 0,
                                    .rc_min_rate = 0,
                                    .rc_buffer_size = 0,
                                    .audio_bitrate = 128000};

// Differs from the AV500 row in frame size and video bit rate alone; settings meant for both
// players have to be changed in both rows.
const PresetRow archos_av700_preset{.name = "Archos AV700",
                                    .video_codec = "mpeg4",
                                    .audio_codec = "mp3",
                                    .format = "avi",
                                    .frame_size = "720x480",
                                    .pixel_format = yuv420p,
                                    .video_bitrate = 2000000,
                                    .rc_max_rate = 0,
                                    .rc_min_rate = 0,
                                    .rc_buffer_size = 0,
                                    .audio_bitrate = 128000};

// The container comes from `format`, not from the file extension: the table gives this row "wmv",
// yet the file is written by the "asf" muxer.
const PresetRow wmv_preset{.name = "WMV",
                           .video_codec = "wmv2",
                           .audio_codec = "mp3",
                           .format = "asf",
                           .pixel_format = yuv420p,
                           .rc_max_rate = 0,
                           .rc_min_rate = 0,
                           .rc_buffer_size = 0,
                           .audio_bitrate = 128000,
                           .audio_sample_rate = 44100};

// Uses the same muxer and sound settings as the WMV row with another video codec. It is the one
// row with video that leaves pixel_format out.
const PresetRow asf_preset{.name = "ASF",
                           .video_codec = "msmpeg4",
                           .audio_codec = "mp3",
                           .format = "asf",
                           .rc_max_rate = 0,
                           .rc_min_rate = 0,
                           .rc_buffer_size = 0,
                           .audio_bitrate = 128000,
                           .audio_sample_rate = 44100};

// The only row that sets make_psp_thumbnail. container_defaults does not reset that field, so
// switching from PSP to another profile relies on apply_profile clearing it before the preset
// runs. frame_size is text and is spelt with "*" here and "x" in the rows above, so whatever reads
// it has to take both.
const PresetRow psp_preset{.name = "PSP",
                           .video_codec = "mpeg4",
                           .audio_codec = "aac",
                           .format = "psp",
                           .frame_size = "320*240",
                           .frame_rate = "30000/1001",
                           .pixel_format = encoder_choice,
                           .video_bitrate = 652000,
                           .rc_max_rate = 0,
                           .rc_min_rate = 0,
                           .rc_buffer_size = 0,
                           .audio_bitrate = 64000,
                           .audio_sample_rate = 24000,
                           .make_psp_thumbnail = 1};

// Shared by the "MPEG-4 Video Format" and "iPod MPEG-4 Movie" entries, so the two produce the same
// settings and differ in display name only. The source's frame rate and sample rate are not
// overridden by this row.
const PresetRow mp4_preset{.name = "MP4",
                           .video_codec = "mpeg4",
                           .audio_codec = "aac",
                           .format = "mp4",
                           .frame_size = "320*240",
                           .pixel_format = yuv420p,
                           .video_bitrate = 652000,
                           .rc_max_rate = 0,
                           .rc_min_rate = 0,
                           .rc_buffer_size = 0,
                           .audio_bitrate = 128000};

// Sets the sound fully but gives no video bit rate, unlike the MP4 row with the same picture size.
const PresetRow three_gpp_preset{.name = "3GPP",
                                 .video_codec = "mpeg4",
                                 .audio_codec = "aac",
                                 .format = "3gp",
                                 .frame_size = "320*240",
                                 .pixel_format = yuv420p,
                                 .rc_max_rate = 0,
                                 .rc_min_rate = 0,
                                 .rc_buffer_size = 0,
                                 .audio_bitrate = 128000,
                                 .audio_sample_rate = 44100};

// Apart from its name and muxer, this row differs from the 3GPP one in leaving the sample rate
// out.
const PresetRow three_gpp2_preset{.name = "3GPP2",
                                  .video_codec = "mpeg4",
                                  .audio_codec = "aac",
                                  .format = "3g2",
                                  .frame_size = "320*240",
                                  .pixel_format = yuv420p,
                                  .rc_max_rate = 0,
                                  .rc_min_rate = 0,
                                  .rc_buffer_size = 0,
                                  .audio_bitrate = 128000};

// The settings match the 3GPP row field for field; only the name and the muxer differ.
const PresetRow mov_preset{.name = "MOV",
                           .video_codec = "mpeg4",
                           .audio_codec = "aac",
                           .format = "mov",
                           .frame_size = "320*240",
                           .pixel_format = yuv420p,
                           .rc_max_rate = 0,
                           .rc_min_rate = 0,
                           .rc_buffer_size = 0,
                           .audio_bitrate = 128000,
                           .audio_sample_rate = 44100};

// The sound is AC-3, which works at 48000, 44100 or 32000 Hz, so a replacement sample rate has to
// be one of these. Picture and sound together aim at 512000 bit/s.
const PresetRow realplay_preset{.name = "RealPlay",
                                .video_codec = "rv10",
                                .audio_codec = "ac3",
                                .format = "rm",
                                .frame_size = "320*240",
                                .pixel_format = yuv420p,
                                .video_bitrate = 384000,
                                .rc_max_rate = 0,
                                .rc_min_rate = 0,
                                .rc_buffer_size = 0,
                                .audio_bitrate = 128000,
                                .audio_sample_rate = 48000};

// The sound-only presets name a video codec too; `video_disable` keeps video out.
constexpr PresetRow audio_only_preset(const char* name, const char* audio_codec, const char* format,
                                      std::optional<int> audio_bitrate,
                                      std::optional<int> audio_sample_rate) {
    // An empty optional stays empty in the row, so a caller passes {} to leave the bit rate or
    // sample rate out instead of passing zero. The three strings are kept as pointers, not copied,
    // so they must last as long as the row; the calls below pass literals.
    return {.name = name,
            .video_codec = "mpeg4",
            .audio_codec = audio_codec,
            .format = format,
            .video_disable = 1,
            .rc_max_rate = 0,
            .rc_min_rate = 0,
            .rc_buffer_size = 0,
            .audio_bitrate = audio_bitrate,
            .audio_sample_rate = audio_sample_rate};
}

// At 128000 bit/s the sound takes 16000 bytes a second, a little under 1 MB a minute.
const PresetRow mp3_preset = audio_only_preset("MP3", "mp3", "mp3", 128000, 44100);
// The {} leaves the sample rate out of the row, as in the M4A, WMA, AC3, OGG and RA rows.
const PresetRow mp2_preset = audio_only_preset("MP2", "mp2", "mp2", 224000, {});
// There is no separate M4A container here: the "mp4" muxer writes the file, and the "m4a"
// extension comes from the table entry.
const PresetRow m4a_preset = audio_only_preset("M4A", "aac", "mp4", 224000, {});
// The library has no Windows Media or RealAudio sound encoder: MP3 in ASF, AC-3 in RealMedia.
const PresetRow wma_preset = audio_only_preset("WMA", "mp3", "asf", 128000, {});
const PresetRow ac3_preset = audio_only_preset("AC3", "ac3", "ac3", 224000, {});
const PresetRow ogg_preset = audio_only_preset("OGG", "vorbis", "ogg", 224000, {});
// Same codec and bit rate as ac3_preset; only the container around the sound differs.
const PresetRow ra_preset = audio_only_preset("RA", "ac3", "rm", 224000, {});
// PCM has no bit rate to choose, since it follows from the sample format: 44100 samples * 16 bits
// * 2 channels is 1411200 bit/s for stereo. The bit rate is therefore left empty while the sample
// rate is given.
const PresetRow wav_preset = audio_only_preset("WAV", "pcm_s16le", "wav", {}, 44100);

// Today's formats: quality-based rate control at each encoder's own default, 4:2:0 so that
// every player takes the pictures, a key frame at least every 10 seconds.
const PresetRow h264_mp4_preset{.name = "H.264 MP4",
                                .video_codec = "h264",
                                .audio_codec = "aac",
                                .format = "mp4",
                                .pixel_format = yuv420p,
                                .rc_max_rate = 0,
                                .rc_min_rate = 0,
                                .rc_buffer_size = 0,
                                .audio_bitrate = 128000,
                                .encoder_defaults = true,
                                .video_profile = "high",
                                .key_frame_seconds = 10,
                                .faststart = 1,
                                .keep_source_metadata = 1,
                                .keep_surround = 1,
                                .keep_source_times = 1};

// Follows the H.264 MP4 row except for codec and video_profile. HEVC's "main" profile covers 8-bit
// 4:2:0, which is what yuv420p supplies; a deeper pixel format would need another profile with it.
// No video bit rate is set, in keeping with encoder_defaults.
const PresetRow hevc_mp4_preset{.name = "HEVC MP4",
                                .video_codec = "hevc",
                                .audio_codec = "aac",
                                .format = "mp4",
                                .pixel_format = yuv420p,
                                .rc_max_rate = 0,
                                .rc_min_rate = 0,
                                .rc_buffer_size = 0,
                                .audio_bitrate = 128000,
                                .encoder_defaults = true,
                                .video_profile = "main",
                                .key_frame_seconds = 10,
                                .faststart = 1,
                                .keep_source_metadata = 1,
                                .keep_surround = 1,
                                .keep_source_times = 1};

// Opus runs at 48 kHz whatever the source.
constexpr PresetRow webm_preset(const char* name, const char* video_codec) {
    // WebM takes only certain codecs, and VP9, AV1 and Opus are among them, so a new caller must
    // keep to a codec the container accepts. No video_profile is given, because the profile names
    // in the H.264 and HEVC rows do not apply to these codecs. Ten seconds between key frames
    // means at most 250 frames at 25 frames per second. faststart is left out and so stays at the
    // 0 that container_defaults writes.
    return {.name = name,
            .video_codec = video_codec,
            .audio_codec = "opus",
            .format = "webm",
            .pixel_format = yuv420p,
            .rc_max_rate = 0,
            .rc_min_rate = 0,
            .rc_buffer_size = 0,
            .audio_bitrate = 128000,
            .audio_sample_rate = 48000,
            .encoder_defaults = true,
            .key_frame_seconds = 10,
            .keep_source_metadata = 1,
            .keep_surround = 1,
            .keep_source_times = 1};
}

// This row and the AV1 one differ in name and video codec only, so a change in webm_preset reaches
// both.
const PresetRow vp9_webm_preset = webm_preset("VP9 WebM", "vp9");
const PresetRow av1_webm_preset = webm_preset("AV1 WebM", "av1");

// The one row that turns all_audio_tracks on; the other profiles get the 0 from
// container_defaults. The sound is set to 160000 bit/s, against 128000 in the H.264 MP4 row, and
// faststart is not set.
const PresetRow h264_matroska_preset{.name = "H.264 Matroska",
                                     .video_codec = "h264",
                                     .audio_codec = "aac",
                                     .format = "matroska",
                                     .pixel_format = yuv420p,
                                     .rc_max_rate = 0,
                                     .rc_min_rate = 0,
                                     .rc_buffer_size = 0,
                                     .audio_bitrate = 160000,
                                     .encoder_defaults = true,
                                     .video_profile = "high",
                                     .key_frame_seconds = 10,
                                     .all_audio_tracks = 1,
                                     .keep_source_metadata = 1,
                                     .keep_surround = 1,
                                     .keep_source_times = 1};

// Starts from the settings of the H.264 MP4 row and adds limits. The max_ fields state a ceiling
// of 1280x720 at 30 frames per second, where the older rows would name one fixed frame_size and
// frame_rate. audio_channels asks for stereo, and this is the only row to set
// eight_bit_pictures_only.
const PresetRow web_720p_preset{.name = "Web 720p MP4",
                                .video_codec = "h264",
                                .audio_codec = "aac",
                                .format = "mp4",
                                .pixel_format = yuv420p,
                                .rc_max_rate = 0,
                                .rc_min_rate = 0,
                                .rc_buffer_size = 0,
                                .audio_bitrate = 128000,
                                .audio_channels = 2,
                                .encoder_defaults = true,
                                .video_profile = "high",
                                .key_frame_seconds = 10,
                                .max_frame_width = 1280,
                                .max_frame_height = 720,
                                .max_frame_rate = 30,
                                .faststart = 1,
                                .keep_source_metadata = 1,
                                .keep_surround = 1,
                                .keep_source_times = 1,
                                .eight_bit_pictures_only = true};

// Lossless FLAC keeps the source's rate and channels; the sound-only rows name a video
// codec as the old ones do, and switch video off.
constexpr PresetRow modern_audio_preset(const char* name, const char* audio_codec,
                                        const char* format, std::optional<int> audio_bitrate,
                                        std::optional<int> audio_sample_rate) {
    // Building on the older helper brings along video_disable and the zero rc fields, so a change
    // made there reaches FLAC and Opus too. The three flags added afterwards are what sets these
    // rows apart: without them the zeros from container_defaults would remain in the job.
    PresetRow row = audio_only_preset(name, audio_codec, format, audio_bitrate, audio_sample_rate);
    row.keep_source_metadata = 1;
    row.keep_surround = 1;
    row.keep_source_times = 1;
    return row;
}

// Both numbers are left empty. The size of lossless sound depends on the material, so there is no
// bit rate to aim at, and naming a sample rate here would force a conversion of sources that have
// another one.
const PresetRow flac_preset = modern_audio_preset("FLAC", "flac", "flac", {}, {});
// "opus" appears twice because it names both the codec and the muxer. The 48000 matches the WebM
// rows and has to stay at a rate Opus supports.
const PresetRow opus_preset = modern_audio_preset("Opus", "opus", "opus", 128000, 48000);

// Today's container behaviour, written before every profile's own preset: the old profiles
// clear what one of today's left in the job.
const PresetRow container_defaults{.name = "container defaults",
                                   .all_audio_tracks = 0,
                                   .faststart = 0,
                                   .keep_source_metadata = 0,
                                   .keep_surround = 0,
                                   .keep_source_times = 0};

} // namespace

// The answer comes from the page family, not from the preset's video_disable. A new sound-only
// family has to be added here as well, or its profiles will count as having video even though
// their presets switch it off.
bool is_sound_only_family(PageFamily family) {
    return family == PageFamily::audio || family == PageFamily::wav ||
           family == PageFamily::modern_audio;
}

// The extra element holds the entry of null pointers that ends the table. Code that walks the
// table stops at the first null name, so that entry must stay last and new profiles go above it.
// Display names double as lookup keys: changing even the spelling of one makes a search for the
// former text return null. The presets are stored by address, so entries naming the same row share
// it. The extension is separate from the preset's muxer name, as "vob" beside the "svcd" and "dvd"
// muxers shows.
const OutputProfile output_profiles[OUTPUT_PROFILE_COUNT + 1] = {
    {"WMA - Windows Media Audio", "wma", &wma_preset, PageFamily::audio},
    {"MP3 - MPEG Layer-3 Audio", "mp3", &mp3_preset, PageFamily::audio},
    {"MP2 - MPEG Layer-2 Audio", "mp2", &mp2_preset, PageFamily::audio},
    {"M4A - MPEG-4 Audio", "m4a", &m4a_preset, PageFamily::audio},
    {"AC3 - Dobly Digital AC-3", "ac3", &ac3_preset, PageFamily::audio},
    {"OGG - Ogg Vorbis Audio", "ogg", &ogg_preset, PageFamily::audio},
    {"RA - RealAudio", "ra", &ra_preset, PageFamily::audio},
    {"WAV Format", "wav", &wav_preset, PageFamily::wav},
    {"MPEG-1 Video Format", "mpg", &mpeg1_preset, PageFamily::mpeg1},
    {"MPEG-2 Video Format", "vob", &mpeg2_preset, PageFamily::mpeg2},
    {"MPEG-4 Video Format", "mp4", &mp4_preset, PageFamily::mpeg4},
    {"WMV Windows Media Video", "wmv", &wmv_preset, PageFamily::avi},
    {"ASF - Advanced Streaming Format", "asf", &asf_preset, PageFamily::avi},
    {"AVI - Audio-Video Interleaved", "avi", &avi_preset, PageFamily::avi},
    {"VideoCD Format", "mpg", &vcd_preset, PageFamily::mpeg1},
    {"DVD Video Format", "vob", &dvd_preset, PageFamily::mpeg2},
    {"iPod MPEG-4 Movie", "mp4", &mp4_preset, PageFamily::mpeg4},
    {"PSP Video Format", "mp4", &psp_preset, PageFamily::mpeg4},
    {"Super VideoCD Format", "vob", &svcd_preset, PageFamily::mpeg2},
    {"Archos AV500/GMini402", "avi", &archos_av500_preset, PageFamily::avi},
    {"Archos AV700", "avi", &archos_av700_preset, PageFamily::avi},
    {"Creative Zen Vision", "avi", &portable_avi_preset, PageFamily::avi},
    {"iRiver RMP-100", "avi", &portable_avi_preset, PageFamily::avi},
    {"DivX Movie", "avi", &avi_preset, PageFamily::avi},
    {"RealPlay Video Format", "rm", &realplay_preset, PageFamily::real},
    {"3GPP - 3rd Generation Partnership Project", "3gp", &three_gpp_preset, PageFamily::mpeg4},
    {"3GPP2 - 3rd Generation Partnership Project 2", "3g2", &three_gpp2_preset, PageFamily::mpeg4},
    {"MOV - QuickTime", "mov", &mov_preset, PageFamily::mpeg4},
    {"MP4 - H.264/AVC Video", "mp4", &h264_mp4_preset, PageFamily::modern_mp4},
    {"MP4 - H.265/HEVC Video", "mp4", &hevc_mp4_preset, PageFamily::modern_mp4},
    {"WebM - VP9 Video", "webm", &vp9_webm_preset, PageFamily::webm},
    {"WebM - AV1 Video", "webm", &av1_webm_preset, PageFamily::webm},
    {"MKV - Matroska H.264 Video", "mkv", &h264_matroska_preset, PageFamily::matroska},
    {"FLAC - Free Lossless Audio", "flac", &flac_preset, PageFamily::modern_audio},
    {"Opus - Opus Audio", "opus", &opus_preset, PageFamily::modern_audio},
    {"MP4 for the Web (720p)", "mp4", &web_720p_preset, PageFamily::modern_mp4},
    {nullptr, nullptr, nullptr, PageFamily::audio},
};

// A null profile, a null job or an entry without a preset, such as the one ending the table,
// leaves the job untouched, its profile_name included.
void run_preset(const OutputProfile* profile, _JOB_BLOCK* job) {
    if (!profile || !profile->preset || !job)
        return;
    // Clearing first keeps an error left by earlier settings from being taken for one caused by
    // this preset.
    clear_parse_error(job);
    // The defaults must be written before the profile's row. Going from H.264 MP4 to MPEG-1,
    // keep_surround drops from 1 to 0 here and stays 0, as the MPEG-1 row does not mention it.
    // Going the other way, it is 0 here and the next call sets it to 1. In reverse order the
    // defaults would wipe out what the modern rows ask for.
    apply_preset(job, container_defaults);
    apply_preset(job, *profile->preset);
    // The job records the table's display name, not the preset's shorter one: "VideoCD Format"
    // rather than "VCD". That is the text find_profile_by_name needs to get back to the entry, as
    // long as it fits the field whole.
    copy_text(job->profile_name, profile->name);
}

// The match is exact, including case, spaces and punctuation, and is made against the display
// name: "VideoCD Format" finds an entry, "VCD" does not. The result points into the constant
// table, so the caller never frees it.
const OutputProfile* find_profile_by_name(const char* name) {
    if (!name)
        return nullptr;
    // The null name in the last entry ends the loop before strcmp could be given it. Entries are
    // tried in table order, so if two had the same name the earlier one would be returned.
    for (const OutputProfile* profile = output_profiles; profile->name; ++profile)
        if (std::strcmp(profile->name, name) == 0)
            return profile;
    // An unknown name gives null, which run_preset accepts and ignores; a caller reading the
    // entry's fields has to check for it first.
    return nullptr;
}
