/*
 * Pins down the job block and the small helpers around it: its default values, destroying and
 * resetting it, the list of named options, the pad colour conversion, the result texts and the
 * fixed text areas. The defaults are written out as numbers, so a changed default fails here
 * before it alters conversions. Option lists are edited through free functions that look entries
 * up by name.
 */
#include "opt_block.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

TEST(JobBlock, FreshBlockHasTheDefaults) {
    _JOB_BLOCK job;
    reset_job_block(&job);
    EXPECT_EQ(job.output_format, nullptr);
    EXPECT_EQ(job.frame_rate_num, 25);
    EXPECT_EQ(job.frame_rate_den, 1);
    EXPECT_EQ(job.video_bitrate, 200000);
    EXPECT_EQ(job.audio_sample_rate, 44100);
    EXPECT_EQ(job.audio_channels, 2);
    EXPECT_EQ(job.audio_bitrate, 64000);
    EXPECT_EQ(job.gop_size, 12);
    EXPECT_EQ(job.pixel_format, -1);
    EXPECT_EQ(job.video_lmin, 236);
    EXPECT_EQ(job.video_lmax, 3658);
    EXPECT_EQ(job.mb_lmin, 236);
    EXPECT_EQ(job.mb_lmax, 3658);
    EXPECT_EQ(job.intra_quant_bias, 999999);
    EXPECT_EQ(job.inter_quant_bias, 999999);
    EXPECT_EQ(job.rc_equation, "tex^qComp");
    EXPECT_FLOAT_EQ(job.i_qfactor, -0.8f);
    EXPECT_FLOAT_EQ(job.b_qfactor, 1.25f);
    EXPECT_FLOAT_EQ(job.mux_preload, 0.5f);
    EXPECT_FLOAT_EQ(job.mux_max_delay, 0.7f);
    EXPECT_FLOAT_EQ(job.audio_qscale, -99999.0f);
    EXPECT_EQ(job.audio_volume, 256);
    EXPECT_EQ(job.thread_count, 1);
    EXPECT_EQ(job.loop_output, -1);
    EXPECT_EQ(job.me_method, 5);
    EXPECT_EQ(job.workaround_bugs, 1);
    EXPECT_EQ(job.intra_dc_precision, 8);
    EXPECT_EQ(job.me_penalty_compensation, 256);
    EXPECT_EQ(job.encode_buffer_size, 262144);
    EXPECT_STREQ(job.input_standard, "ntsc");
    EXPECT_NE(job.codec_options, nullptr);
    EXPECT_EQ(job.named_options.count(), 0);
    EXPECT_EQ(job.state, JOB_WAITING);
    EXPECT_EQ(job.error_code, 0);
    EXPECT_STREQ(job.error_text, "");
}

TEST(JobBlock, DestroyTwiceAndResetAgain) {
    _JOB_BLOCK job;
    job.title = "a title";
    add_or_replace_option(job.named_options, "mv4", nullptr);
    destroy_job_block(&job);
    // The second call must find nothing left to free: the first one sets `codec_options` to null
    // and empties the list. Only a reset makes the block usable again.
    destroy_job_block(&job);
    EXPECT_EQ(job.codec_options, nullptr);
    EXPECT_EQ(job.named_options.count(), 0);
    EXPECT_EQ(job.input_file_count, 0);
    reset_job_block(&job);
    EXPECT_NE(job.codec_options, nullptr);
    EXPECT_TRUE(job.title.empty());
}

TEST(PadColour, ConvertsToTheEncoderColourSpace) {
    struct Case {
        int color;
        std::array<int, 3> yuv;
    };
    // The result is full range, with white at 255. Red gives 0.299 * 255 = 76 for Y and about 85
    // for U, while V would come to 255.5 and has to stay within a byte.
    const Case cases[] = {
        {0x000000, {0, 128, 128}},   // black
        {0x0000ff, {76, 85, 255}},   // red (red in the low byte)
        {0xffffff, {255, 128, 128}}, // white
    };
    for (const auto& c : cases)
        EXPECT_EQ(pad_color_to_yuv(c.color), c.yuv) << std::hex << c.color;
}

TEST(NamedOptions, AddReplaceGetRemove) {
    _Array<_OPT_BLOCK> list;
    add_or_replace_option(list, "mv4", nullptr);
    add_or_replace_option(list, "cmp", "2");
    add_or_replace_option(list, "qpel", "");
    add_or_replace_option(list, "mv4", "");
    // Four calls leave three entries, because the second "mv4" removes the first and is appended:
    // cmp, qpel, mv4.
    ASSERT_EQ(list.count(), 3);
    EXPECT_STREQ(list[0].name, "cmp");
    EXPECT_STREQ(list[2].name, "mv4"); // replaced entries move to the end

    // Filled beforehand, so the check shows that the value is really written.
    char value[OPT_TEXT_SIZE] = "junk";
    EXPECT_TRUE(get_option(list, "cmp", value));
    EXPECT_STREQ(value, "2");
    // Names are compared whole: "cm" must not find "cmp".
    EXPECT_FALSE(get_option(list, "cm", value));
    EXPECT_TRUE(contains_option(list, "qpel"));
    remove_option(list, "qpel");
    EXPECT_FALSE(contains_option(list, "qpel"));
    // Removing an entry closes the gap, so "mv4" moves from index 2 to 1.
    EXPECT_STREQ(list[1].name, "mv4");
}

TEST(NamedOptions, ListGrowsPastItsStep) {
    _Array<_OPT_BLOCK> list;
    for (int i = 0; i < 45; ++i)
        add_or_replace_option(list, ("opt" + std::to_string(i)).c_str(), "1");
    // Entries added before the list had to grow must survive it, and the order stays that of
    // adding.
    EXPECT_EQ(list.count(), 45);
    EXPECT_STREQ(list[44].name, "opt44");
}

TEST(ResultText, KnownAndUnknownCodes) {
    EXPECT_STREQ(result_code_text(1), "The output filename can't be empty!");
    EXPECT_STREQ(result_code_text(30), "The video converting was cancelled by the user");
    EXPECT_STREQ(result_code_text(33), "Can't resample.");
    EXPECT_STREQ(result_code_text(55), "Can't crop, pad or scale the picture.");
    // 0 and 6 are gaps among the known codes and 99 lies beyond them; they share one general text,
    // so a caller gets a text to show for these too.
    EXPECT_STREQ(result_code_text(0), "Unknown Error.");
    EXPECT_STREQ(result_code_text(6), "Unknown Error.");
    EXPECT_STREQ(result_code_text(99), "Unknown Error.");
}

TEST(Texts, FixedAreasNeverOverflow) {
    _JOB_BLOCK job;
    const std::string long_name(3000, 'x');
    // False reports that the text was cut, yet the beginning is still stored: TEXT_SIZE - 1
    // characters and the closing zero.
    EXPECT_FALSE(copy_text(job.output_file_name, long_name.c_str()));
    EXPECT_EQ(std::strlen(job.output_file_name), TEXT_SIZE - 1u);
    // The message is longer than the area even without its fixed words, so the formatted text has
    // to be cut as well.
    set_parse_error(&job, "Incorrect frame size(%s).\n", long_name.c_str());
    EXPECT_EQ(job.parse_error, 1);
    EXPECT_EQ(std::strlen(job.error_text), TEXT_SIZE - 1u);
    clear_parse_error(&job);
    EXPECT_EQ(job.parse_error, 0);
    EXPECT_STREQ(job.error_text, "");
}
