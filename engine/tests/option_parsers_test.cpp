/*
 * Checks the parsers that turn setting texts into fields of a job block. Most refusals set
 * `parse_error` and `error_text` and keep the field's old value, so many tests first store a value
 * that no case produces. Some parsers instead round, fall back to 0 or take the present time, and
 * these exceptions are pinned down too. Rectangles, matrices and rate control overrides come back
 * as results of their own, and `apply_target` fills a whole group of fields at once. The last test
 * runs the parsers over hostile texts.
 */
#include "job_source.h"
#include "media_fixtures.h"
#include "option_parsers.h"

extern "C" {
#include <libavutil/time.h>
}

#include <climits>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

struct FreshJob : ::testing::Test {
    _JOB_BLOCK job;
    void SetUp() override { reset_job_block(&job); }
    // Runs a parser the way the settings pages do: the error cleared first.
    template <typename Parser> void parse(Parser parser, const char* text) {
        // Without this, a message from an earlier call in the same test could pass for one of this
        // call.
        clear_parse_error(&job);
        parser(&job, text);
    }
};

using OptionParsers = FreshJob;

TEST_F(OptionParsers, CodecNamesFindTodaysEncoders) {
    struct Case {
        const char* name;
        bool video;
        AVCodecID id;
        const char* encoder; // what the engine opens for that codec
    };
    const Case cases[] = {
        {"mpeg1video", true, AV_CODEC_ID_MPEG1VIDEO, "mpeg1video"},
        {"mpeg2video", true, AV_CODEC_ID_MPEG2VIDEO, "mpeg2video"},
        {"mpeg4", true, AV_CODEC_ID_MPEG4, "mpeg4"},
        {"msmpeg4", true, AV_CODEC_ID_MSMPEG4V3, "msmpeg4"},
        {"wmv2", true, AV_CODEC_ID_WMV2, "wmv2"},
        {"rv10", true, AV_CODEC_ID_RV10, "rv10"},
        {"mp2", false, AV_CODEC_ID_MP2, "mp2"},
        {"mp3", false, AV_CODEC_ID_MP3, "libmp3lame"},
        {"aac", false, AV_CODEC_ID_AAC, "aac"},
        {"ac3", false, AV_CODEC_ID_AC3, "ac3"},
        {"vorbis", false, AV_CODEC_ID_VORBIS, "libvorbis"},
        {"pcm_s16le", false, AV_CODEC_ID_PCM_S16LE, "pcm_s16le"},
        {"pcm_u16le", false, AV_CODEC_ID_PCM_U16LE, "pcm_u16le"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_job_block(&job);
        parse(c.video ? set_video_codec : set_audio_codec, c.name);
        EXPECT_EQ(job.parse_error, 0);
        EXPECT_EQ(c.video ? job.video_codec_id : job.audio_codec_id, c.id);
        // The library picks the encoder by id, so the expected names depend on how it was built:
        // mp3 and vorbis need libmp3lame and libvorbis in it.
        const AVCodec* encoder = avcodec_find_encoder(c.id);
        ASSERT_NE(encoder, nullptr);
        EXPECT_STREQ(encoder->name, c.encoder);
    }
}

TEST_F(OptionParsers, UnknownOrWrongKindOfCodecIsRefusedAndKeepsTheOld) {
    parse(set_video_codec, "mpeg4");
    // The name exists but is of the wrong kind. The message is the same as for an unknown name,
    // and the mpeg4 set just before stays.
    parse(set_video_codec, "mp3"); // a sound codec is no video codec
    EXPECT_EQ(job.parse_error, 1);
    EXPECT_STREQ(job.error_text, "Unknown codec 'mp3'\n");
    EXPECT_EQ(job.video_codec_id, AV_CODEC_ID_MPEG4);
    parse(set_audio_codec, "no-such-codec");
    EXPECT_STREQ(job.error_text, "Unknown codec 'no-such-codec'\n");
    // Still the fresh value, as no sound codec has been accepted in this test.
    EXPECT_EQ(job.audio_codec_id, 0);
}

TEST_F(OptionParsers, OutputFormatsByShortName) {
    for (const char* name : {"mpeg", "vcd", "vob", "svcd", "dvd", "dv", "avi", "asf", "psp", "mp4",
                             "3gp", "3g2", "mov", "rm", "mp3", "mp2", "ac3", "ogg", "wav"}) {
        SCOPED_TRACE(name);
        parse(set_output_format, name);
        EXPECT_EQ(job.parse_error, 0);
        ASSERT_NE(job.output_format, nullptr);
        EXPECT_STREQ(job.output_format->name, name);
    }
    parse(set_output_format, "nothing");
    EXPECT_STREQ(job.error_text, "Unknown output format: nothing\n");
    // A refusal keeps the format of the last accepted name, so "wav" has to stay last in the list
    // above.
    EXPECT_STREQ(job.output_format->name, "wav");
}

TEST_F(OptionParsers, FrameSizes) {
    struct Case {
        const char* text;
        int width;
        int height;
        const char* message;
    };
    // An odd side is a special case: it is reported as an error, yet the size is written, rounded
    // down to an even number. 721x480 gives 720x480 with `parse_error` set. 65536x65536 is refused
    // although each side alone fits an int, since its 2^32 pixels are more than a picture can
    // have; 8192x8192 still passes.
    const Case cases[] = {
        {"352x288", 352, 288, ""},
        {"320*240", 320, 240, ""},
        {"ntsc", 720, 480, ""},
        {"spal", 768, 576, ""},
        {"ntsc-film", 352, 240, ""},
        {"sqcif", 128, 96, ""},
        {"4cif", 704, 576, ""},
        {"721x480", 720, 480, "Frame size must be a multiple of 2(721x480).\n"},
        {"640x481", 640, 480, "Frame size must be a multiple of 2(640x481).\n"},
        // Refused: the old size stays.
        {"0x480", 100, 50, "Incorrect frame size(0x480).\n"},
        {"640", 100, 50, "Incorrect frame size(640).\n"},
        {"-640x480", 100, 50, "Incorrect frame size(-640x480).\n"},
        {"vga", 100, 50, "Incorrect frame size(vga).\n"},
        {"99999999999x2", 100, 50, "Incorrect frame size(99999999999x2).\n"},
        {"65536x65536", 100, 50, "Incorrect frame size(65536x65536).\n"},
        {"8192x8192", 8192, 8192, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Set again for each case, so that a refused text shows as 100x50 and not as the size of
        // the case before.
        job.frame_width = 100;
        job.frame_height = 50;
        parse(set_frame_size, c.text);
        EXPECT_EQ(job.frame_width, c.width);
        EXPECT_EQ(job.frame_height, c.height);
        EXPECT_STREQ(job.error_text, c.message);
        // An empty message in the table stands for an accepted text.
        EXPECT_EQ(job.parse_error, *c.message ? 1 : 0);
    }
}

TEST_F(OptionParsers, FrameRates) {
    struct Case {
        const char* text;
        int num;
        int den;
        bool refused;
    };
    // A decimal is stored over the fixed denominator 1001000: 29.97 * 1001000 = 29999970 and 25 *
    // 1001000 = 25025000. Names and fractions keep their exact terms, such as 30000/1001. "sqcif"
    // is a known size but has no rate, and 1e300 would not fit the numerator.
    const Case cases[] = {
        {"29.97", 29999970, 1001000, false},
        {"25", 25025000, 1001000, false},
        {"ntsc", 30000, 1001, false},
        {"pal", 25, 1, false},
        {"film", 24, 1, false},
        {"ntsc-film", 24000, 1001, false},
        {"30000/1001", 30000, 1001, false},
        {"24000:1001", 24000, 1001, false},
        {"cif", 7, 3, true},
        {"sqcif", 7, 3, true},
        {"abc", 7, 3, true},
        {"0/1", 7, 3, true},
        {"25/0", 7, 3, true},
        {"-25", 7, 3, true},
        {"1e300", 7, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // 7/3 is a rate that no case produces, so finding it afterwards proves the refusal left
        // both halves alone.
        job.frame_rate_num = 7;
        job.frame_rate_den = 3;
        parse(set_frame_rate, c.text);
        EXPECT_EQ(job.frame_rate_num, c.num);
        EXPECT_EQ(job.frame_rate_den, c.den);
        EXPECT_EQ(job.parse_error, c.refused ? 1 : 0);
        if (c.refused) {
            EXPECT_EQ(std::string(job.error_text),
                      "Incorrect frame rate(" + std::string(c.text) + ").\n");
        }
    }
}

TEST_F(OptionParsers, GroupSizeIsNeverRefused) {
    parse(set_gop_size, "300");
    EXPECT_EQ(job.gop_size, 300);
    parse(set_gop_size, "many");
    // A text without a number becomes 0 without any error, so the caller cannot tell it from a
    // typed 0.
    EXPECT_EQ(job.gop_size, 0);
    EXPECT_EQ(job.parse_error, 0);
}

TEST_F(OptionParsers, AspectRatios) {
    struct Case {
        const char* text;
        float aspect;
        bool refused;
    };
    // The colon decides how strict the parser is. With one, both numbers must be above zero and no
    // blank may stand before the colon, or the old 2.0 stays and an error is set. Without one, a
    // text that is no number or is negative gives 0 and no error: "-4:3" is refused, while "-1.5"
    // is stored as 0.
    const Case cases[] = {
        {"16:9", 16.0f / 9.0f, false}, {"4:3", 4.0f / 3.0f, false}, {"1.5", 1.5f, false},
        {"abc", 0.0f, false},          {"16:0", 2.0f, true},        {"0:9", 2.0f, true},
        {"16 :9", 2.0f, true},         {"-4:3", 2.0f, true},        {"-1.5", 0.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        job.frame_aspect = 2.0f;
        parse(set_frame_aspect, c.text);
        EXPECT_FLOAT_EQ(job.frame_aspect, c.aspect);
        EXPECT_EQ(job.parse_error, c.refused ? 1 : 0);
        EXPECT_STREQ(job.error_text, c.refused ? "Incorrect aspect ratio specification.\n" : "");
    }
}

TEST_F(OptionParsers, DurationsUseTheLibrarysTimeParser) {
    struct Case {
        const char* text;
        int64_t microseconds;
    };
    // The results are microseconds: "01:00:00.25" is 3600.25 s, or 3600250000. The block is not
    // reset between cases, so the 0 for "soon" after the -2000000 of "-2" shows that an unreadable
    // text overwrites the old value instead of keeping it.
    const Case cases[] = {
        {"10", 10000000},
        {"1.5", 1500000},
        {"00:01:30", 90000000},
        {"01:00:00.25", 3600250000},
        {"-2", -2000000},
        {"soon", 0},
        {"", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        parse(set_start_offset, c.text);
        EXPECT_EQ(job.start_offset, c.microseconds);
        parse(set_duration_limit, c.text);
        EXPECT_EQ(job.duration_limit, c.microseconds);
        EXPECT_EQ(job.parse_error, 0);
    }
}

TEST_F(OptionParsers, OutputTimestampInWholeSeconds) {
    parse(set_output_timestamp, "2006-05-04T03:02:01Z");
    EXPECT_EQ(job.output_timestamp, 1146711721);
    parse(set_output_timestamp, "20060504 030201z");
    // Both spellings name the same instant: the separators may be missing and the z that marks UTC
    // may be a small letter.
    EXPECT_EQ(job.output_timestamp, 1146711721);
    // The same clock as the parser's: time() may lag behind it by a tick.
    const int64_t before = av_gettime() / 1000000;
    // An unreadable date is no error but means the present time. It cannot be known exactly, so
    // the result is held between one clock reading before the call and one after it.
    parse(set_output_timestamp, "no date at all");
    EXPECT_GE(job.output_timestamp, before);
    EXPECT_LE(job.output_timestamp, av_gettime() / 1000000);
    EXPECT_EQ(job.parse_error, 0);
}

TEST(Rectangle, FourNumbersBetweenSemicolons) {
    const auto rectangle = parse_rectangle("1;2;3;4");
    ASSERT_TRUE(rectangle);
    EXPECT_EQ(rectangle->left, 1);
    EXPECT_EQ(rectangle->top, 2);
    EXPECT_EQ(rectangle->right, 3);
    EXPECT_EQ(rectangle->bottom, 4);
    // Four zeros are a valid rectangle, so failure shows in the missing result and not in the
    // numbers.
    EXPECT_TRUE(parse_rectangle("0;0;0;0"));
    EXPECT_FALSE(parse_rectangle("1;2;3"));
    EXPECT_FALSE(parse_rectangle(""));
    // Overlong numbers are refused instead of cut. Among the texts below, 4294967296 is 2^32 and
    // would turn into a harmless-looking 0 if it were squeezed into 32 bits.
    EXPECT_FALSE(parse_rectangle((std::string(1100, '1') + ";2;3;4").c_str()));
    // Bands below zero or beyond any picture side would reach outside the picture.
    for (const char* text :
         {"1;2;-3;4", "-2;0;0;0", "0;-6;0;0", "0;0;0;99999999999", "0;0;4294967296;0",
          "99999999999999999999;0;0;0", "0;0;0;-99999999999999999999"})
        EXPECT_FALSE(parse_rectangle(text)) << text;
}

// The encoder's picture is the frame with its pad bands: the size is refused when that whole
// is larger than a picture can be.
TEST_F(OptionParsers, FrameSizeCountsThePadBands) {
    job.pad_left = job.pad_right = job.pad_top = job.pad_bottom = 4000;
    // With the bands the picture is 16000 + 4000 + 4000 = 24000 on each side, which is too large,
    // although 16000x16000 alone would be accepted, as the direct checks below show.
    parse(set_frame_size, "16000x16000");
    EXPECT_STREQ(job.error_text, "Incorrect frame size(16000x16000).\n");
    EXPECT_EQ(job.frame_width, 0);
    // 320x240 grows to 8320x8240 with the same bands and is still accepted.
    parse(set_frame_size, "320x240");
    EXPECT_EQ(job.parse_error, 0);
    EXPECT_EQ(job.frame_width, 320);
    EXPECT_TRUE(is_picture_size_usable(16000, 16000));
    EXPECT_FALSE(is_picture_size_usable(24000, 24000));
    // The function takes 64-bit sides, so a frame and its bands can be added up beyond the int
    // range and still be recognised as too large.
    EXPECT_FALSE(is_picture_size_usable(int64_t{INT_MAX} + 1, 0));
    EXPECT_FALSE(is_picture_size_usable(-2, 2));
}

TEST_F(OptionParsers, MatrixOfSixtyFourCoefficients) {
    std::array<uint16_t, 64> matrix{};
    clear_parse_error(&job);
    EXPECT_FALSE(parse_matrix(&job, "8,16,19", matrix));
    // Coefficients are counted from 0: 19 is number 2, and the comma that should lead to the next
    // one is missing after it.
    EXPECT_STREQ(job.error_text, "Syntax error in matrix \"8,16,19\" at coeff 2\n");

    std::string seventy;
    for (int i = 0; i < 70; ++i)
        seventy += std::to_string(i + 1) + (i < 69 ? "," : "");
    clear_parse_error(&job);
    // Only the first 64 of the 70 numbers are used, and the surplus is no error.
    ASSERT_TRUE(parse_matrix(&job, seventy.c_str(), matrix));
    EXPECT_EQ(job.parse_error, 0);
    EXPECT_EQ(matrix[0], 1);
    EXPECT_EQ(matrix[63], 64);

    // A very long text is cut to the message area, not written past it.
    const std::string long_text(3000, '7');
    clear_parse_error(&job);
    EXPECT_FALSE(parse_matrix(&job, long_text.c_str(), matrix));
    EXPECT_EQ(std::strlen(job.error_text), TEXT_SIZE - 1u);
}

TEST(RcOverride, EntriesAndQualityFactors) {
    // Entries are separated by slashes and hold a first frame, a last frame and a quality number.
    // Above zero the number is a fixed quantiser with factor 1. Otherwise the quantiser is 0 and
    // the number is a percentage with its sign turned: -150 gives 1.5, and 0 gives a factor of 0.
    const auto entries = parse_rc_override("0,10,2/11,20,-150/21,30,0");
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 3u);
    EXPECT_EQ((*entries)[0].start_frame, 0);
    EXPECT_EQ((*entries)[0].end_frame, 10);
    EXPECT_EQ((*entries)[0].qscale, 2);
    EXPECT_FLOAT_EQ((*entries)[0].quality_factor, 1.0f);
    EXPECT_EQ((*entries)[1].qscale, 0);
    EXPECT_FLOAT_EQ((*entries)[1].quality_factor, 1.5f);
    EXPECT_EQ((*entries)[2].start_frame, 21);
    EXPECT_FLOAT_EQ((*entries)[2].quality_factor, 0.0f);

    // The slash announces another entry, so one at the end of the text is an error.
    for (const char* bad : {"0,10", "0,10,2/", "a,b,c", "0,10,2/x"})
        EXPECT_FALSE(parse_rc_override(bad)) << bad;
    // An empty text means no overrides and gives an empty list; only a malformed one gives no
    // result.
    const auto none = parse_rc_override("");
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
}

// The encoder evaluates the equation for every picture and stops the program when the result
// is no positive number; texts it would stop on are refused and the old equation stays.
TEST_F(OptionParsers, RateControlEquationsTheEncoderCanEvaluate) {
    for (const char* usable :
         {"tex^qComp", "", "tex*0.5+mv", "qp2bits(avgQP)", "-1", "1e300", "bits2qp(tex+1)*isP+1"}) {
        // Different from the texts tried, so the comparison shows that the new equation is stored,
        // the empty one included.
        job.rc_equation = "old";
        parse(set_rc_equation, usable);
        EXPECT_FALSE(job.parse_error) << usable << ": " << job.error_text;
        EXPECT_EQ(job.rc_equation, usable);
    }
    // Two kinds of refusal: equations that parse but give no finite number for some picture, and
    // texts rejected as incorrect. 1/(isI-1) works until an intra picture makes isI 1 and the
    // divisor 0; 1e300*1e300 overflows to infinity, though 1e300 alone is accepted above. The
    // condition of while(1,1) never becomes zero, so evaluating it would not end.
    const struct {
        const char* equation;
        const char* message;
    } refused[] = {
        {"1/0", "The rate control equation 1/0 divides by zero for some pictures.\n"},
        {"0/0", "The rate control equation 0/0 divides by zero for some pictures.\n"},
        {"tex/iCount", "divides by zero"},  // no intra blocks in most predicted pictures
        {"1/(isI-1)", "divides by zero"},   // only on intra pictures
        {"tex/var", "divides by zero"},     // a flat picture
        {"bits2qp(0)", "divides by zero"},  // the encoder's own functions divide too
        {"1e300*1e300", "divides by zero"}, // no number either
        {"tex^", "Incorrect rate control equation(tex^).\n"},
        {"foo", "Incorrect rate control equation(foo).\n"},
        {"while(1,1)", "Incorrect rate control equation(while(1,1)).\n"},
    };
    for (const auto& c : refused) {
        job.rc_equation = "tex^qComp";
        parse(set_rc_equation, c.equation);
        EXPECT_TRUE(job.parse_error) << c.equation;
        // Searched for and not compared, because several cases give only the telling part of the
        // message.
        EXPECT_NE(std::string(job.error_text).find(c.message), std::string::npos)
            << c.equation << ": " << job.error_text;
        EXPECT_EQ(job.rc_equation, "tex^qComp") << c.equation;
    }
}

// A target text and the rate the block has before it, with the size, group size and rate the block
// must have afterwards.
struct TargetCase {
    const char* target;
    int rate_num; // the block's rate before the target
    int rate_den;
    int width;
    int height;
    int gop;
    int out_rate_num;
    int out_rate_den;
};

TEST_F(OptionParsers, DvdTargetFollowsTheNorm) {
    // A bare "dvd" takes its norm from the block's rate: 25 means PAL, while 30000/1001 and
    // 24000/1001 both mean NTSC and end at 30000/1001. Only the prefix "film-" yields 24000/1001.
    // A prefix outweighs the rate, so "pal-dvd" works from 15 and "ntsc-dvd" from 25.
    const TargetCase cases[] = {
        {"dvd", 25, 1, 720, 576, 15, 25025000, 1001000}, // "25" is read as a decimal
        {"dvd", 30000, 1001, 720, 480, 18, 30000, 1001},
        {"dvd", 24000, 1001, 720, 480, 18, 30000, 1001},
        {"pal-dvd", 15, 1, 720, 576, 15, 25025000, 1001000},
        {"ntsc-dvd", 25, 1, 720, 480, 18, 30000, 1001},
        {"film-dvd", 25, 1, 720, 480, 18, 24000, 1001},
    };
    for (const TargetCase& c : cases) {
        SCOPED_TRACE(std::string(c.target) + " at " + std::to_string(c.rate_num));
        // Without the reset, a field the target failed to set could still hold the right value
        // from the case before.
        reset_job_block(&job);
        job.frame_rate_num = c.rate_num;
        job.frame_rate_den = c.rate_den;
        parse(apply_target, c.target);
        EXPECT_EQ(job.parse_error, 0) << job.error_text;
        EXPECT_EQ(job.frame_width, c.width);
        EXPECT_EQ(job.frame_height, c.height);
        EXPECT_EQ(job.gop_size, c.gop);
        EXPECT_EQ(job.frame_rate_num, c.out_rate_num);
        EXPECT_EQ(job.frame_rate_den, c.out_rate_den);
        EXPECT_EQ(job.video_codec_id, AV_CODEC_ID_MPEG2VIDEO);
        EXPECT_EQ(job.audio_codec_id, AV_CODEC_ID_AC3);
        ASSERT_NE(job.output_format, nullptr);
        EXPECT_STREQ(job.output_format->name, "dvd");
        EXPECT_EQ(job.video_bitrate, 6000000);
        EXPECT_EQ(job.rc_max_rate, 9000000);
        EXPECT_EQ(job.rc_min_rate, 0);
        EXPECT_EQ(job.rc_buffer_size, 1835008);
        EXPECT_EQ(job.audio_bitrate, 448000);
        EXPECT_EQ(job.audio_sample_rate, 48000);
        EXPECT_EQ(job.mux_packet_size, 2048);
        EXPECT_EQ(job.mux_rate, 10080000);
    }
}

TEST_F(OptionParsers, TargetWithoutNormIsRefusedAndChangesNothing) {
    // 15 frames per second belongs to none of the norms, and there is neither a prefix nor an
    // input to decide instead.
    job.frame_rate_num = 15;
    job.frame_rate_den = 1;
    parse(apply_target, "dvd");
    EXPECT_EQ(job.parse_error, 1);
    EXPECT_STREQ(job.error_text, "Could not determine norm (PAL/NTSC/NTSC-Film) for target.\n"
                                 "Please prefix target with \"pal-\", \"ntsc-\" or \"film-\",\n"
                                 "or set framerate directly.\n");
    // These are the values of a fresh block. The norm has to be settled before the first field is
    // written, or a refused target would leave the job half changed.
    EXPECT_EQ(job.frame_width, 0);
    EXPECT_EQ(job.video_bitrate, 200000);
    EXPECT_EQ(job.output_format, nullptr);
    EXPECT_EQ(job.gop_size, 12);
}

TEST_F(OptionParsers, NormFromTheOpenedInput) {
    // A 25 frames-per-second source decides PAL when the block's own rate says nothing.
    const std::string clip = kivo::test::video_only_clip();
    AVFormatContext* opened = nullptr;
    ASSERT_EQ(avformat_open_input(&opened, clip.c_str(), nullptr, nullptr), 0);
    // Takes over the context only once the opening has succeeded, so it is closed on every way out
    // of the test from here on.
    InputContextPtr input(opened);
    ASSERT_GE(avformat_find_stream_info(input.get(), nullptr), 0);
    job.input_files[0] = source_facts(input.get(), clip.c_str());
    job.input_file_count = 1;
    // The previous test shows that 15 alone is refused, so success here can only come from the
    // rate of the input.
    job.frame_rate_num = 15;
    job.frame_rate_den = 1;
    parse(apply_target, "svcd");
    EXPECT_EQ(job.parse_error, 0) << job.error_text;
    EXPECT_EQ(job.frame_width, 480);
    EXPECT_EQ(job.frame_height, 576);
    EXPECT_EQ(job.gop_size, 15);
    EXPECT_EQ(job.frame_rate_num, 25025000);
}

TEST_F(OptionParsers, OtherTargets) {
    // A deliberately different value, to show that the target sets two channels itself.
    job.audio_channels = 1;
    parse(apply_target, "ntsc-vcd");
    EXPECT_EQ(job.parse_error, 0) << job.error_text;
    EXPECT_EQ(job.frame_width, 352);
    EXPECT_EQ(job.frame_height, 240);
    EXPECT_EQ(job.video_codec_id, AV_CODEC_ID_MPEG1VIDEO);
    EXPECT_EQ(job.audio_codec_id, AV_CODEC_ID_MP2);
    EXPECT_STREQ(job.output_format->name, "vcd");
    EXPECT_EQ(job.rc_min_rate, 1150000);
    EXPECT_EQ(job.rc_buffer_size, 327680);
    EXPECT_EQ(job.mux_rate, 1411200);
    EXPECT_EQ(job.mux_packet_size, 2324);
    EXPECT_FLOAT_EQ(job.mux_preload, 0.44f);
    EXPECT_EQ(job.audio_channels, 2);

    // A fresh block, so that the mux rate of 0 checked below is really what "svcd" leaves and not
    // something cleared after the VCD target.
    reset_job_block(&job);
    parse(apply_target, "svcd"); // the fresh block's 25 frames per second: PAL
    EXPECT_EQ(job.parse_error, 0) << job.error_text;
    EXPECT_EQ(job.video_bitrate, 2040000);
    EXPECT_EQ(job.rc_max_rate, 2516000);
    EXPECT_EQ(job.mux_rate, 0);
    // The target hands this option to the codec settings directly and does not add it to the job's
    // list of named options.
    EXPECT_FALSE(contains_option(job.named_options, "scan_offset"));
    ASSERT_EQ(job.private_codec_options.size(), 1u);
    EXPECT_EQ(job.private_codec_options[0].first, "scan_offset");

    reset_job_block(&job);
    job.audio_channels = 6;
    parse(apply_target, "ntsc-dv");
    EXPECT_EQ(job.parse_error, 0) << job.error_text;
    EXPECT_STREQ(job.output_format->name, "dv");
    EXPECT_EQ(job.frame_height, 480);
    // The DV target names no video codec: codec, group size and bit rate keep their fresh values,
    // and only format, size and sound are checked as changed.
    EXPECT_EQ(job.video_codec_id, 0);
    EXPECT_EQ(job.gop_size, 12);
    EXPECT_EQ(job.audio_sample_rate, 48000);
    EXPECT_EQ(job.audio_channels, 2);
    EXPECT_EQ(job.video_bitrate, 200000);

    parse(apply_target, "pal-laserdisc");
    // The prefix is taken off before the name is looked up, so the message shows only the rest.
    EXPECT_STREQ(job.error_text, "Unknown target: laserdisc\n");
}

} // namespace

namespace {

using TextParser = void (*)(_JOB_BLOCK*, const char*);

TEST(OptionParsersHostileText, NoParserCrashesOrOverflows) {
    const TextParser parsers[] = {
        set_video_codec,    set_audio_codec,      set_output_format, set_frame_size,
        set_frame_rate,     set_gop_size,         apply_target,      set_start_offset,
        set_duration_limit, set_output_timestamp, set_frame_aspect,  set_rc_equation,
    };
    const std::string long_text(5000, '9');
    // The valid prefix gets this text past the norm, so that the overlong name reaches the message
    // for an unknown target.
    const std::string long_target = "pal-" + std::string(3000, 'v');
    // The text with percent signs would be read as a format if a parser passed it on as one
    // instead of as an argument. Others aim at missing texts, empty halves around a separator,
    // numbers beyond int or double, and words that parse as nan or infinity.
    const char* texts[] = {nullptr,
                           "",
                           "%s%n%d%%",
                           "x",
                           ":",
                           "/",
                           "1:2:3:4",
                           "-0x-0",
                           "1e309",
                           "nan",
                           "inf/inf",
                           "pal-",
                           "ntsc-dvd-",
                           "4294967296x2",
                           long_text.c_str(),
                           long_target.c_str()};
    for (const TextParser parser : parsers) {
        for (const char* text : texts) {
            // A new block for each pair, so one text cannot hide the effect of another. Its
            // starting rate of 25/1 also satisfies the checks below when the text is refused.
            _JOB_BLOCK job;
            parser(&job, text);
            EXPECT_LT(std::strlen(job.error_text), static_cast<size_t>(TEXT_SIZE));
            EXPECT_GE(job.frame_width, 0);
            // Both halves must stay above zero whatever the text, as the rate is divided in both
            // directions, into frames per second and into the length of a frame.
            EXPECT_GT(job.frame_rate_num, 0);
            EXPECT_GT(job.frame_rate_den, 0);
        }
    }
    std::array<uint16_t, 64> matrix{};
    for (const char* text : texts) {
        _JOB_BLOCK job;
        parse_matrix(&job, text, matrix);
        // The results do not matter here; the calls only have to return, with a null text as well.
        parse_rc_override(text);
        parse_rectangle(text);
        EXPECT_LT(std::strlen(job.error_text), static_cast<size_t>(TEXT_SIZE));
    }
}

} // namespace
