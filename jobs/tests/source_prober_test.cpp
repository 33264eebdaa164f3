#include "media_fixtures.h"
#include "output_profiles.h"
#include "source_prober.h"

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

using namespace kivo::test;
namespace fs = std::filesystem;

namespace {

const OutputProfile* wav_profile() {
    return find_profile_by_name("WAV Format");
}

// Every result, in order; the prober reports them as they come.
std::vector<_PROBE_RESULT>
probe_all(std::vector<std::string> sources,
          std::chrono::milliseconds limit = TSourceProber::DEFAULT_TIME_LIMIT) {
    const std::size_t count = sources.size();
    std::mutex lock;
    std::condition_variable arrived;
    std::size_t reported = 0;
    TSourceProber prober(std::move(sources), wav_profile(), "/tmp", limit, [&] {
        std::lock_guard guard(lock);
        ++reported;
        arrived.notify_all();
    });
    std::vector<_PROBE_RESULT> results;
    while (results.size() < count) {
        if (std::optional<_PROBE_RESULT> next = prober.take_next()) {
            results.push_back(std::move(*next));
            continue;
        }
        std::unique_lock guard(lock);
        arrived.wait(guard, [&] { return reported > results.size(); });
    }
    return results;
}

// A bound socket, left in its folder as a name.
std::string socket_file(const std::string& folder) {
    const std::string path = folder + "/socket";
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
    return path;
}

} // namespace

// A pipe's open waits for a writer, a device's read for ever: neither is opened, each is
// refused at once with why, and the files around them still become jobs in order.
TEST(SourceProber, RefusesWhatIsNotARegularFileBeforeOpeningIt) {
    const std::string folder = make_temp_dir("kivo-prober");
    const std::string fifo = folder + "/pipe.avi";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::vector<std::string> refused = {fifo, "/dev/zero", socket_file(folder), folder};
    std::vector<std::string> sources = {audio_only_clip()};
    sources.insert(sources.end(), refused.begin(), refused.end());
    sources.push_back(video_only_clip());
    sources.push_back(folder + "/not-there.avi");

    const std::vector<_PROBE_RESULT> results = probe_all(sources);
    ASSERT_EQ(results.size(), sources.size());
    EXPECT_TRUE(results.front().job);
    EXPECT_TRUE(results[results.size() - 2].job);
    for (std::size_t i = 1; i <= refused.size(); ++i) {
        SCOPED_TRACE(sources[i]);
        EXPECT_FALSE(results[i].job);
        EXPECT_TRUE(results[i].not_opened);
        EXPECT_NE(results[i].message.find("Not a regular file"), std::string::npos);
        EXPECT_NE(results[i].message.find(sources[i]), std::string::npos);
    }
    // A source that is gone is neither a job nor refused.
    EXPECT_FALSE(results.back().job);
    EXPECT_FALSE(results.back().not_opened);
    EXPECT_TRUE(results.back().message.empty());
    fs::remove_all(folder);
}

// The open and the probe are given up at the time limit, with the reason.
TEST(SourceProber, GivesUpASourceThatIsNotReadInTime) {
    const std::vector<_PROBE_RESULT> results =
        probe_all({video_only_clip(), audio_only_clip()}, std::chrono::milliseconds(0));
    for (const _PROBE_RESULT& result : results) {
        EXPECT_FALSE(result.job);
        EXPECT_TRUE(result.not_opened);
        EXPECT_NE(result.message.find("could not be read within"), std::string::npos)
            << result.message;
    }
}

// Going away while probing interrupts the probes and reports nothing after.
TEST(SourceProber, StopsAtOnceAndReportsNothingOnceGone) {
    std::atomic<int> reports{0};
    {
        const std::vector<std::string> sources(64, video_only_clip());
        TSourceProber prober(sources, wav_profile(), "/tmp", TSourceProber::DEFAULT_TIME_LIMIT,
                             [&] { ++reports; });
    }
    const int after_end = reports;
    // Another prober run to its end lets any thread left behind reach its report.
    probe_all({audio_only_clip()});
    EXPECT_EQ(reports, after_end);
}
