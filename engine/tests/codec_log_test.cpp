#include "codec_log.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
}

#include <memory>

namespace {

struct CodecContextFree {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};

class CodecLog : public testing::Test {
protected:
    void SetUp() override {
        encoder_.reset(avcodec_alloc_context3(avcodec_find_encoder(AV_CODEC_ID_MPEG4)));
        start_codec_log_capture(&log_);
    }
    void TearDown() override { restore_log_handler(av_log_default_callback); }

    std::string prefix() const {
        char text[128];
        std::snprintf(text, sizeof text, "[%s @ %p]",
                      (*encoder_->av_class).item_name(encoder_.get()),
                      static_cast<const void*>(encoder_->av_class));
        return text;
    }

    _CODEC_LOG log_;
    std::unique_ptr<AVCodecContext, CodecContextFree> encoder_;
};

TEST_F(CodecLog, OneMessageEndingALineMakesOneEntryWithTheObjectName) {
    av_log(encoder_.get(), AV_LOG_ERROR, "bit rate %d too low\n", 12);
    ASSERT_EQ(log_.lines.size(), 1u);
    EXPECT_EQ(log_.lines[0], prefix() + "bit rate 12 too low\n");
    EXPECT_EQ(log_.lines[0].rfind("[mpeg4 @ 0x", 0), 0u);
}

TEST_F(CodecLog, MessagesWithoutLineFeedJoinTheNextOne) {
    av_log(encoder_.get(), AV_LOG_INFO, "first %s", "part");
    EXPECT_TRUE(log_.lines.empty());
    av_log(encoder_.get(), AV_LOG_INFO, ", second part\n");
    ASSERT_EQ(log_.lines.size(), 1u);
    EXPECT_EQ(log_.lines[0], prefix() + "first part, second part\n");
}

TEST_F(CodecLog, EveryLevelIsKeptButOnlyUpToTheLibraryLevel) {
    av_log(nullptr, AV_LOG_WARNING, "no object\n");
    av_log(nullptr, AV_LOG_PANIC, "panic\n");
    ASSERT_EQ(log_.lines.size(), 2u);
    EXPECT_EQ(log_.lines[0], "no object\n");
    EXPECT_EQ(log_.lines[1], "panic\n");
}

TEST_F(CodecLog, NothingArrivesOnceCaptureIsOff) {
    restore_log_handler(av_log_default_callback);
    av_log_set_level(AV_LOG_QUIET);
    av_log(encoder_.get(), AV_LOG_ERROR, "after the set-up\n");
    av_log_set_level(AV_LOG_INFO);
    EXPECT_TRUE(log_.lines.empty());
}

TEST_F(CodecLog, LongMessagesAreCut) {
    const std::string long_text(10000, 'x');
    av_log(nullptr, AV_LOG_ERROR, "%s\n", long_text.c_str());
    ASSERT_EQ(log_.lines.size(), 1u);
    EXPECT_EQ(log_.lines[0].size(), 8191u);
}

} // namespace
