/*
 * Checks how messages sent through av_log are gathered into whole lines in a _CODEC_LOG, and when
 * they go to a fallback handler instead. The fixture starts capture on the test's own thread into
 * block 0 and stops it after the test, so a test body logs something and then compares the stored
 * lines. Tests that need another state stop the capture and start it again themselves. The library
 * has one log callback for the whole process, so the fixture puts the default one back at the end.
 */
#include "codec_log.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
}

#include <atomic>
#include <condition_variable>
#include <memory>
#include <thread>

namespace {

struct CodecContextFree {
    // avcodec_free_context takes the address of a pointer and sets it to null; the by-value
    // parameter gives it a copy to clear.
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};

// Atomic because the handler also runs on a thread other than the test's, and global because the
// callback receives no pointer to the fixture.
std::atomic<int> saved_handler_calls{0};
void saved_handler(void*, int, const char*, va_list) {
    ++saved_handler_calls;
}

class CodecLog : public testing::Test {
protected:
    void SetUp() override {
        encoder_.reset(avcodec_alloc_context3(avcodec_find_encoder(AV_CODEC_ID_MPEG4)));
        start_codec_log_capture(&log_, 0, saved_handler);
        // The counter outlives each fixture, so it is reset last, after anything the set-up itself
        // may have logged.
        saved_handler_calls = 0;
    }
    void TearDown() override {
        // This also runs after tests that have already stopped their capture, so a second stop
        // must do no harm. It has to come before log_ is destroyed, since the capture holds its
        // address.
        stop_codec_log_capture();
        av_log_set_callback(av_log_default_callback);
    }

    std::string prefix() const { return "[mpeg4] "; }

    std::vector<std::string> lines() { return codec_log_lines(log_); }

    _CODEC_LOG log_;
    // Never opened: it serves just as the object handed to av_log.
    std::unique_ptr<AVCodecContext, CodecContextFree> encoder_;
};

TEST_F(CodecLog, OneMessageEndingALineMakesOneEntryWithTheObjectName) {
    av_log(encoder_.get(), AV_LOG_ERROR, "bit rate %d too low\n", 12);
    ASSERT_EQ(lines().size(), 1u);
    EXPECT_EQ(lines()[0], prefix() + "bit rate 12 too low\n");
}

// Two contexts of one kind, each named by its stream, a renamed one, and one without a name;
// a name lasts until the thread stops capturing.
TEST_F(CodecLog, ANamedObjectsLinesCarryItsNameUntilCaptureStops) {
    std::unique_ptr<AVCodecContext, CodecContextFree> second(
        avcodec_alloc_context3(avcodec_find_encoder(AV_CODEC_ID_MPEG4)));
    std::unique_ptr<AVCodecContext, CodecContextFree> unnamed(
        avcodec_alloc_context3(avcodec_find_encoder(AV_CODEC_ID_MPEG4)));
    name_codec_log_object(encoder_.get(), "video encoder mpeg4 #0");
    name_codec_log_object(second.get(), "video encoder mpeg4 #2");
    // The later name replaces the earlier one, so this object's line shows #1 and not #2.
    name_codec_log_object(second.get(), "video encoder mpeg4 #1");
    const struct {
        AVCodecContext* context;
        const char* line;
    } cases[] = {
        {encoder_.get(), "[video encoder mpeg4 #0] opens\n"},
        {second.get(), "[video encoder mpeg4 #1] opens\n"},
        {unnamed.get(), "[mpeg4] opens\n"},
    };
    for (const auto& c : cases)
        av_log(c.context, AV_LOG_INFO, "opens\n");
    std::vector<std::string> expected;
    for (const auto& c : cases)
        expected.emplace_back(c.line);
    EXPECT_EQ(lines(), expected);

    stop_codec_log_capture();
    // Emptied so that the next comparison sees just the line logged after the restart, which must
    // have lost its given name.
    clear_codec_log(log_);
    start_codec_log_capture(&log_, 0, saved_handler);
    av_log(second.get(), AV_LOG_INFO, "opens again\n");
    EXPECT_EQ(lines(), std::vector<std::string>{"[mpeg4] opens again\n"});
    // Naming on a thread that does not capture names nothing.
    stop_codec_log_capture();
    name_codec_log_object(second.get(), "ignored");
    start_codec_log_capture(&log_, 0, saved_handler);
    av_log(second.get(), AV_LOG_INFO, "third\n");
    // The log was not cleared this time, so "opens again" is still there and the last entry is the
    // one to look at.
    EXPECT_EQ(lines().back(), "[mpeg4] third\n");
}

TEST_F(CodecLog, MessagesWithoutLineFeedJoinTheNextOne) {
    av_log(encoder_.get(), AV_LOG_INFO, "first %s", "part");
    // An unfinished line is held back, and when it is completed the prefix appears once, at its
    // start.
    EXPECT_TRUE(lines().empty());
    av_log(encoder_.get(), AV_LOG_INFO, ", second part\n");
    ASSERT_EQ(lines().size(), 1u);
    EXPECT_EQ(lines()[0], prefix() + "first part, second part\n");
}

TEST_F(CodecLog, EveryLevelIsKept) {
    av_log(nullptr, AV_LOG_WARNING, "no object\n");
    av_log(nullptr, AV_LOG_PANIC, "panic\n");
    EXPECT_EQ(lines(), (std::vector<std::string>{"no object\n", "panic\n"}));
    EXPECT_EQ(saved_handler_calls, 0);
}

TEST_F(CodecLog, OnceCaptureIsOffMessagesGoToTheSavedHandler) {
    stop_codec_log_capture();
    av_log(encoder_.get(), AV_LOG_ERROR, "after the set-up\n");
    EXPECT_TRUE(lines().empty());
    EXPECT_EQ(saved_handler_calls, 1);
}

TEST_F(CodecLog, LongMessagesAreCut) {
    const std::string long_text(10000, 'x');
    av_log(nullptr, AV_LOG_ERROR, "%s\n", long_text.c_str());
    ASSERT_EQ(lines().size(), 1u);
    // The text is 10001 characters with its line feed, and 8191 are kept. The line feed sent lies
    // beyond the cut, yet the message must still make an entry.
    EXPECT_EQ(lines()[0].size(), 8191u);
}

// Two jobs set up at once on their own threads; their messages alternate in time, each
// thread's line is cut in two messages, and a third thread logs without capturing.
TEST_F(CodecLog, EachThreadsLinesGoToItsOwnBlockWhole) {
    // The main thread must not capture here; the two jobs start and stop capture on their own
    // threads.
    stop_codec_log_capture();
    const std::size_t first = open_codec_log_block(log_, "first.avi");
    const std::size_t second = open_codec_log_block(log_, "second.avi");
    std::mutex turn_lock;
    std::condition_variable turn_changed;
    int turn = 0; // each thread logs on its turns: 0 and 2 first, 1 and 3 second, 4 other
    const auto take_turn = [&](int mine, const std::function<void()>& log) {
        // The lock stays held while log() runs, so messages follow the turn numbers strictly. All
        // waiters are woken because each waits for a different number, and waking a single one
        // could pick the wrong thread.
        std::unique_lock lock(turn_lock);
        turn_changed.wait(lock, [&] { return turn == mine; });
        log();
        ++turn;
        turn_changed.notify_all();
    };
    // With first_turn 0 a job logs on turns 0 and 2, with 1 on turns 1 and 3, so both half lines
    // are pending at once. Both jobs log through the same encoder_, so the object cannot tell
    // their lines apart; the thread must.
    const auto job = [&](std::size_t block, int first_turn, const char* name) {
        start_codec_log_capture(&log_, block, saved_handler);
        take_turn(first_turn, [&] { av_log(encoder_.get(), AV_LOG_INFO, "%s opens", name); });
        take_turn(first_turn + 2, [&] { av_log(encoder_.get(), AV_LOG_INFO, " its encoder\n"); });
        stop_codec_log_capture();
    };
    std::thread one(job, first, 0, "one");
    std::thread two(job, second, 1, "two");
    std::thread other(take_turn, 4, [&] { av_log(nullptr, AV_LOG_ERROR, "packet loop\n"); });
    one.join();
    two.join();
    other.join();

    std::lock_guard guard(log_.lock);
    ASSERT_EQ(log_.blocks.size(), 2u);
    EXPECT_EQ(log_.blocks[first].job_name, "first.avi");
    EXPECT_EQ(log_.blocks[first].lines,
              std::vector<std::string>{prefix() + "one opens its encoder\n"});
    EXPECT_EQ(log_.blocks[second].lines,
              std::vector<std::string>{prefix() + "two opens its encoder\n"});
    EXPECT_EQ(saved_handler_calls, 1);
}

TEST_F(CodecLog, TheSavedHandlerIsBackWhenTheLastCaptureStops) {
    std::thread([this] {
        start_codec_log_capture(&log_, 1, saved_handler);
        stop_codec_log_capture();
    }).join();
    // This thread still captures: the library keeps the capture handler.
    av_log(nullptr, AV_LOG_ERROR, "still set-up\n");
    EXPECT_EQ(lines(), std::vector<std::string>{"still set-up\n"});
    stop_codec_log_capture();
    av_log(nullptr, AV_LOG_ERROR, "afterwards\n");
    EXPECT_EQ(saved_handler_calls, 1);
    EXPECT_EQ(lines().size(), 1u);
}

TEST_F(CodecLog, ClearingEmptiesEveryBlockAndIsCounted) {
    open_codec_log_block(log_, "job.avi");
    append_codec_log_line(log_, 1, "line\n");
    // Read just before clearing, so the difference of one comes from the clearing alone.
    const uint64_t generation = log_.generation;
    clear_codec_log(log_);
    EXPECT_TRUE(log_.blocks.empty());
    EXPECT_EQ(log_.generation, generation + 1);
}

} // namespace
