/*
 * Maps each output profile the user can choose to a preset row of codec, size, rate and container
 * settings, and writes that row into a job. A caller finds a profile by its name with
 * find_profile_by_name and passes it to run_preset. Textual settings go through the option
 * parsers, numeric ones are stored directly, and settings a row leaves out mostly keep what the
 * job already holds. The order inside run_preset matters, because limits and encoder defaults are
 * worked out from values stored earlier in the same run.
 */
#include "output_profiles.h"

#include "option_parsers.h"
#include "optional_field.h"
#include "video_encoder_settings.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace {

constexpr int yuv420p = AV_PIX_FMT_YUV420P;
constexpr int encoder_choice = AV_PIX_FMT_NONE; // the encoder and container choose

// No frame size is named, so the job keeps its own. The zeros for the rate control fields are set
// values, not gaps: they overwrite limits that an earlier preset left in the job. At 25 pictures a
// second a group of 18 lasts 0.72 s.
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

// Maximum and minimum rate both equal the video bitrate, which asks for a constant rate. The
// buffer is written as kilobytes times 8 because the field counts bits: 40 * 1024 * 8 = 327680.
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

// Like the MPEG-1 row it leaves the frame size to the job and sets no rate limits, but it asks for
// a much higher bitrate.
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

// The maximum rate lies above the target of 2040000 and the minimum is 0, so the rate may vary,
// unlike the VCD row's. The buffer of 224 * 1024 * 8 = 1835008 bits holds about 0.73 s at the
// maximum rate.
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

// The highest video rate and the sound together take 9000000 + 448000 = 9448000 bits per second,
// which stays below the mux rate of 10080000. Raising either bitrate has to keep room for
// container overhead.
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

// Frame rate, video bitrate and sound sample rate are left out, so the job's own values stay. Two
// device profiles share this row, and a change here affects both.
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

// Shared by the plain AVI and the DivX profiles. Frame size, frame rate and video bitrate stay as
// the job has them.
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

// Differs from the Archos AV700 row only in name, frame size and video bitrate.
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

// Unlike the WMV row it names no pixel format, so the one already in the job remains.
const PresetRow asf_preset{.name = "ASF",
                           .video_codec = "msmpeg4",
                           .audio_codec = "mp3",
                           .format = "asf",
                           .rc_max_rate = 0,
                           .rc_min_rate = 0,
                           .rc_buffer_size = 0,
                           .audio_bitrate = 128000,
                           .audio_sample_rate = 44100};

// Sizes here are written with an asterisk and in the disc rows with an "x", so set_frame_size has
// to accept both.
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

// Shared by the general MPEG-4 and the iPod profiles.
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

// Apart from name and container it differs from the 3GPP row in leaving the sound's sample rate to
// the job.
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

// Uses the same codecs, size and rates as the 3GPP row, in a QuickTime container.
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

// The sound is AC-3, as in the RA preset, which writes the same container.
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
    // An empty optional for bitrate or sample rate leaves the job's value alone. The video rate
    // limits are still set to 0, so none remain in the job from an earlier video preset.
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

const PresetRow mp3_preset = audio_only_preset("MP3", "mp3", "mp3", 128000, 44100);
// The empty last argument keeps the sample rate the job already has, where the MP3 row above
// forces 44100 Hz.
const PresetRow mp2_preset = audio_only_preset("MP2", "mp2", "mp2", 224000, {});
const PresetRow m4a_preset = audio_only_preset("M4A", "aac", "mp4", 224000, {});
// The library has no Windows Media or RealAudio sound encoder: MP3 in ASF, AC-3 in RealMedia.
const PresetRow wma_preset = audio_only_preset("WMA", "mp3", "asf", 128000, {});
const PresetRow ac3_preset = audio_only_preset("AC3", "ac3", "ac3", 224000, {});
const PresetRow ogg_preset = audio_only_preset("OGG", "vorbis", "ogg", 224000, {});
const PresetRow ra_preset = audio_only_preset("RA", "ac3", "rm", 224000, {});
// PCM needs no bitrate setting, since its rate follows from the format: stereo at 44100 Hz with 16
// bits takes 44100 * 2 * 16 = 1411200 bits per second.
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
                                .audio_channels = 2,
                                .encoder_defaults = true,
                                .video_profile = "high",
                                .key_frame_seconds = 10,
                                .faststart = 1,
                                .keep_source_metadata = 1};

// Matches the H.264 row except for the name, the codec and the codec profile.
const PresetRow hevc_mp4_preset{.name = "HEVC MP4",
                                .video_codec = "hevc",
                                .audio_codec = "aac",
                                .format = "mp4",
                                .pixel_format = yuv420p,
                                .rc_max_rate = 0,
                                .rc_min_rate = 0,
                                .rc_buffer_size = 0,
                                .audio_bitrate = 128000,
                                .audio_channels = 2,
                                .encoder_defaults = true,
                                .video_profile = "main",
                                .key_frame_seconds = 10,
                                .faststart = 1,
                                .keep_source_metadata = 1};

// Opus runs at 48 kHz whatever the source.
constexpr PresetRow webm_preset(const char* name, const char* video_codec) {
    // Names no codec profile, so the one store_encoder_defaults clears stays empty when the
    // encoder has rules.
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
            .audio_channels = 2,
            .encoder_defaults = true,
            .key_frame_seconds = 10,
            .keep_source_metadata = 1};
}

const PresetRow vp9_webm_preset = webm_preset("VP9 WebM", "vp9");
const PresetRow av1_webm_preset = webm_preset("AV1 WebM", "av1");

// Names no channel count, so the sound is not reduced to stereo as in the MP4 rows, and it is the
// one row that asks for all sound tracks.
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
                                     .keep_source_metadata = 1};

// The H.264 MP4 settings with upper limits added. A 1920x1080 source at 60 pictures a second
// becomes 1280x720 at 30, with a key frame at least every 300 pictures; a smaller and slower
// source keeps its size and rate.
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
                                .keep_source_metadata = 1};

// Lossless FLAC keeps the source's rate and channels; the sound-only rows name a video
// codec as the old ones do, and switch video off.
constexpr PresetRow modern_audio_preset(const char* name, const char* audio_codec,
                                        const char* format, std::optional<int> audio_bitrate,
                                        std::optional<int> audio_sample_rate) {
    // Starts from the older sound-only row, so video is disabled here as well, and adds only the
    // keeping of metadata.
    PresetRow row = audio_only_preset(name, audio_codec, format, audio_bitrate, audio_sample_rate);
    row.keep_source_metadata = 1;
    return row;
}

// Without a bitrate or sample rate, both job values stay untouched; a lossless encoder has no
// target bitrate to meet.
const PresetRow flac_preset = modern_audio_preset("FLAC", "flac", "flac", {}, {});
const PresetRow opus_preset = modern_audio_preset("Opus", "opus", "opus", 128000, 48000);

// Writes the encoder's own quality, speed and deadline defaults.
void store_encoder_defaults(_JOB_BLOCK* job) {
    // The encoder is looked up from the job's codec id, so set_video_codec must have run before.
    // When there are no rules for the encoder, the job is left unchanged.
    const AVCodec* encoder = job_video_encoder(job, static_cast<AVCodecID>(job->video_codec_id));
    const VideoEncoderRules* rules = video_encoder_rules(encoder);
    if (!rules)
        return;
    job->video_encoder_name = rules->encoder;
    job->video_quality = rules->quality_default;
    job->video_speed = rules->speed_default;
    // An empty deadline marks an encoder that has no such setting.
    job->video_deadline = rules->has_deadline ? "good" : "";
    // Profile and level left from another encoder might not exist for this one, so they are
    // cleared. A profile named by the preset has to be written after this call.
    job->video_profile.clear();
    job->video_level.clear();
}

// Gives 0 when the denominator is not positive, that is, when no rate is known. Callers rely on
// this: limit_frame_rate then changes nothing and store_key_frame_interval falls back to its
// minimum.
double job_frame_rate(const _JOB_BLOCK* job) {
    return job->frame_rate_den > 0 ? static_cast<double>(job->frame_rate_num) / job->frame_rate_den
                                   : 0.0;
}

// A faster rate is divided by the smallest whole number that brings it within the limit, so
// that every kept picture is one of the source's (60 becomes 30, 50 becomes 25).
void limit_frame_rate(_JOB_BLOCK* job, int limit) {
    const double rate = job_frame_rate(job);
    if (rate <= limit || job->frame_rate_num <= 0)
        return;
    // Subtracting 1e-9 keeps a ratio that floating-point error pushed just above a whole number
    // from being rounded up to the next divisor. For 60000/1001 and a limit of 30 the ratio is
    // about 1.998, so the divisor is 2.
    const int divisor = static_cast<int>(std::ceil(rate / limit - 1e-9));
    // Multiplying the denominator divides the rate exactly, without going through a rounded
    // decimal: 60000/1001 becomes 60000/2002, which av_reduce brings down to 30000/1001.
    AVRational limited{job->frame_rate_num, job->frame_rate_den * divisor};
    av_reduce(&limited.num, &limited.den, limited.num, limited.den, INT_MAX);
    job->frame_rate_num = limited.num;
    job->frame_rate_den = limited.den;
}

// A picture larger than the limit in either direction is scaled down by one factor, to the
// nearest even numbers; `frame_aspect` stays, so the picture keeps its shape on the screen.
void limit_frame_size(_JOB_BLOCK* job, int max_width, int max_height) {
    const int width = job->frame_width;
    const int height = job->frame_height;
    // An unknown size, stored as zero or less, is left alone, and so is a picture that already
    // fits; nothing is ever enlarged.
    if (width <= 0 || height <= 0 || (width <= max_width && height <= max_height))
        return;
    // The smaller ratio wins, so that both sides fit. For 1080x1920 within 1280x720 the ratios are
    // about 1.19 and 0.375, and 0.375 is used.
    const double factor =
        std::min(static_cast<double>(max_width) / width, static_cast<double>(max_height) / height);
    const auto scaled = [factor](int length) {
        // Half the length is rounded and then doubled, which always gives an even number, as 4:2:0
        // pictures need. With the factor 0.375, 1080 gives 202.5, rounded to 203 and doubled to
        // 406. The lower bound of 2 keeps a very narrow picture from shrinking to nothing.
        return std::max(2, 2 * static_cast<int>(std::lround(length * factor / 2)));
    };
    job->frame_width = scaled(width);
    job->frame_height = scaled(height);
}

void store_key_frame_interval(_JOB_BLOCK* job, int seconds) {
    constexpr int largest_group = 600;
    // Rounding down keeps the group from lasting longer than asked: 10 seconds at 30000/1001 is
    // 299.7 pictures, stored as 299.
    const double frames = std::floor(seconds * job_frame_rate(job));
    // The clamp turns an unknown rate, which gives 0, into 1, and stops at 600. At 120 pictures a
    // second 10 seconds would be 1200, so the group is cut to 600, or 5 seconds.
    job->gop_size = std::clamp(static_cast<int>(frames), 1, largest_group);
}

} // namespace

// A new page family without video has to be added here, or it is taken for one with pictures.
bool is_sound_only_family(PageFamily family) {
    return family == PageFamily::audio || family == PageFamily::wav ||
           family == PageFamily::modern_audio;
}

// Each row joins the displayed name, the file extension, the preset and the family of settings
// pages. The name is also the key that find_profile_by_name compares and run_preset stores in the
// job, so rewording one breaks lookups by the old text. The extra last element has a null name and
// ends the search loop, so new rows go before it and OUTPUT_PROFILE_COUNT has to grow with them.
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

// Applies a profile to the job in dependent steps: codecs and container, then sizes and rates,
// then plain values, then encoder defaults.
void run_preset(const OutputProfile* profile, _JOB_BLOCK* job) {
    // The closing table row has a null preset, so passing it changes nothing, just as a null
    // profile or job does.
    if (!profile || !profile->preset || !job)
        return;
    const PresetRow& row = *profile->preset;
    // Clears an error from earlier parsing, so that one found afterwards belongs to this preset.
    clear_parse_error(job);

    // The video codec has to be in place before store_encoder_defaults, which picks the encoder by
    // the job's codec id.
    if (row.video_codec)
        set_video_codec(job, row.video_codec);
    if (row.audio_codec)
        set_audio_codec(job, row.audio_codec);
    if (row.format)
        set_output_format(job, row.format);

    if (row.frame_size)
        set_frame_size(job, row.frame_size);
    if (row.frame_rate)
        set_frame_rate(job, row.frame_rate);
    if (row.gop_size)
        set_gop_size(job, row.gop_size);
    // Works on the size now in the job, whether the row above set it or it was there before. A row
    // must name both limits for either to count.
    if (row.max_frame_width && row.max_frame_height)
        limit_frame_size(job, *row.max_frame_width, *row.max_frame_height);
    // Has to come before the key frame interval, which is counted in pictures of the final rate. A
    // 60 per second source limited to 30 gets a group of 300 for 10 seconds; in the other order it
    // would get 600, which is 20 seconds.
    if (row.max_frame_rate)
        limit_frame_rate(job, *row.max_frame_rate);
    // Replaces a group size stored by gop_size above, so a row needs only one of the two.
    if (row.key_frame_seconds)
        store_key_frame_interval(job, *row.key_frame_seconds);

    // Here a zero in a row is a value and gets stored, while an absent field leaves the job as it
    // was. That is why the rows spell out their zero rate limits.
    store_if_set(job->pixel_format, row.pixel_format);
    store_if_set(job->video_disable, row.video_disable);
    store_if_set(job->video_bitrate, row.video_bitrate);
    store_if_set(job->rc_max_rate, row.rc_max_rate);
    store_if_set(job->rc_min_rate, row.rc_min_rate);
    store_if_set(job->rc_buffer_size, row.rc_buffer_size);
    store_if_set(job->audio_bitrate, row.audio_bitrate);
    store_if_set(job->audio_sample_rate, row.audio_sample_rate);
    store_if_set(job->audio_channels, row.audio_channels);
    store_if_set(job->mux_packet_size, row.mux_packet_size);
    store_if_set(job->mux_rate, row.mux_rate);
    store_if_set(job->mux_preload, row.mux_preload);
    store_if_set(job->make_psp_thumbnail, row.make_psp_thumbnail);
    // A flag that is applied as a named option and has no value to pass, hence the empty text.
    if (row.scan_offset)
        apply_named_option(job, "scan_offset", "");
    if (row.encoder_defaults)
        store_encoder_defaults(job);
    // Follows store_encoder_defaults, which clears the profile; the other way round the preset's
    // choice, such as "high", would be lost.
    if (row.video_profile)
        job->video_profile = row.video_profile;
    // These three are copied even when the row does not mention them, so a choice made by a
    // previously applied profile does not linger in the job.
    job->all_audio_tracks = row.all_audio_tracks;
    job->faststart = row.faststart;
    job->keep_source_metadata = row.keep_source_metadata;

    // Stores the name of the profile and not of the preset, because several profiles can share one
    // preset: the MPEG-4 and iPod entries both use mp4_preset and could not be told apart
    // otherwise.
    copy_text(job->profile_name, profile->name);
}

// Compares the whole name, case included, and returns the first match as a pointer into the static
// table, which the caller must not free. A null or unknown name gives nullptr, which run_preset
// accepts and ignores.
const OutputProfile* find_profile_by_name(const char* name) {
    if (!name)
        return nullptr;
    // Stops at the row with the null name, so the loop needs no count.
    for (const OutputProfile* profile = output_profiles; profile->name; ++profile)
        if (std::strcmp(profile->name, name) == 0)
            return profile;
    return nullptr;
}
