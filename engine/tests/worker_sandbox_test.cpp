/*
 * Runs a separate probe program inside the job sandbox and compares what it was allowed to do with
 * what a job needs. The fixture builds a temporary tree with a source folder, an output folder and
 * an unrelated one; probe() starts the program in the unrelated one with a source, an output, a
 * pass number and a list of actions, and collects a verdict for each.
 */
#include "command.h"
#include "media_fixtures.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace kivo::test;
namespace fs = std::filesystem;

namespace {

class WorkerSandbox : public ::testing::Test {
protected:
    void SetUp() override {
        folder = make_temp_dir("kivo-sandbox");
        for (const char* sub : {"sources", "out", "other"})
            fs::create_directory(folder + "/" + sub);
        for (const char* file : {"sources/clip.avi", "sources/beside.txt", "other/private.txt"})
            std::ofstream(folder + "/" + file) << "text";
    }
    void TearDown() override { fs::remove_all(folder); }

    // What each action gave inside the sandbox of a job with this output and pass.
    std::map<std::string, std::string> probe(const std::string& output, int pass,
                                             const std::vector<std::string>& actions) {
        std::vector<std::string> argv = {SANDBOX_PROBE_PATH, folder + "/sources/clip.avi", output,
                                         std::to_string(pass)};
        argv.insert(argv.end(), actions.begin(), actions.end());
        // The shell changes folder first and then execs the probe, so the working folder is one
        // the job has no right to and the exit status is the probe's own. Every word is quoted, as
        // paths pass through the shell.
        const CommandResult result =
            run_command({"sh", "-c", "cd " + shell_quote(folder + "/other") + " && exec " + [&] {
                             std::string line;
                             for (const std::string& word : argv)
                                 line += shell_quote(word) + " ";
                             return line;
                         }()});
        EXPECT_EQ(result.exit_status, 0) << result.output;
        std::map<std::string, std::string> outcome;
        std::istringstream lines(result.output);
        // Reads pairs of words split at white space, so an action and its path must contain none.
        for (std::string action, verdict; lines >> action >> verdict;)
            outcome[action] = verdict;
        return outcome;
    }

    std::string folder;
};

TEST_F(WorkerSandbox, AJobReadsItsSourceAndWritesItsOutputFolderAndNothingElse) {
    struct action_case {
        std::string action;
        const char* expected;
    };
    // The source is readable but the file beside it isn't, so the right covers the one file and
    // not its folder. The part file is written before it is read, in list order.
    const std::vector<action_case> cases = {
        {"read:" + folder + "/sources/clip.avi", "ok"},
        {"read:" + folder + "/sources/beside.txt", "denied"},
        {"read:" + folder + "/other/private.txt", "denied"},
        {"read:/etc/ld.so.cache", "ok"},
        {"read:/proc/self/status", "ok"},
        {"read:/dev/urandom", "ok"},
        {"write:" + folder + "/out/part.mp4", "ok"},
        {"read:" + folder + "/out/part.mp4", "ok"},
        {"write:" + folder + "/other/new.mp4", "denied"},
        {"write:" + folder + "/sources/new.mp4", "denied"},
        {"write:" + folder + "/other/ffmpeg2pass-0.log", "denied"}, // a job of one pass
        {"socket:inet", "denied"},
        {"socket:inet6", "denied"},
        {"socket:unix", "denied"},
        {"socket:netlink", "denied"},
        {"exec:/bin/true", "denied"},
    };
    std::vector<std::string> actions;
    for (const action_case& entry : cases)
        actions.push_back(entry.action);
    std::map<std::string, std::string> outcome = probe(folder + "/out/job.mp4", 0, actions);
    // A missing filter fails the test before the Landlock check can skip it. An absent key reads
    // as an empty string, which isn't "1" either.
    ASSERT_EQ(outcome["filter"], "1");
    if (outcome["landlock"] != "1")
        GTEST_SKIP() << "the kernel offers no Landlock";
    for (const action_case& entry : cases)
        EXPECT_EQ(outcome[entry.action], entry.expected) << entry.action;
}

// A two-pass job's statistics sit hidden beside its output; the working folder stays shut.
TEST_F(WorkerSandbox, TwoPassStatisticsGoBesideTheOutputAndAMissingOutputFolderIsMade) {
    // SetUp makes only "out", so the writes below can succeed only if the two inner folders are
    // created for the job.
    const std::string deep = folder + "/out/new/deeper";
    // The name is built from the output's own: a dot, "job.mp4", then the statistics suffix.
    const std::string beside = "write:" + deep + "/.job.mp4.kivo-2pass-0.log";
    const std::string elsewhere = "write:" + folder + "/other/ffmpeg2pass-0.log";
    const std::string part = "write:" + deep + "/part.mp4";
    std::map<std::string, std::string> outcome =
        probe(deep + "/job.mp4", 1, {beside, elsewhere, part});
    if (outcome["landlock"] != "1")
        GTEST_SKIP() << "the kernel offers no Landlock";
    EXPECT_EQ(outcome[beside], "ok");
    EXPECT_EQ(outcome[elsewhere], "denied");
    EXPECT_EQ(outcome[part], "ok");
}

} // namespace
