// What a run leaves at the output's name: a complete file, or nothing new when it could not
// be written or converted nothing.

#include "conversion_job.h"
#include "file_contents.h"
#include "media_fixtures.h"
#include "output_files.h"
#include "temporary_output.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace kivo::test {
namespace {

constexpr const char* AVI = "AVI - Audio-Video Interleaved";

// The profiles of the full-disk reports: containers that write their index at the end (PSP),
// pack streams (DVD), interleave (AVI) and sound only (MP3, WAV).
const ProfileCase written_profiles[] = {
    {"PSP Video Format", "mp4"},         {"DVD Video Format", "vob"}, {AVI, "avi"},
    {"MP3 - MPEG Layer-3 Audio", "mp3"}, {"WAV Format", "wav"},
};

std::string result_of(const _JOB_BLOCK* job) {
    char text[TEXT_SIZE];
    result_text(job, text);
    return text;
}

// Files of this process may grow to `bytes` while it lives: a write beyond fails with
// "File too large", as on a full disk, instead of ending the process.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previous_signal_ = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{bytes, saved_.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_signal_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
    void (*previous_signal_)(int) = nullptr;
};

class WrittenProfiles : public testing::TestWithParam<ProfileCase> {};

TEST_P(WrittenProfiles, AFullDeviceFailsTheJobWithTheSystemsReason) {
    ConversionJob conversion;
    ASSERT_TRUE(open_source(conversion.job.get(), av_source_1s()));
    apply_profile(conversion.job.get(), GetParam().profile, "/dev/full");
    EXPECT_EQ(convert(conversion), RESULT_OUTPUT_WRITE);
    EXPECT_EQ(result_of(conversion.job.get()),
              "The output file could not be written: No space left on device");
}

TEST_P(WrittenProfiles, AFileThatCannotGrowFailsTheJobAndTheOldFileStays) {
    const std::string source = long_source(); // made before the limit applies
    const std::string output = output_folder("engine-output") + "/out." + GetParam().extension;
    { std::ofstream(output) << "an older file of that name"; }
    ConversionJob conversion;
    ASSERT_TRUE(open_source(conversion.job.get(), source));
    apply_profile(conversion.job.get(), GetParam().profile, output);
    int result = -1;
    {
        FileSizeLimit limit(64 * 1024);
        result = convert(conversion);
    }
    EXPECT_EQ(result, RESULT_OUTPUT_WRITE);
    EXPECT_EQ(result_of(conversion.job.get()),
              "The output file could not be written: File too large");
    EXPECT_EQ(file_bytes(output), "an older file of that name");
    EXPECT_TRUE(outputs_being_written(output).empty());
}

// A folder that takes no new file still holds a writable older file of the output's name:
// the new file is not written over it (a failed run would leave neither), the job fails.
TEST(OutputName, AFolderThatTakesNoNewFileKeepsTheOlderFileAndFailsTheJob) {
    const std::string base = output_folder("engine-output");
    static constexpr const char* older = "an older file of that name";
    struct case_ {
        const char* what;
        const char* reason;
        // Makes the folder with the older file; false where this machine cannot.
        std::function<bool(const std::string& folder)> make;
        std::function<void(const std::string& folder)> undo;
    };
    const case_ cases[] = {
        {"a read-only folder", "Permission denied",
         [](const std::string& folder) {
             fs::create_directory(folder);
             { std::ofstream(folder + "/out.avi") << older; }
             fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
             return geteuid() != 0; // root writes into any folder
         },
         [](const std::string& folder) { fs::permissions(folder, fs::perms::owner_all); }},
        // Mounting needs root: two inodes, the folder's own and the older file's.
        {"a file system without a free inode", "No space left on device",
         [](const std::string& folder) {
             fs::create_directory(folder);
             if (mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=1m,nr_inodes=2") != 0)
                 return false;
             std::ofstream(folder + "/out.avi") << older;
             return true;
         },
         [](const std::string& folder) { umount(folder.c_str()); }},
    };
    int tried = 0;
    for (const case_& c : cases) {
        const std::string folder = base + "/" + std::to_string(tried + 1) + "-" + c.what;
        // Undone however the case ends: a mount must not outlive the test.
        const std::unique_ptr<const case_, std::function<void(const case_*)>> undo(
            &c, [&folder](const case_* made) { made->undo(folder); });
        if (!c.make(folder))
            continue;
        ++tried;
        const std::string output = folder + "/out.avi";
        ConversionJob conversion;
        ASSERT_TRUE(open_source(conversion.job.get(), av_source_1s()));
        apply_profile(conversion.job.get(), AVI, output);
        EXPECT_EQ(convert(conversion), RESULT_OUTPUT_WRITE) << c.what;
        EXPECT_EQ(result_of(conversion.job.get()),
                  std::string("The output file could not be written: ") + c.reason)
            << c.what;
        EXPECT_EQ(file_bytes(output), older) << c.what;
        EXPECT_TRUE(outputs_being_written(output).empty()) << c.what;
    }
    if (tried == 0)
        GTEST_SKIP() << "neither a read-only folder (as root) nor a mount (not as root)";
}

INSTANTIATE_TEST_SUITE_P(Profiles, WrittenProfiles, testing::ValuesIn(written_profiles),
                         [](const auto& info) { return std::string(info.param.extension); });

// RealMedia holds no packet over 64 KiB: large pictures at a fine quantiser are refused by
// the muxer one after the other. They went missing and the job reported success with a file
// without pictures; the job fails with the library's reason instead.
TEST(WrittenPackets, APictureTheFormatCannotHoldFailsTheJob) {
    const std::string output = output_folder("engine-output") + "/out.rm";
    { std::ofstream(output) << "an older file of that name"; }
    ConversionJob conversion;
    ASSERT_TRUE(open_source(conversion.job.get(), fixture("settings_busy_3s.avi")));
    apply_profile(conversion.job.get(), "RealPlay Video Format", output);
    conversion.job->frame_width = 1024;
    conversion.job->frame_height = 768;
    conversion.job->video_qscale = 1;
    EXPECT_EQ(convert(conversion), RESULT_OUTPUT_WRITE);
    EXPECT_EQ(result_of(conversion.job.get()).rfind("The output file could not be written: ", 0),
              0u)
        << result_of(conversion.job.get());
    EXPECT_TRUE(file_bytes(output) == "an older file of that name");
}

// Converts `source` into `output`, with `while_running` checking the output's name at each
// progress report, and checks that there were reports and that the file is whole.
void convert_checking_the_name(const std::string& source, const char* profile,
                               const std::string& output,
                               const std::function<void()>& while_running) {
    ConversionJob conversion;
    ASSERT_TRUE(open_source(conversion.job.get(), source));
    apply_profile(conversion.job.get(), profile, output);
    int reports = 0;
    conversion.control.show_progress = [&](const char*) {
        ++reports;
        while_running();
    };
    ASSERT_EQ(convert(conversion), RESULT_SUCCESS);
    EXPECT_GT(reports, 0);
    EXPECT_TRUE(decodes_cleanly(output));
}

TEST(OutputName, TheOutputTakesItsNameOnlyOnceItIsComplete) {
    const std::string output = output_folder("engine-output") + "/out.mp4";
    { std::ofstream(output) << "old"; }
    convert_checking_the_name(av_source_1s(), "PSP Video Format", output, [&] {
        EXPECT_EQ(file_bytes(output), "old");
        EXPECT_EQ(outputs_being_written(output).size(), 1u);
    });
    EXPECT_TRUE(outputs_being_written(output).empty());
}

// A process that has ended, for a writer that is gone.
pid_t ended_process() {
    const pid_t child = fork();
    if (child == 0)
        _exit(0);
    int status = 0;
    waitpid(child, &status, 0);
    return child;
}

TEST(OutputName, TemporaryFilesOfEndedOrOldWritersAreRemovedByTheNextRun) {
    const std::string folder = output_folder("engine-output");
    const auto name_in = [&](const char* name, pid_t pid, uint64_t tag, const char* host = "") {
        return temporary_output_name(folder + "/" + name, pid, tag, host);
    };
    const pid_t gone = ended_process();
    const std::string ended = name_in("a.mp4", gone, 1);
    const std::string running = name_in("b.mp4", getpid(), 2);
    const std::string running_for_days = name_in("c.mp4", getpid(), 3);
    const std::string other_host = name_in("d.mp4", gone, 4, "otherhost");
    const std::string other_host_for_days = name_in("e.mp4", gone, 5, "otherhost");
    const std::string users_own = folder + "/.notes.kivo-part";
    for (const std::string& file :
         {ended, running, running_for_days, other_host, other_host_for_days, users_own})
        std::ofstream(file) << "partial";
    const auto two_days_ago = fs::file_time_type::clock::now() - std::chrono::hours(48);
    fs::last_write_time(running_for_days, two_days_ago);
    fs::last_write_time(other_host_for_days, two_days_ago);

    ConversionJob conversion;
    ASSERT_TRUE(open_source(conversion.job.get(), audio_source_1s()));
    apply_profile(conversion.job.get(), "WAV Format", folder + "/out.wav");
    ASSERT_EQ(convert(conversion), RESULT_SUCCESS);
    EXPECT_FALSE(fs::exists(ended));
    EXPECT_TRUE(fs::exists(running));
    EXPECT_FALSE(fs::exists(running_for_days));
    EXPECT_TRUE(fs::exists(other_host));
    EXPECT_FALSE(fs::exists(other_host_for_days));
    EXPECT_TRUE(fs::exists(users_own));
}

// A worker that died before saying its temporary name: its converter removes what that
// writer made of that output, nothing of another output or writer.
TEST(OutputName, TheTemporaryFilesOfOneOutputAndWriterAreRemovedByName) {
    const std::string folder = output_folder("engine-output");
    const std::string output = folder + "/clip.mp4";
    struct file_case {
        std::string name;
        bool removed;
    };
    const file_case cases[] = {
        {temporary_output_name(output, 4242, 1), true},
        {temporary_output_name(output, 4242, 2), true},
        {temporary_output_name(output, 4343, 3), false},
        {temporary_output_name(folder + "/clip.mp4.mp4", 4242, 4), false},
        {temporary_output_name(folder + "/other.mp4", 4242, 5), false},
        {temporary_output_name(output, 4242, 6, "otherhost"), false},
        {output, false},
    };
    for (const file_case& c : cases)
        std::ofstream(c.name) << "partial";
    remove_temporary_outputs(output, 4242);
    for (const file_case& c : cases)
        EXPECT_EQ(fs::exists(c.name), !c.removed) << c.name;
}

TEST(OutputName, AVeryLongNameStillGetsAHiddenTemporaryName) {
    const std::string output =
        output_folder("engine-output") + "/" + std::string(240, 'n') + ".wav";
    const std::string hidden = temporary_output_name(output, getpid(), 7);
    EXPECT_LE(fs::path(hidden).filename().string().size(), 255u);
    EXPECT_EQ(fs::path(hidden).parent_path(), fs::path(output).parent_path());
    convert_checking_the_name(audio_source_1s(), "WAV Format", output,
                              [&] { EXPECT_FALSE(fs::exists(output)); });
}

// The source's headers without any of its data: streams the container describes, nothing to
// decode.
std::string headers_only_source(const std::string& folder) {
    return patched_copy(av_source_1s(), folder + "/headers_only.avi",
                        [](std::string& bytes) { bytes.resize(bytes.find("movi") + 4); });
}

TEST(NothingConverted, ARunWithoutPicturesOrSoundFailsAndTheOldFileStays) {
    const std::string folder = output_folder("engine-output");
    const auto one_kib = [](_JOB_BLOCK* job) { job->file_size_limit = 1; };
    const struct {
        const char* name;
        std::string source;
        std::function<void(_JOB_BLOCK*)> setting;
        const char* profile = AVI;
        const char* extension = "avi";
    } cases[] = {
        {"size limit of 1 KiB", av_source_1s(), one_kib},
        // Containers whose header is small: the first sound packet fits, the first picture
        // does not.
        {"size limit of 1 KiB, MP4", av_source_1s(), one_kib, "MPEG-4 Video Format", "mp4"},
        {"size limit of 1 KiB, MPEG-1", av_source_1s(), one_kib, "MPEG-1 Video Format", "mpg"},
        {"size limit of 1 KiB, RealMedia", av_source_1s(), one_kib, "RealPlay Video Format", "rm"},
        {"duration of 1 us", av_source_1s(), [](_JOB_BLOCK* job) { job->duration_limit = 1; }},
        {"source without data", headers_only_source(folder), [](_JOB_BLOCK*) {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string output = folder + "/out." + c.extension;
        { std::ofstream(output) << "old"; }
        ConversionJob conversion;
        ASSERT_TRUE(open_source(conversion.job.get(), c.source));
        apply_profile(conversion.job.get(), c.profile, output);
        c.setting(conversion.job.get());
        EXPECT_EQ(convert(conversion), RESULT_NOTHING_CONVERTED);
        EXPECT_EQ(result_of(conversion.job.get()),
                  "Nothing was converted: the source gave no pictures and no sound.");
        EXPECT_EQ(file_bytes(output), "old");
        EXPECT_TRUE(outputs_being_written(output).empty());
    }
}

// A stopped job keeps the part it converted under the final name; one stopped before it
// wrote anything has no part to keep, and an older file of that name stays as it was.
TEST(NothingConverted, AStopBeforeTheFirstPacketLeavesTheOldFile) {
    const std::string folder = output_folder("engine-output");
    for (const auto& [profile, extension] :
         {std::pair{AVI, "avi"}, std::pair{"PSP Video Format", "mp4"},
          std::pair{"WebM - VP9 Video", "webm"}}) {
        SCOPED_TRACE(profile);
        const std::string output = folder + "/out." + extension;
        { std::ofstream(output) << "old"; }
        ConversionJob conversion;
        ASSERT_TRUE(open_source(conversion.job.get(), av_source_1s()));
        apply_profile(conversion.job.get(), profile, output);
        conversion.stop_request = 1;
        EXPECT_EQ(convert(conversion), RESULT_CANCELLED);
        EXPECT_TRUE(file_bytes(output) == "old") << "the older file was replaced";
        EXPECT_TRUE(outputs_being_written(output).empty());
    }
}

} // namespace
} // namespace kivo::test
