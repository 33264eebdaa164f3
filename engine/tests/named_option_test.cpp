/*
 * Follows named options from a job block into real libavcodec encoders. `apply_named_option` turns
 * a name and a text into settings kept in the block; `copy_job_codec_options` and
 * `apply_private_codec_options` then carry them to an encoder context and leave out what does not
 * suit that encoder. A table pairs options with an encoder and the values to read back, and
 * `expect_encoder_takes` opens the encoder, compares them and encodes a few pictures. The
 * remaining tests look at refusals, at what the block records and at companion settings.
 */
#include "encoder_fields.h"
#include "named_option.h"

extern "C" {
#include <libavutil/log.h>
#include <libavutil/opt.h>
}

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

// Bits of the mpegvideo encoders' private `mpv_flags`.
constexpr int64_t mpv_qp_rd = 0x4;
// These numbers are repeated here because the flags are private to the library. They have to agree
// with the libavcodec that is linked, or the masks below test other bits.
constexpr int64_t mpv_cbp_rd = 0x8;
constexpr int64_t mpv_naq = 0x10;
constexpr int64_t mpv_mv0 = 0x20;

// One value expected of an opened encoder. Without `bits` the option is compared as a number; with
// it only the bits of the mask count, and further bits may be set as well.
struct Check {
    const char* option; // read from the opened encoder, its private options included
    // A double holds the flag masks exactly, as they lie far below 2^53.
    double value;
    bool bits = false; // `value` is a mask that must be set
};

// A case has room for two checks because some options bring a companion setting: "cbp" also turns
// on trellis 1, "qprd" sets `mbd` to 2 and "cgop" raises `sc_threshold`.
struct NamedOptionCase {
    const char* name;
    const char* value;
    const char* encoder; // one of the encoders the option is meant for
    Check checks[2];
};

// Fills an unused slot; the null option name makes the check loop skip it.
constexpr Check no_check{nullptr, 0};

// Every option of the "Codec 2" and "Codec 3" pages, and a few older names, with an encoder
// that takes it.
const NamedOptionCase page_options[] = {
    {"aiv", "", "h263p", {{"aiv", 1}, no_check}},
    {"aic", "", "mpeg4", {{"flags", AV_CODEC_FLAG_AC_PRED, true}, no_check}},
    {"cbp", "", "mpeg4", {{"mpv_flags", mpv_cbp_rd, true}, {"trellis", 1}}},
    {"umv", "", "h263p", {{"umv", 1}, no_check}},
    {"qprd", "", "mpeg4", {{"mpv_flags", mpv_qp_rd, true}, {"mbd", 2}}},
    {"slice", "", "h263p", {{"structured_slices", 1}, no_check}},
    {"ilme", "", "mpeg2video", {{"flags", AV_CODEC_FLAG_INTERLACED_ME, true}, no_check}},
    {"alt", "", "mpeg2video", {{"alternate_scan", 1}, no_check}},
    {"mv4", "", "mpeg4", {{"flags", AV_CODEC_FLAG_4MV, true}, no_check}},
    {"obmc", "", "h263p", {{"obmc", 1}, no_check}},
    {"qpel", "", "mpeg4", {{"flags", AV_CODEC_FLAG_QPEL, true}, no_check}},
    {"loop", "", "h263p", {{"flags", AV_CODEC_FLAG_LOOP_FILTER, true}, no_check}},
    {"gmc", "", "libxvid", {{"gmc", 1}, no_check}},
    {"part", "", "mpeg4", {{"data_partitioning", 1}, no_check}},
    {"mv0", "", "mpeg4", {{"mpv_flags", mpv_mv0, true}, no_check}},
    {"scan_offset", "", "mpeg2video", {{"scan_offset", 1}, no_check}},
    {"cgop", "", "mpeg4", {{"flags", AV_CODEC_FLAG_CLOSED_GOP, true}, {"sc_threshold", 1e9}}},
    {"trell", "", "mpeg4", {{"trellis", 1}, no_check}},
    {"vlc", "", "ffv1", {{"coder", 0}, no_check}},
    // ffv1 opens its deprecated "ac" coder as the range coder with a custom table.
    {"ac", "", "ffv1", {{"coder", 2}, no_check}},
    {"cmp", "2", "mpeg4", {{"cmp", 2}, no_check}},
    {"subcmp", "2", "mpeg4", {{"subcmp", 2}, no_check}},
    {"mbcmp", "6", "mpeg4", {{"mbcmp", 6}, no_check}},
    {"ildctcmp", "8", "mpeg2video", {{"ildctcmp", 8}, no_check}},
    {"nssew", "10", "mpeg4", {{"nssew", 10}, no_check}},
    {"precmp", "1", "mpeg4", {{"precmp", 1}, no_check}},
    {"lumi_mask", "0.250000", "mpeg4", {{"lumi_mask", 0.25}, no_check}},
    {"tcplx_mask", "0.100000", "mpeg4", {{"tcplx_mask", 0.1}, no_check}},
    {"scplx_mask", "0.100000", "mpeg4", {{"scplx_mask", 0.1}, no_check}},
    {"p_mask", "0.100000", "mpeg4", {{"p_mask", 0.1}, no_check}},
    {"dark_mask", "0.100000", "mpeg4", {{"dark_mask", 0.1}, no_check}},
    {"error_rate", "10", "mpeg4", {{"error_rate", 10}, no_check}},
    {"qns", "1", "mpeg4", {{"quantizer_noise_shaping", 1}, no_check}},
    {"er", "2", "mpeg4", {{"err_detect", AV_EF_CAREFUL | AV_EF_COMPLIANT, true}, no_check}},
    {"ec", "3", "mpeg4", {{"ec", 3}, no_check}},
    {"dct", "6", "mpeg4", {{"dct", 6}, no_check}},
    {"idct", "2", "mpeg4", {{"idct", 2}, no_check}},
    {"4mv", "", "h263", {{"flags", AV_CODEC_FLAG_4MV, true}, no_check}},
    {"naq", "", "mpeg2video", {{"mpv_flags", mpv_naq, true}, no_check}},
    {"psnr", "", "mpeg1video", {{"flags", AV_CODEC_FLAG_PSNR, true}, no_check}},
    {"nr", "100", "mpeg4", {{"noise_reduction", 100}, no_check}},
    {"mbd", "2", "msmpeg4", {{"mbd", 2}, no_check}},
    {"dia_size", "2", "wmv2", {{"dia_size", 2}, no_check}},
};

// Opens the encoder with the job's codec options as the engine gives them and encodes a few
// pictures, so that an option the encoder only refuses while encoding is caught as well.
void expect_encoder_takes(const _JOB_BLOCK& job, const char* name, const Check (&checks)[2]) {
    const AVCodec* codec = avcodec_find_encoder_by_name(name);
    // A failed ASSERT leaves only this function, so a loop in the calling test still goes on to
    // its next case.
    ASSERT_NE(codec, nullptr) << name;
    CodecContextPtr encoder{avcodec_alloc_context3(codec)};
    ASSERT_NE(encoder, nullptr);
    // Copied before the picture settings, so those below hold whatever the job brought along, and
    // before the opening, where the encoder reads its options.
    copy_job_codec_options(&job, encoder.get(), AV_OPT_FLAG_VIDEO_PARAM);
    encoder->width = 176;
    encoder->height = 144;
    encoder->pix_fmt = AV_PIX_FMT_YUV420P;
    encoder->time_base = {1, 25};
    encoder->framerate = {25, 1};
    encoder->bit_rate = 400000;
    ASSERT_EQ(avcodec_open2(encoder.get(), codec, nullptr), 0) << name;

    for (const Check& check : checks) {
        if (!check.option)
            continue;
        SCOPED_TRACE(check.option);
        if (check.bits) {
            int64_t bits = 0;
            // Without AV_OPT_SEARCH_CHILDREN the lookup would stop at the general codec context
            // and not find private options such as `mpv_flags`.
            ASSERT_GE(av_opt_get_int(encoder.get(), check.option, AV_OPT_SEARCH_CHILDREN, &bits),
                      0);
            EXPECT_EQ(bits & static_cast<int64_t>(check.value), static_cast<int64_t>(check.value));
        } else {
            double value = 0;
            ASSERT_GE(
                av_opt_get_double(encoder.get(), check.option, AV_OPT_SEARCH_CHILDREN, &value), 0);
            // The tolerance is needed because the masking options are stored as floats: 0.1 comes
            // back as about 0.1000000015.
            EXPECT_NEAR(value, check.value, 1e-6);
        }
    }

    FramePtr frame{av_frame_alloc()};
    PacketPtr packet{av_packet_alloc()};
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = 176;
    frame->height = 144;
    ASSERT_EQ(av_frame_get_buffer(frame.get(), 0), 0);
    int packets = 0;
    // Rounds 0 to 2 send a picture. Round 3 leaves `input` null, which tells the encoder that the
    // stream has ended and makes it hand out the packets it still holds.
    for (int i = 0; i <= 3; ++i) {
        AVFrame* input = nullptr;
        if (i < 3) {
            // The encoder may still hold a reference to the picture sent before. This gives the
            // frame a buffer of its own in that case, so that refilling it does not alter the
            // earlier picture.
            ASSERT_EQ(av_frame_make_writable(frame.get()), 0);
            // Flat pictures that differ from one to the next: the luma plane is 60, then 100, then
            // 140. The chroma planes of 4:2:0 have half the rows, 72 instead of 144.
            for (int plane = 0; plane < 3; ++plane)
                std::memset(frame->data[plane], 60 + 40 * i + plane * 10,
                            frame->linesize[plane] * (plane ? 72 : 144));
            // Counted in units of the time base, so consecutive numbers are 1/25 s apart.
            frame->pts = i;
            input = frame.get();
        }
        ASSERT_EQ(avcodec_send_frame(encoder.get(), input), 0);
        // Emptied after each send, since an encoder with waiting output may refuse the next
        // picture. The loop ends on any nonzero result, so an error here shows up as a packet
        // missing from the count.
        while (avcodec_receive_packet(encoder.get(), packet.get()) == 0) {
            ++packets;
            av_packet_unref(packet.get());
        }
    }
    EXPECT_GE(packets, 3);
}

TEST(NamedOption, EveryPageOptionReachesAnEncoderThatTakesIt) {
    for (const NamedOptionCase& c : page_options) {
        SCOPED_TRACE(c.name);
        // A new block for each case keeps the options of one from helping or disturbing the next.
        // It is ready for options as constructed, without a reset.
        _JOB_BLOCK job;
        ASSERT_EQ(apply_named_option(&job, c.name, c.value), 0);
        expect_encoder_takes(job, c.encoder, c.checks);
    }
}

TEST(NamedOption, AllPageOptionsTogetherStillOpenMpeg4) {
    // The options meant for other encoders are kept aside and do not stop this one.
    _JOB_BLOCK job;
    for (const char* name : {"aic", "cbp", "qprd", "umv", "slice", "alt", "obmc", "part", "mv0",
                             "scan_offset", "cgop", "trell", "vlc", "ac", "gmc", "aiv", "naq"})
        ASSERT_EQ(apply_named_option(&job, name, ""), 0) << name;
    // The four bits come from four separate options and must add up: 0x8, 0x4, 0x20 and 0x10 make
    // 0x3c. An option that replaced the flags instead of adding to them would lose the earlier
    // ones.
    const Check checks[2] = {{"mpv_flags", mpv_cbp_rd | mpv_qp_rd | mpv_mv0 | mpv_naq, true},
                             {"alternate_scan", 1}};
    expect_encoder_takes(job, "mpeg4", checks);
}

TEST(NamedOption, FlagBitsReachOnlyEncodersThatTakeThem) {
    struct Case {
        const char* name;
        const char* encoder;
        int64_t bit;
        bool kept;
    };
    const Case cases[] = {
        {"mv4", "msmpeg4", AV_CODEC_FLAG_4MV, false},
        {"mv4", "h263p", AV_CODEC_FLAG_4MV, true},
        {"qpel", "mpeg1video", AV_CODEC_FLAG_QPEL, false},
        {"ilme", "wmv2", AV_CODEC_FLAG_INTERLACED_ME, false},
        {"ilme", "mpeg4", AV_CODEC_FLAG_INTERLACED_ME, true},
        // Unsignalled loop filtering would make the decoded picture drift.
        {"loop", "mpeg4", AV_CODEC_FLAG_LOOP_FILTER, false},
        {"loop", "rv10", AV_CODEC_FLAG_LOOP_FILTER, false},
        {"aic", "rv10", AV_CODEC_FLAG_AC_PRED, true},
        {"ildct", "wmv2", AV_CODEC_FLAG_INTERLACED_DCT, false},
        {"ildct", "mpeg2video", AV_CODEC_FLAG_INTERLACED_DCT, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " on " + c.encoder);
        _JOB_BLOCK job;
        ASSERT_EQ(apply_named_option(&job, c.name, ""), 0);
        const Check checks[2] = {no_check, no_check};
        // Run without checks, this proves that the encoder still opens and encodes with the option
        // in the block, whether the bit is kept or dropped.
        expect_encoder_takes(job, c.encoder, checks);
        // A second context, never opened, shows what the copy itself leaves in `flags`, apart from
        // anything the encoder changes while opening.
        CodecContextPtr encoder{avcodec_alloc_context3(avcodec_find_encoder_by_name(c.encoder))};
        copy_job_codec_options(&job, encoder.get(), AV_OPT_FLAG_VIDEO_PARAM);
        EXPECT_EQ((encoder->flags & c.bit) != 0, c.kept);
    }
}

TEST(NamedOption, SettingsAnEncoderWouldCodeWronglyAreLeftOut) {
    const auto kept_on = [](const _JOB_BLOCK& job, const char* name, const char* option) {
        CodecContextPtr encoder{avcodec_alloc_context3(avcodec_find_encoder_by_name(name))};
        apply_private_codec_options(&job, encoder.get());
        int64_t value = 0;
        // The result is not looked at: if the encoder lacks the option, `value` stays 0, which
        // reads the same as an option left out.
        av_opt_get_int(encoder.get(), option, AV_OPT_SEARCH_CHILDREN, &value);
        return value;
    };
    _JOB_BLOCK qprd;
    ASSERT_EQ(apply_named_option(&qprd, "qprd", ""), 0);
    EXPECT_EQ(kept_on(qprd, "mpeg4", "mpv_flags") & mpv_qp_rd, mpv_qp_rd);
    EXPECT_EQ(kept_on(qprd, "h263p", "mpv_flags") & mpv_qp_rd, mpv_qp_rd);
    // The same block gives the bit to the encoders above and not to these, so the choice is made
    // when the options are applied to an encoder, not when the name is accepted.
    for (const char* encoder : {"msmpeg4", "wmv2", "rv10"})
        EXPECT_EQ(kept_on(qprd, encoder, "mpv_flags") & mpv_qp_rd, 0) << encoder;

    _JOB_BLOCK partitioned;
    ASSERT_EQ(apply_named_option(&partitioned, "part", ""), 0);
    EXPECT_EQ(kept_on(partitioned, "mpeg4", "data_partitioning"), 1);
    // Data partitioning gives way to any one of these. Both names are accepted into the block, and
    // the conflict is settled only when they are applied to the encoder.
    for (const char* other : {"alt", "ilme", "ildct"}) {
        _JOB_BLOCK job;
        ASSERT_EQ(apply_named_option(&job, "part", ""), 0);
        ASSERT_EQ(apply_named_option(&job, other, ""), 0);
        EXPECT_EQ(kept_on(job, "mpeg4", "data_partitioning"), 0) << other;
    }
}

TEST(NamedOption, RefusedNameOrValueChangesNothing) {
    struct Case {
        const char* name;
        const char* value;
    };
    // The last: the encoder would stop the program on its first picture.
    const Case cases[] = {
        {"no_such_option", ""}, {"cmp", "bogus"}, {"lumi_mask", "x"}, {"er", "abc"},
        {"error_rate", "x"},    {"", ""},         {"rc_eq", "1/0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        _JOB_BLOCK job;
        EXPECT_EQ(apply_named_option(&job, c.name, c.value), -1);
        // A refusal must leave no trace in either record, the general options listed by name or
        // the private ones, or a later copy would still hand something to the encoder.
        EXPECT_TRUE(job.codec_option_names.empty());
        EXPECT_EQ(job.codec_option_count, 0);
        EXPECT_TRUE(job.private_codec_options.empty());
    }
}

TEST(NamedOption, RateControlEquationIsCheckedAsThePageChecksIt) {
    _JOB_BLOCK job;
    EXPECT_EQ(apply_named_option(&job, "rc_eq", "tex/0"), -1);
    EXPECT_TRUE(job.parse_error);
    EXPECT_STREQ(job.error_text,
                 "The rate control equation tex/0 divides by zero for some pictures.\n");
    // Cleared so that the flag checked below can only come from the second equation.
    clear_parse_error(&job);
    EXPECT_EQ(apply_named_option(&job, "rc_eq", "tex^qComp*2"), 0);
    EXPECT_FALSE(job.parse_error);
}

TEST(NamedOption, MissingTextsAreSafe) {
    _JOB_BLOCK job;
    EXPECT_EQ(apply_named_option(&job, nullptr, nullptr), -1);
    // A flag option needs no value, so a null text does as well as an empty one; a null name is
    // refused.
    EXPECT_EQ(apply_named_option(&job, "mv4", nullptr), 0);
    EXPECT_EQ(apply_named_option(&job, std::string(5000, 'c').c_str(), "1"), -1);
    destroy_job_block(&job); // no codec options any more
    EXPECT_EQ(apply_named_option(&job, "mv4", ""), -1);
}

TEST(NamedOption, ChangedOptionsAreRecordedOnceByTheirLibraryName) {
    _JOB_BLOCK job;
    ASSERT_EQ(apply_named_option(&job, "aic", ""), 0);
    ASSERT_EQ(apply_named_option(&job, "psnr", ""), 0);
    ASSERT_EQ(apply_named_option(&job, "cmp", "2"), 0);
    // Three options give two entries, because "aic" and "psnr" are both bits of the library's
    // `flags`. The second adds its bit and keeps the first.
    ASSERT_EQ(job.codec_option_count, 2);
    EXPECT_STREQ(job.codec_option_names[0], "flags");
    EXPECT_STREQ(job.codec_option_names[1], "cmp");
    EXPECT_EQ(job.codec_options->flags, AV_CODEC_FLAG_AC_PRED | AV_CODEC_FLAG_PSNR);
    EXPECT_EQ(job.codec_options->me_cmp, 2);
}

TEST(NamedOption, PrivateOptionsAreKeptOnceAndReplacedByNewValues) {
    _JOB_BLOCK job;
    ASSERT_EQ(apply_named_option(&job, "qprd", ""), 0);
    ASSERT_EQ(apply_named_option(&job, "qprd", ""), 0);
    ASSERT_EQ(apply_named_option(&job, "error_rate", "5"), 0);
    ASSERT_EQ(apply_named_option(&job, "error_rate", "7"), 0);
    // Four calls leave two entries: the repeated "qprd" is not added again, and 7 takes the place
    // of 5. The plus sign in "+qp_rd" makes the library add the bit to those already set.
    ASSERT_EQ(job.private_codec_options.size(), 2u);
    EXPECT_EQ(job.private_codec_options[0],
              (std::pair<std::string, std::string>{"mpv_flags", "+qp_rd"}));
    EXPECT_EQ(job.private_codec_options[1],
              (std::pair<std::string, std::string>{"error_rate", "7"}));
}

TEST(NamedOption, CompanionKeepsAValueTheUserChose) {
    _JOB_BLOCK job;
    // The order matters: "cbp" needs trellis and brings 1 itself, but finds the 2 chosen before
    // and keeps it. The fresh block below shows the 1 it would have set.
    ASSERT_EQ(apply_named_option(&job, "trellis", "2"), 0);
    ASSERT_EQ(apply_named_option(&job, "cbp", ""), 0);
    EXPECT_EQ(job.codec_options->trellis, 2);

    _JOB_BLOCK fresh;
    ASSERT_EQ(apply_named_option(&fresh, "cbp", ""), 0);
    EXPECT_EQ(fresh.codec_options->trellis, 1);
}

TEST(NamedOption, OptionsMeantForOtherEncodersAreLeftOut) {
    _JOB_BLOCK job;
    ASSERT_EQ(apply_named_option(&job, "umv", ""), 0);
    ASSERT_EQ(apply_named_option(&job, "alt", ""), 0);
    const AVCodec* mpeg2 = avcodec_find_encoder_by_name("mpeg2video");
    CodecContextPtr encoder{avcodec_alloc_context3(mpeg2)};
    // Only one of the two suits this encoder: mpeg2video has the alternate scan, while "umv"
    // belongs to the H.263+ encoder.
    EXPECT_EQ(apply_private_codec_options(&job, encoder.get()), 1);
}

TEST(NamedOption, DebugFlagsRaiseTheLogLevel) {
    // The log level belongs to the whole process, so it is saved here and put back at the end for
    // the tests that follow.
    const int level = av_log_get_level();
    _JOB_BLOCK job;
    ASSERT_EQ(apply_named_option(&job, "debug", "rc"), 0);
    EXPECT_EQ(av_log_get_level(), AV_LOG_DEBUG);
    av_log_set_level(level);
}

TEST(NamedOption, SvcdScanOffsetOnlyForMpegVideo) {
    // The SVCD preset's option, kept for the MPEG-1/2 encoders only.
    _JOB_BLOCK job;
    ASSERT_EQ(apply_named_option(&job, "scan_offset", ""), 0);
    const Check checks[2] = {{"scan_offset", 1}, no_check};
    expect_encoder_takes(job, "mpeg2video", checks);
    const Check none[2] = {no_check, no_check};
    // The same block serves a second encoder, as applying the options does not use them up. mpeg4
    // must open and encode although the option is still in the block.
    expect_encoder_takes(job, "mpeg4", none);
}

} // namespace
