/*
 * Runs whole conversions of short sources and checks what comes out: the result code, the job's
 * counters and the written file's streams, sizes, durations, levels and field marks. Many tests go
 * through convert_with, whose callback changes the job's settings for that run and whose Converted
 * carries the result and the output's path. Tests that need the job itself after the run build a
 * ConversionJob and call open_source, apply_profile and convert in that order, with their own
 * settings placed after the profile so that they stand over its preset. The result is checked
 * before the output is probed, because a failed run has no new file to measure.
 */
#include "command.h"
#include "conversion_job.h"
#include "media_fixtures.h"
#include "option_parsers.h"

#include <climits>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <tuple>

namespace kivo::test {
namespace {

constexpr const char* AVI = "AVI - Audio-Video Interleaved";

// A source with one kind of stream must not give an output with an empty stream of the other kind,
// although the AVI profile can hold both. Each half therefore counts the kind that must be absent
// as well as the one that must be there.
TEST(SourceStreams, OnlyTheStreamsTheSourceHasAreMade) {
    const Converted video_only = convert_with(video_only_clip(), AVI, "avi");
    // ASSERT rather than EXPECT, here and in the other tests: it leaves the test at once, so the
    // probes below never run on an output that was not made.
    ASSERT_EQ(video_only.result, RESULT_SUCCESS);
    ProbedFile probed = probe_file(video_only.output);
    EXPECT_EQ(probed.count("video"), 1);
    EXPECT_EQ(probed.count("audio"), 0);
    EXPECT_TRUE(decodes_cleanly(video_only.output));

    const Converted audio_only = convert_with(audio_only_clip(), AVI, "avi");
    ASSERT_EQ(audio_only.result, RESULT_SUCCESS);
    probed = probe_file(audio_only.output);
    EXPECT_EQ(probed.count("video"), 0);
    EXPECT_EQ(probed.count("audio"), 1);
    EXPECT_TRUE(decodes_cleanly(audio_only.output));
}

// The two sound streams carry different tones, 440 Hz and 880 Hz, so the pitch of the output tells
// which one was converted. The tolerance of 15 Hz is far below the 440 Hz between them.
TEST(SourceStreams, TheChosenAudioStreamIsConverted) {
    const char* profile = "WAV Format";
    const Converted first = convert_with(two_audio_source(), profile, "wav");
    ASSERT_EQ(first.result, RESULT_SUCCESS);
    EXPECT_NEAR(tone_frequency(first.output), 440, 15);

    // Choices count from 1, so 2 is the second stream.
    const Converted second = convert_with(two_audio_source(), profile, "wav",
                                          [](_JOB_BLOCK* job) { job->audio_stream_choice = 2; });
    ASSERT_EQ(second.result, RESULT_SUCCESS);
    EXPECT_NEAR(tone_frequency(second.output), 880, 15);

    // A choice of 0 names no stream and gives the first one, the same as leaving the setting
    // alone. It does not switch the sound off.
    const Converted none = convert_with(two_audio_source(), profile, "wav",
                                        [](_JOB_BLOCK* job) { job->audio_stream_choice = 0; });
    ASSERT_EQ(none.result, RESULT_SUCCESS);
    EXPECT_NEAR(tone_frequency(none.output), 440, 15);
}

// The frame size is that of the picture after cropping and scaling, without the pads, which are
// added outside it. With a 352x288 frame and pads of 16 above and below, the output is 288 + 16 +
// 16 = 320 rows high, so `size` is 352x320.
struct PicturePathCase {
    const char* name;
    int frame_width, frame_height;
    int crop_top, crop_bottom;
    int pad_top, pad_bottom;
    const char* size;
};

class PicturePath : public testing::TestWithParam<PicturePathCase> {};

TEST_P(PicturePath, GivesTheOutputSize) {
    const PicturePathCase& c = GetParam();
    const Converted converted = convert_with(pal_source(), AVI, "avi", [&](_JOB_BLOCK* job) {
        job->frame_width = c.frame_width;
        job->frame_height = c.frame_height;
        job->crop_top = c.crop_top;
        job->crop_bottom = c.crop_bottom;
        job->pad_top = c.pad_top;
        job->pad_bottom = c.pad_bottom;
        // Red sits in the lowest byte of the colour and blue in the third. Reading the bytes in
        // the other order would paint blue bands, whose luma is well below that of red.
        job->pad_color = 0x0000ff; // red
        job->video_bitrate = 2000000;
    });
    ASSERT_EQ(converted.result, RESULT_SUCCESS);
    auto video = probe_file(converted.output).first("video");
    EXPECT_EQ(video["width"] + "x" + video["height"], c.size);
    EXPECT_TRUE(decodes_cleanly(converted.output));
    // The top pad decides whether the colours of both bands are checked. A new case with a top pad
    // needs more than 4 rows in each band, as the measured strips are 4 rows shorter than the
    // bands.
    if (c.pad_top > 0) {
        const int width = std::atoi(video["width"].c_str());
        const int height = std::atoi(video["height"].c_str());
        // The expected luma comes from pad_color_to_yuv, so the check ties the painted bands to
        // that conversion and holds whatever YUV range it uses.
        const int red_luma = pad_color_to_yuv(0x0000ff)[0];
        // The strip leaves out two rows at each edge of the band, where lossy coding can mix in
        // the neighbouring picture. For a pad of 72 it covers rows 2 to 69. In an output 720 rows
        // high the bottom strip starts at 720 - 72 + 2 = 650 and ends at row 717.
        EXPECT_NEAR(mean_luma(converted.output, 0, 2, width, c.pad_top - 4), red_luma, 4);
        EXPECT_NEAR(
            mean_luma(converted.output, 0, height - c.pad_bottom + 2, width, c.pad_bottom - 4),
            red_luma, 4);
    }
}

// The rows take the picture through its separate routes: untouched, cropped, padded, scaled, and
// all of these together. In crop_only the frame is 576 - 16 - 16 = 544 rows, exactly what the crop
// leaves, so no scaling is needed. The names become part of the test names, where googletest
// accepts letters, digits and underscores and wants no duplicates.
INSTANTIATE_TEST_SUITE_P(
    Paths, PicturePath,
    testing::Values(PicturePathCase{"passthrough", 720, 576, 0, 0, 0, 0, "720x576"},
                    PicturePathCase{"crop_only", 720, 544, 16, 16, 0, 0, "720x544"},
                    PicturePathCase{"pad_only", 720, 576, 0, 0, 72, 72, "720x720"},
                    PicturePathCase{"scale", 352, 288, 0, 0, 0, 0, "352x288"},
                    PicturePathCase{"scale_and_pad", 352, 288, 8, 8, 16, 16, "352x320"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Limits, DurationLimitEndsTheOutput) {
    // The limit is in microseconds, so 2000000 keeps the first 2 s of the source, and both streams
    // must end there.
    const Converted converted = convert_with(
        long_source(), AVI, "avi", [](_JOB_BLOCK* job) { job->duration_limit = 2000000; });
    ASSERT_EQ(converted.result, RESULT_SUCCESS);
    const ProbedFile probed = probe_file(converted.output);
    EXPECT_NEAR(probed.duration("video"), 2.0, 0.1);
    EXPECT_NEAR(probed.duration("audio"), 2.0, 0.15);
    EXPECT_TRUE(decodes_cleanly(converted.output));
}

// Sound cut at the limit waits for the flush: the loop must not read on to the end of the
// source for it.
TEST(Limits, DurationLimitStopsReadingTheSource) {
    // The run is made by hand because the check afterwards reads the position of the input, which
    // the job still holds open once convert returns.
    ConversionJob conversion;
    const std::string output = output_folder("engine-path") + "/limited.avi";
    ASSERT_TRUE(open_source(conversion.job.get(), long_source()));
    apply_profile(conversion.job.get(), AVI, output);
    conversion.job->duration_limit = 1000000;
    ASSERT_EQ(convert(conversion), RESULT_SUCCESS);
    // The position in the source tells how far the loop read. The limit is 1 s of a 10 s source,
    // about a tenth of the file, so a third leaves room for reading ahead while a loop that went
    // on to the end would fail.
    const int64_t read = avio_tell(conversion.job->input_files[0]->pb);
    EXPECT_LT(read, file_size(long_source()) / 3);
}

// The size limit counts KiB: 100 means 102400 bytes. The unlimited run must pass 300 KiB, which
// shows that the limit and not the end of the source stopped the second one. The lower bound of 90
// KiB catches a run that gives up long before it has to.
TEST(Limits, SizeLimitStopsJustBeforeItIsPassed) {
    const Converted whole = convert_with(long_source(), AVI, "avi",
                                         [](_JOB_BLOCK* job) { job->video_bitrate = 2000000; });
    ASSERT_EQ(whole.result, RESULT_SUCCESS);
    const Converted limited = convert_with(long_source(), AVI, "avi", [](_JOB_BLOCK* job) {
        job->video_bitrate = 2000000;
        job->file_size_limit = 100;
    });
    ASSERT_EQ(limited.result, RESULT_SUCCESS);
    ASSERT_GT(file_size(whole.output), 300 * 1024);
    EXPECT_LE(file_size(limited.output), 100 * 1024);
    EXPECT_GT(file_size(limited.output), 90 * 1024);
    EXPECT_TRUE(decodes_cleanly(limited.output)); // the trailer was written
}

// What is decoded before the offset is discarded: a seeking source first lands on the key
// picture at or before it (mpeg4 groups of 12 at 25 fps), one that cannot seek is read from
// its start.
TEST(StartOffset, TheOutputStartsAtTheOffset) {
    // For the source that seeks, 6 s is picture 150. Key pictures come every 12, so the seek lands
    // on picture 144 at 5.76 s and six pictures have to be decoded and thrown away. Keeping them
    // would make the output 4.24 s long instead of 4.0 s, well outside the tolerance of 0.05 s.
    const struct {
        const char* name;
        std::string source;
        int64_t offset;
        double duration;
    } cases[] = {
        {"a source that seeks", long_source(), 6000000, 4.0},
        {"a source that cannot seek", mjpeg_source(), 600000, 0.4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ConversionJob conversion;
        const std::string output = output_folder("engine-path") + "/out.avi";
        ASSERT_TRUE(open_source(conversion.job.get(), c.source));
        apply_profile(conversion.job.get(), AVI, output);
        conversion.job->start_offset = c.offset;
        // Starts at -1, which no offset in the table equals, so the check below also fails if the
        // callback is never called.
        int64_t cut = -1;
        ASSERT_EQ(convert(conversion, [&](_JOB_BLOCK* job) { cut = job->start_cut_time; }),
                  RESULT_SUCCESS);
        EXPECT_EQ(cut, c.offset);
        EXPECT_NEAR(probe_file(output).duration("video"), c.duration, 0.05);
        // Pictures discarded ahead of the offset must not show up in the counter of pictures
        // dropped for the frame rate.
        EXPECT_EQ(conversion.job->frames_dropped, 0);
        EXPECT_TRUE(decodes_cleanly(output));
    }
}

TEST(StartOffset, AnOffsetAtOrPastTheEndIsRefusedAndTouchesNoFile) {
    // The H.264 source has one key picture: a seek past its end lands on the first one.
    const std::string one_key_picture = fixture("engine_one_key_picture.mp4");
    const std::string folder = output_folder("engine-path");
    // A braced list needs one type for all its tuples, so each offset has to stay an int: a
    // literal above 2147483647, about 35 minutes in microseconds, would no longer compile beside
    // the others.
    for (const auto& [source, profile, name, offset] :
         {std::tuple{one_key_picture, "MPEG-4 Video Format", "past.mp4", 12000000},
          std::tuple{long_source(), AVI, "past.avi", 0}, // 0: exactly at the end
          std::tuple{audio_source_1s(), "WAV Format", "past.wav", 5000000}}) {
        ConversionJob conversion;
        const std::string output = folder + "/" + name;
        { std::ofstream(output) << "an older file"; }
        ASSERT_TRUE(open_source(conversion.job.get(), source));
        apply_profile(conversion.job.get(), profile, output);
        // The demuxer's duration is in microseconds like start_offset, so the row with 0 starts
        // exactly at the end, the first offset that has to be refused. It can be read here because
        // open_source has already filled input_files.
        conversion.job->start_offset =
            offset > 0 ? offset : conversion.job->input_files[0]->duration;
        EXPECT_EQ(convert(conversion), RESULT_START_PAST_END) << name;
        // The text written above is 13 bytes long. Any other size means that the refused run
        // truncated or replaced the file.
        EXPECT_EQ(file_size(output), 13) << name;
    }
    EXPECT_STREQ(result_code_text(RESULT_START_PAST_END),
                 "The start time is after the end of the source file!");
    // Just before the end there is still something to convert.
    ConversionJob conversion;
    ASSERT_TRUE(open_source(conversion.job.get(), audio_source_1s()));
    apply_profile(conversion.job.get(), "WAV Format", folder + "/end.wav");
    // 0.9 s into a 1 s source leaves 0.1 s of sound, so the refusal must not reach offsets that
    // still have something after them.
    conversion.job->start_offset = 900000;
    ASSERT_EQ(convert(conversion), RESULT_SUCCESS);
    EXPECT_NEAR(probe_file(folder + "/end.wav").duration("audio"), 0.1, 0.03);
}

// A size or sample rate the encoder does not take becomes the nearest it takes, and the
// codec log and the job's result say so.
TEST(CodecLimits, TheNearestValueTakenIsUsedAndSaid) {
    const std::string odd = fixture("engine_odd_size.mkv");
    // Video rows start from a 333x241 picture, odd both ways, so that a rule about multiples has
    // something to change: multiples of 2 give a width of 332, and multiples of 4 give 332x240.
    // For rv10 a side of 100 lies between 96 and 112 and goes to the nearer 96. Rows with an empty
    // `said` are the counterpart: a value the encoder takes must pass unchanged and without a
    // message.
    const struct {
        const char* what;
        const char* profile;
        const char* extension;
        void (*change)(_JOB_BLOCK*);
        // "size" is no ffprobe entry but a mark of this table: it selects the odd-sized picture
        // source and compares width and height joined as WxH. Any other name is looked up as it
        // stands in the sound stream.
        const char* entry; // of ffprobe's first stream of the output's kind
        const char* value;
        const char* said; // empty: nothing changed, nothing said
    } cases[] = {
        {"wmv2 takes even widths", "WMV Windows Media Video", "wmv", [](_JOB_BLOCK*) {}, "size",
         "332x241", "picture size 333x241 changed to 332x241"},
        {"h263p takes multiples of 4", AVI, "avi",
         [](_JOB_BLOCK* job) { set_video_codec(job, "h263p"); }, "size", "332x240",
         "picture size 333x241 changed to 332x240"},
        {"rv10 takes multiples of 16", "RealPlay Video Format", "rm",
         [](_JOB_BLOCK* job) { job->frame_width = job->frame_height = 100; }, "size", "96x96",
         "picture size 100x100 changed to 96x96"},
        {"mpeg1video takes any size", "MPEG-1 Video Format", "mpg", [](_JOB_BLOCK*) {}, "size",
         "333x241", ""},
        {"mp2 has no 8 kHz", "MP2 - MPEG Layer-2 Audio", "mp2",
         [](_JOB_BLOCK* job) { job->audio_sample_rate = 8000; }, "sample_rate", "16000",
         "sample rate 8000 Hz changed to 16000 Hz"},
        {"mp3 has no 96 kHz", "MP3 - MPEG Layer-3 Audio", "mp3",
         [](_JOB_BLOCK* job) { job->audio_sample_rate = 96000; }, "sample_rate", "48000",
         "sample rate 96000 Hz changed to 48000 Hz"},
        {"mp3 has 22050 Hz", "MP3 - MPEG Layer-3 Audio", "mp3",
         [](_JOB_BLOCK* job) { job->audio_sample_rate = 22050; }, "sample_rate", "22050", ""},
    };
    const std::string folder = output_folder("engine-path");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const bool video = std::string(c.entry) == "size";
        ConversionJob conversion;
        const std::string output = folder + "/out." + c.extension;
        ASSERT_TRUE(open_source(conversion.job.get(), video ? odd : audio_source_1s()));
        apply_profile(conversion.job.get(), c.profile, output);
        c.change(conversion.job.get());
        ASSERT_EQ(convert(conversion), RESULT_SUCCESS);
        auto stream = probe_file(output).first(video ? "video" : "audio");
        EXPECT_EQ(video ? stream["width"] + "x" + stream["height"] : stream[c.entry], c.value);
        EXPECT_TRUE(decodes_cleanly(output));
        // The job's text must match exactly, while the log is searched for the text within a line,
        // since a log line may hold more around it.
        EXPECT_EQ(conversion.job->changed_settings, c.said);
        bool logged = false;
        // An empty text is found in every string, so without the test of its first character any
        // log line at all would count as a message in the rows that expect none.
        for (const std::string& line : codec_log_lines(conversion.codec_log))
            logged |= *c.said && line.find(c.said) != std::string::npos;
        EXPECT_EQ(logged, *c.said != '\0');
    }
}

// Each row breaks a single rule, and all of them end in the same result code. In the crop row
// neither side alone is too wide, but 200 + 200 = 400 columns are more than the 320 the source
// has.
TEST(PicturePath, BandsThatLeaveThePictureAreRefused) {
    struct bands {
        const char* what;
        int crop_top, crop_left, crop_right, pad_top, pad_left;
    };
    // The source is 320x240; the output keeps its size plus the pads.
    for (const bands& c :
         {bands{"negative pad", 0, 0, 0, -6, 0}, bands{"negative pad, left", 0, 0, 0, 0, -2},
          bands{"negative crop", -8, 0, 0, 0, 0},
          bands{"crop wider than the picture", 0, 200, 200, 0, 0},
          bands{"negative pad larger than the picture", 0, 0, 0, -100, 0}}) {
        const Converted converted = convert_with(av_source_1s(), AVI, "avi", [&](_JOB_BLOCK* job) {
            job->crop_top = c.crop_top;
            job->crop_left = c.crop_left;
            job->crop_right = c.crop_right;
            job->pad_top = c.pad_top;
            job->pad_left = c.pad_left;
        });
        EXPECT_EQ(converted.result, RESULT_NO_SCALER) << c.what;
    }
}

// A block set by other means than the settings rules: a frame size and pads whose sum passes
// the range of an int, or makes a picture larger than the library can hold, are refused
// before any picture is made.
TEST(PicturePath, FramesWithPadsBeyondAnyPictureAreRefused) {
    // The width with its pad is 2000000 + 2147483647 - 1000 = 2149482647, which is 1999000 more
    // than an int can hold. Added up as int it would overflow and could look like a small or
    // negative width, so the sum has to be taken in a wider type before it is compared.
    const Converted wrapping = convert_with(av_source_1s(), AVI, "avi", [](_JOB_BLOCK* job) {
        job->frame_width = 2000000;
        job->frame_height = 2;
        job->pad_right = INT_MAX - 1000;
    });
    ASSERT_EQ(wrapping.result, RESULT_PICTURE_TOO_LARGE);
    // Here nothing overflows: each side is 16000 + 4000 + 4000 = 24000. It is the 576 million
    // pixels of the padded picture that are too many, so the check has to look at the size with
    // its pads and not only at the range of the sums.
    const Converted huge = convert_with(av_source_1s(), AVI, "avi", [](_JOB_BLOCK* job) {
        job->frame_width = 16000;
        job->frame_height = 16000;
        job->pad_top = job->pad_bottom = job->pad_left = job->pad_right = 4000;
    });
    EXPECT_EQ(huge.result, RESULT_PICTURE_TOO_LARGE);
    EXPECT_STREQ(result_code_text(RESULT_PICTURE_TOO_LARGE),
                 "The picture with its pad bands is too large!");
}

// A block set by other means than the settings rules: a size the MPEG video encoders would
// refuse at open, or take and then end the whole program over in the middle of the run
// (VideoCD's constant rate at 4000x4000), fails the job before the encoder opens.
TEST(PicturePath, SizesTheMpegEncodersCannotTakeFailTheJob) {
    // Each size trips one rule and passes those checked before it. 4000x4000 is within the 4095 of
    // MPEG-1 and fails on its 250 x 250 = 62500 macroblocks. 8192 is below 16383 and fails as
    // twice 4096. 16384 is a multiple of 4096 too, yet the message names the largest size, so that
    // limit has to be checked ahead of the multiples.
    const struct {
        const char* profile;
        const char* extension;
        int width;
        int height;
        const char* problem;
    } cases[] = {
        {"VideoCD Format", "mpg", 4000, 4000,
         "At a constant bit rate of 1150 kbit/s, MPEG video takes pictures of at most 2378 "
         "macroblocks of 16x16 pixels; 4000x4000 has 62500."},
        {"MPEG-1 Video Format", "mpg", 4096, 64,
         "MPEG-1 video takes pictures of at most 4095x4095 pixels, not 4096x64."},
        {"MPEG-2 Video Format", "vob", 64, 8192,
         "MPEG-2 video takes no picture width or height that is a multiple of 4096, not 64x8192."},
        {"DVD Video Format", "vob", 16384, 64,
         "MPEG-2 video takes pictures of at most 16383x16383 pixels, not 16384x64."},
    };
    for (const auto& c : cases) {
        const Converted refused =
            convert_with(av_source_1s(), c.profile, c.extension, [&c](_JOB_BLOCK* job) {
                job->frame_width = c.width;
                job->frame_height = c.height;
            });
        EXPECT_EQ(refused.result, RESULT_ENCODER_PICTURE_SIZE) << c.profile;
        // The job's text is the fixed sentence for the result code followed by the detail for this
        // size, so both parts are compared.
        EXPECT_EQ(refused.result_text,
                  std::string("The video encoder can't take a picture of this size! ") + c.problem)
            << c.profile;
    }
}

// A volume of 256 leaves the sound as it is: 512 doubles the samples and 128 halves them, and 20 x
// log10(2) is 6.02 dB either way. The untouched run shows that the path itself does not change the
// level. The source must be quiet enough to be doubled, because clipped peaks would raise the mean
// by less. MP3 is lossy and gets the wider tolerance.
TEST(Volume, DoublingRaisesTheLevelBySixDecibels) {
    const Converted normal = convert_with(audio_source_1s(), "WAV Format", "wav");
    const Converted doubled = convert_with(audio_source_1s(), "WAV Format", "wav",
                                           [](_JOB_BLOCK* job) { job->audio_volume = 512; });
    const Converted mp3 = convert_with(audio_source_1s(), "MP3 - MPEG Layer-3 Audio", "mp3",
                                       [](_JOB_BLOCK* job) { job->audio_volume = 128; });
    ASSERT_EQ(normal.result, RESULT_SUCCESS);
    ASSERT_EQ(doubled.result, RESULT_SUCCESS);
    ASSERT_EQ(mp3.result, RESULT_SUCCESS);
    const double source_level = mean_volume_db(audio_source_1s());
    EXPECT_NEAR(mean_volume_db(normal.output), source_level, 0.1);
    EXPECT_NEAR(mean_volume_db(doubled.output), source_level + 6.02, 0.2);
    EXPECT_NEAR(mean_volume_db(mp3.output), source_level - 6.02, 0.5);
}

// Both encoders accept 22050 Hz, so the output keeps the rate of the source instead of being
// raised to a higher one or refused.
TEST(Sound, HighRateProfilesTakeLowRateSound) {
    const std::string source = fixture("engine_voice_22050.wav");
    for (const auto& [profile, extension, codec] :
         {std::tuple{"OGG - Ogg Vorbis Audio", "ogg", "vorbis"},
          std::tuple{"MP2 - MPEG Layer-2 Audio", "mp2", "mp2"}}) {
        SCOPED_TRACE(profile);
        const Converted converted = convert_with(source, profile, extension);
        ASSERT_EQ(converted.result, RESULT_SUCCESS);
        auto sound = probe_file(converted.output).first("audio");
        EXPECT_EQ(sound["codec_name"], codec);
        EXPECT_EQ(sound["sample_rate"], "22050");
        EXPECT_TRUE(decodes_cleanly(converted.output));
    }
}

// The tone is checked along with the channel count because a wrong count in the header alone would
// pass for stereo: six interleaved channels read as two would last three times as long and turn
// 440 Hz into about 147 Hz.
TEST(Sound, SurroundAc3BecomesStereo) {
    const Converted converted =
        convert_with(ac3_surround_source(), "MP2 - MPEG Layer-2 Audio", "mp2");
    ASSERT_EQ(converted.result, RESULT_SUCCESS);
    auto sound = probe_file(converted.output).first("audio");
    EXPECT_EQ(sound["channels"], "2");
    EXPECT_EQ(sound["sample_rate"], "48000");
    EXPECT_TRUE(decodes_cleanly(converted.output));
    EXPECT_NEAR(tone_frequency(converted.output), 440, 15);
}

// Six channels at half scale: summed without care, the front channels of the stereo
// downmix reach 1.21 and clip. Float and integer encoders must get the same level.
TEST(Sound, SurroundDownmixHasOneLevelInEveryFormatAndNeverClips) {
    // The 1.21 is the usual downmix of a front channel at 1 with centre and surround at 0.707
    // each: 2.414 in sum, times the half scale of the source.
    const std::string source = fixture("engine_surround_loud.flac");
    const Converted wav = convert_with(source, "WAV Format", "wav");
    ASSERT_EQ(wav.result, RESULT_SUCCESS);
    // The WAV output is the reference for the level. The encoders below may take other sample
    // formats, and a downmix scaled for one format alone would show as a difference of more than 1
    // dB.
    const double wav_level = mean_volume_db(wav.output);
    const struct {
        const char* profile;
        const char* extension;
    } cases[] = {
        {"M4A - MPEG-4 Audio", "m4a"},
        {"OGG - Ogg Vorbis Audio", "ogg"},
        {"MP3 - MPEG Layer-3 Audio", "mp3"},
    };
    for (const auto& [profile, extension] : cases) {
        SCOPED_TRACE(profile);
        const Converted converted = convert_with(source, profile, extension);
        ASSERT_EQ(converted.result, RESULT_SUCCESS);
        EXPECT_EQ(probe_file(converted.output).first("audio")["channels"], "2");
        EXPECT_NEAR(mean_volume_db(converted.output), wav_level, 1.0);
        // A peak below -1 dB is under 0.89 of full scale, so the mix was scaled down and not
        // merely cut off at the top.
        EXPECT_LT(max_volume_db(converted.output), -1.0);
    }
}

TEST(Sound, SurroundDtsWithoutDownmixDataStillBecomesStereo) {
    // The DTS decoder downmixes only streams that carry downmix coefficients; this one has
    // none, so its six channels go through the resampler.
    const std::string source = fixture("engine_surround.dts");
    const Converted converted = convert_with(source, "MP2 - MPEG Layer-2 Audio", "mp2");
    ASSERT_EQ(converted.result, RESULT_SUCCESS);
    EXPECT_EQ(probe_file(converted.output).first("audio")["channels"], "2");
    EXPECT_TRUE(decodes_cleanly(converted.output));
    EXPECT_NEAR(tone_frequency(converted.output), 440, 15);
}

// The counterpart of the stereo tests: the downmix belongs to profiles that call for two channels
// and must not be applied to every surround source.
TEST(Sound, SurroundKeepsItsChannelsInAc3) {
    const Converted converted =
        convert_with(ac3_surround_source(), "AC3 - Dobly Digital AC-3", "ac3");
    ASSERT_EQ(converted.result, RESULT_SUCCESS);
    EXPECT_EQ(probe_file(converted.output).first("audio")["channels"], "6");
}

// 120000 is more than the 65535 that sixteen bits can hold, so the rate 120000/1001, about 119.88,
// has to be expressed with smaller numbers. The fraction becomes 65280/544, which is exactly 120,
// and that is what ffprobe reports.
TEST(FrameRate, HighRateTimeBaseKeepsSixteenBits) {
    const Converted converted = convert_with(av_source_1s(), AVI, "avi", [](_JOB_BLOCK* job) {
        job->frame_rate_num = 120000;
        job->frame_rate_den = 1001;
    });
    ASSERT_EQ(converted.result, RESULT_SUCCESS);
    EXPECT_EQ(probe_file(converted.output).first("video")["r_frame_rate"], "120/1"); // 65280 / 544
    EXPECT_TRUE(decodes_cleanly(converted.output));
}

// MPEG-1 video codes its frame rate as an entry of a fixed list without 27. Of its neighbours 25
// is 2 away and 29.97 is 2.97 away, so the nearer 25 is used.
TEST(FrameRate, EncoderListDecides) {
    const Converted converted =
        convert_with(av_source_1s(), "MPEG-1 Video Format", "mpg", [](_JOB_BLOCK* job) {
            job->frame_rate_num = 27;
            job->frame_rate_den = 1;
        });
    ASSERT_EQ(converted.result, RESULT_SUCCESS);
    EXPECT_EQ(probe_file(converted.output).first("video")["r_frame_rate"], "25/1");
}

TEST(FrameRate, FasterSourceDropsAndSlowerDuplicates) {
    const auto at_rate = [](const std::string& source, int num, int den) {
        return convert_with(source, AVI, "avi", [=](_JOB_BLOCK* job) {
            job->frame_rate_num = num;
            job->frame_rate_den = den;
        });
    };
    // Going from 29.97 to 25 pictures a second leaves about five too many for each second of
    // source, hence the range from 4 to 6.
    const Converted to_pal = at_rate(ntsc_source(), 25, 1);
    ASSERT_EQ(to_pal.result, RESULT_SUCCESS);
    EXPECT_GE(to_pal.frames_dropped, 4);
    EXPECT_LE(to_pal.frames_dropped, 6);

    // Going from 25 to 29.97 needs about five more pictures in one second. With each of them
    // counting 2 the counter ends near 10, and the bounds of 8 and 12 stand for four to six
    // pictures.
    const Converted to_ntsc = at_rate(av_source_1s(), 30000, 1001);
    ASSERT_EQ(to_ntsc.result, RESULT_SUCCESS);
    // Each picture written twice counts 2.
    EXPECT_GE(to_ntsc.frames_duplicated, 8);
    EXPECT_LE(to_ntsc.frames_duplicated, 12);
    EXPECT_EQ(to_ntsc.frames_duplicated % 2, 0);
}

TEST(FrameRate, LowRatesKeepTheSourcesDuration) {
    // 10 s at 25 fps: one frame per second of source at 1 fps, and so on.
    for (const auto& [rate, frames] : {std::pair{1, 10}, std::pair{2, 20}, std::pair{5, 50}}) {
        ConversionJob conversion;
        const std::string output = output_folder("engine-path") + "/low.mp4";
        ASSERT_TRUE(open_source(conversion.job.get(), long_source()));
        apply_profile(conversion.job.get(), "MPEG-4 Video Format", output);
        conversion.job->frame_rate_num = rate;
        conversion.job->frame_rate_den = 1;
        ASSERT_EQ(convert(conversion), RESULT_SUCCESS) << rate;
        // The count has to be exact, because at such rates one picture weighs a lot: an eleventh
        // one at 1 fps would make the 10 s source last 11 s.
        EXPECT_EQ(probe_value(output, "stream=nb_frames", "v:0"), std::to_string(frames)) << rate;
        EXPECT_NEAR(probe_file(output).duration("video"), 10.0, 0.05) << rate;
        EXPECT_EQ(conversion.job->frames_duplicated, 0) << rate;
    }
}

// The times in the source leap forward partway. Taken literally, the leap would be filled with
// repeated pictures, which would show both as a longer file and as a high count of duplicates, so
// both are bounded.
TEST(Timestamps, AJumpInTheSourceLeavesNoGap) {
    ConversionJob conversion;
    const std::string output = output_folder("engine-path") + "/out.avi";
    ASSERT_TRUE(open_source(conversion.job.get(), jump_source()));
    apply_profile(conversion.job.get(), AVI, output);
    ASSERT_EQ(convert(conversion), RESULT_SUCCESS);
    const ProbedFile probed = probe_file(output);
    EXPECT_NEAR(probed.duration("video"), 2.0, 0.15);
    EXPECT_LT(conversion.job->frames_duplicated, 10);
    EXPECT_TRUE(decodes_cleanly(output));
}

// The second stream is asked for in two channels. If its mono samples were merely relabelled as
// stereo, every two would pass for one moment, and the 880 Hz tone would come out at 1760 Hz in
// half the time.
TEST(Sound, MonoBecomesStereo) {
    const Converted converted =
        convert_with(two_audio_source(), "MP3 - MPEG Layer-3 Audio", "mp3", [](_JOB_BLOCK* job) {
            job->audio_stream_choice = 2;
            job->audio_channels = 2;
        });
    ASSERT_EQ(converted.result, RESULT_SUCCESS);
    EXPECT_EQ(probe_file(converted.output).first("audio")["channels"], "2");
    EXPECT_NEAR(tone_frequency(converted.output), 880, 15);
}

// The mux rate of the first pack header, in bit/s (MPEG-1 and MPEG-2 pack layouts).
long long pack_mux_rate(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    // An MPEG-2 pack header takes 14 bytes and an MPEG-1 one 12, so this covers both. The zeros
    // matter for a file that is missing or too short: the start code test below then fails and the
    // function returns -1.
    unsigned char pack[14] = {};
    in.read(reinterpret_cast<char*>(pack), sizeof pack);
    if (pack[0] != 0 || pack[1] != 0 || pack[2] != 1 || pack[3] != 0xba)
        return -1;
    long long units = 0;
    // The two top bits after the start code tell the layouts apart: 01 for MPEG-2, while MPEG-1
    // begins with 0010. The rate is 22 bits wide in both but lies at different places between
    // marker bits, which the masks and shifts leave out.
    if ((pack[4] & 0xc0) == 0x40) // MPEG-2
        units = (pack[10] << 14) | (pack[11] << 6) | (pack[12] >> 2);
    else
        units = ((pack[9] & 0x7f) << 15) | (pack[10] << 7) | (pack[11] >> 1);
    // The field counts units of 50 bytes per second. A field of 3528 gives 3528 x 50 x 8 = 1411200
    // bit/s, the value expected of VideoCD below.
    return units * 50 * 8;
}

// ASF keeps milliseconds. MP3's encoder delay of 25 ms, shifted in front of the pictures,
// put each picture of a 60 fps video half a frame off its grid: readers then saw two
// pictures at one time on every third.
TEST(Muxer, AsfPicturesOfSixtyFramesASecondKeepTheirOwnTimes) {
    // A picture lasts 16.67 ms here, so the 25 ms of encoder delay are one and a half pictures.
    // That half is what moved the times off the grid, and rounding to whole milliseconds then made
    // them collide.
    const std::string source = fixture("engine_60fps.avi");
    for (const auto& [profile, extension] : {std::pair{"WMV Windows Media Video", "wmv"},
                                             std::pair{"ASF - Advanced Streaming Format", "asf"}}) {
        SCOPED_TRACE(profile);
        const Converted converted = convert_with(source, profile, extension);
        ASSERT_EQ(converted.result, RESULT_SUCCESS);
        EXPECT_TRUE(decodes_cleanly(converted.output));
        // Equal start times show that the first picture opens the file and that no sound was
        // shifted in front of it.
        EXPECT_EQ(probe_value(converted.output, "stream=start_time", "v:0"),
                  probe_value(converted.output, "format=start_time"));
        EXPECT_EQ(probe_file(converted.output).first("video")["nb_read_packets"], "30");
    }
}

TEST(Muxer, PackHeadersCarryASaneMuxRate) {
    const Converted vcd = convert_with(av_source_1s(), "VideoCD Format", "mpg");
    const Converted dvd = convert_with(av_source_1s(), "DVD Video Format", "vob");
    const Converted mpeg1 = convert_with(av_source_1s(), "MPEG-1 Video Format", "mpg");
    ASSERT_EQ(vcd.result, RESULT_SUCCESS);
    ASSERT_EQ(dvd.result, RESULT_SUCCESS);
    ASSERT_EQ(mpeg1.result, RESULT_SUCCESS);
    EXPECT_EQ(pack_mux_rate(vcd.output), 1411200);
    EXPECT_EQ(pack_mux_rate(dvd.output), 10080000);
    // Without a set rate the muxer sums the streams' bit rates (1150000 + 192000).
    const long long mpeg1_rate = pack_mux_rate(mpeg1.output);
    // The sum of the two bit rates is 1342000, and the range leaves room above it for what the
    // muxer adds for its own headers.
    EXPECT_GT(mpeg1_rate, 1300000);
    EXPECT_LT(mpeg1_rate, 2000000);
}

// Sound is switched off because its bytes would be the same in both files and would hide part of
// the difference. The factor of 3 is reached when the quantiser governs all the pictures; if it
// held for the first alone, the rest would come out alike.
TEST(Quality, FixedQuantiserReachesEveryPicture) {
    const auto with_q = [](float q) {
        return convert_with(av_source_1s(), "MPEG-4 Video Format", "mp4", [q](_JOB_BLOCK* job) {
            job->video_qscale = q;
            job->audio_disable = 1;
        });
    };
    const Converted fine = with_q(2);
    const Converted coarse = with_q(20);
    ASSERT_EQ(fine.result, RESULT_SUCCESS);
    ASSERT_EQ(coarse.result, RESULT_SUCCESS);
    EXPECT_GT(file_size(fine.output), 3 * file_size(coarse.output));
    EXPECT_TRUE(decodes_cleanly(coarse.output));
}

TEST(Quality, SourceQualityFollowsTheSourceQuantisers) {
    const auto size_with = [](float q, bool keep) {
        const Converted converted =
            convert_with(av_source_1s(), "MPEG-4 Video Format", "mp4", [=](_JOB_BLOCK* job) {
                job->video_qscale = q;
                job->keep_source_quality = keep;
                job->audio_disable = 1;
            });
        // EXPECT and not ASSERT, since ASSERT returns without a value and cannot be used in a
        // lambda that returns one.
        EXPECT_EQ(converted.result, RESULT_SUCCESS);
        return static_cast<double>(file_size(converted.output));
    };
    // The source was coded at quantiser 3; without its quantisers the encoder would fall to
    // its finest one (2).
    const double kept = size_with(0, true);
    EXPECT_LT(kept, 0.85 * size_with(2, false));
    EXPECT_GT(kept, 0.8 * size_with(5, false));
}

// A lowres of 1 makes the decoder deliver half the width and height, here 160x120. The output must
// still have the 320x240 of the source, so the scaler has to work from the size of the decoded
// picture and not from the size the stream announces.
TEST(DecoderOptions, LowResolutionDecodingIsScaledBackUp) {
    const Converted converted = convert_with(av_source_1s(), AVI, "avi", [](_JOB_BLOCK* job) {
        add_or_replace_option(job->named_options, "lowres", "1");
    });
    ASSERT_EQ(converted.result, RESULT_SUCCESS);
    auto video = probe_file(converted.output).first("video");
    EXPECT_EQ(video["width"] + "x" + video["height"], "320x240");
    EXPECT_TRUE(decodes_cleanly(converted.output));
}

// "ar" is an option of encoders and decoders alike; in the decoder of a PCM source it
// would make the sound twice as long and an octave lower.
TEST(DecoderOptions, EncoderOptionsStayOutOfTheDecoder) {
    const Converted converted =
        convert_with(audio_source_1s(), "WAV Format", "wav", [](_JOB_BLOCK* job) {
            add_or_replace_option(job->named_options, "ar", "22050");
        });
    ASSERT_EQ(converted.result, RESULT_SUCCESS);
    const ProbedFile probed = probe_file(converted.output);
    // Had the decoder taken the option, the 44100 Hz samples would be read at 22050 Hz: 2 s of
    // sound at 220 Hz instead of 1 s at 440 Hz.
    EXPECT_NEAR(probed.duration("audio"), 1.0, 0.05);
    EXPECT_NEAR(tone_frequency(converted.output), 440, 10);
}

// A copy of the 1 s source, cut short or with bytes overwritten in the middle.
std::string damaged_copy(bool truncate) {
    // Both kinds of damage are written under the same name, so a copy has to be converted before
    // the next one is made, as the loop of the test does.
    return patched_copy(av_source_1s(), output_folder("engine-damaged") + "/source.avi",
                        [&](std::string& bytes) {
                            if (truncate) {
                                // Six tenths of the file remain, which also removes the index that
                                // AVI keeps at its end.
                                bytes.resize(bytes.size() * 6 / 10);
                                return;
                            }
                            // The bytes are computed from their position, so the damage is the
                            // same in every run. The file must be at least 8192 bytes long, or the
                            // 4096 bytes from its middle would reach past the end.
                            for (size_t i = bytes.size() / 2; i < bytes.size() / 2 + 4096; ++i)
                                bytes[i] = static_cast<char>((i * 7919) & 0xff);
                        });
}

// Damage in the middle of a source is no reason to fail the job: the run reports success and the
// output has both streams and decodes without errors.
TEST(DamagedSources, ConvertWhatCanBeRead) {
    for (const bool truncate : {true, false}) {
        SCOPED_TRACE(truncate ? "truncated" : "overwritten");
        const Converted converted =
            convert_with(damaged_copy(truncate), "MPEG-4 Video Format", "mp4");
        ASSERT_EQ(converted.result, RESULT_SUCCESS);
        const ProbedFile probed = probe_file(converted.output);
        EXPECT_EQ(probed.count("video"), 1);
        EXPECT_EQ(probed.count("audio"), 1);
        EXPECT_TRUE(decodes_cleanly(converted.output));
    }
}

TEST(Deinterlace, ConvertsAndDecodes) {
    const Converted converted =
        convert_with(av_source_1s(), AVI, "avi", [](_JOB_BLOCK* job) { job->deinterlace = 1; });
    ASSERT_EQ(converted.result, RESULT_SUCCESS);
    EXPECT_TRUE(decodes_cleanly(converted.output));
}

// The "top field first" marks of every decoded picture of the file, one character each.
std::string field_marks(const std::string& file) {
    const CommandResult result =
        run_command({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                     "frame=top_field_first", "-of", "csv=p=0", file});
    std::string marks;
    // ffprobe prints each mark on a line of its own, so everything but the digits 0 and 1 is
    // dropped. If ffprobe prints nothing the result is empty, which callers have to rule out
    // themselves.
    for (const char c : result.output)
        if (c == '0' || c == '1')
            marks += c;
    return marks;
}

// A scaled or padded picture is made anew; with interlaced motion estimation alone it
// used to lose the source's field order and come out bottom field first.
TEST(Interlaced, ScalingOrPaddingKeepsTheSourcesFieldOrder) {
    for (const bool top_first : {true, false}) {
        const std::string source =
            fixture(top_first ? "engine_interlaced_tff.avi" : "engine_interlaced_bff.avi");
        // Either change forces a new picture to be made, which then has to receive the field order
        // from the decoded one. Both run for both field orders, since a picture that always came
        // out the same way would pass for one of them.
        const struct {
            const char* what;
            void (*change)(_JOB_BLOCK*);
        } changes[] = {
            {"scaled",
             [](_JOB_BLOCK* job) {
                 job->frame_width = 320;
                 job->frame_height = 240;
             }},
            {"padded", [](_JOB_BLOCK* job) { job->pad_top = job->pad_bottom = 16; }},
        };
        for (const auto& [what, change] : changes) {
            SCOPED_TRACE(std::string(what) + (top_first ? ", top field first" : ", bottom first"));
            const Converted converted =
                convert_with(source, "MPEG-2 Video Format", "vob", [&](_JOB_BLOCK* job) {
                    add_or_replace_option(job->named_options, "ilme", "");
                    change(job);
                });
            ASSERT_EQ(converted.result, RESULT_SUCCESS);
            // The source's pictures are timed a frame late (B-frames in AVI), so the first
            // one may be shown twice.
            const std::string marks = field_marks(converted.output);
            // The comparison below builds its expected text from the length of the marks and would
            // hold for an empty text as well, so the number of pictures is checked first.
            EXPECT_GE(marks.size(), 10u);
            EXPECT_EQ(marks, std::string(marks.size(), top_first ? '1' : '0'));
            // The stream's own entry must agree with the marks of its pictures: tt means that the
            // top field is coded and shown first, bb the same for the bottom field.
            EXPECT_EQ(probe_value(converted.output, "stream=field_order", "v:0"),
                      top_first ? "tt" : "bb");
        }
    }
}

} // namespace
} // namespace kivo::test
