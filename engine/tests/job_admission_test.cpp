/*
 * Tests whether one more job may start, and the memory figures behind that answer. The admission
 * tests give TJobAdmission readings from a struct they can change between calls, so its estimate
 * of a job's size follows chosen numbers. The control-group tests run the reading functions on
 * files laid out in a temporary folder. The remaining checks read the real machine, the last one
 * with a forked child holding memory.
 */
#include "job_admission.h"
#include "media_fixtures.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int64_t MiB = 1 << 20;

// A machine whose figures the test sets: 4 GiB, so 204.8 MiB stay in reserve.
struct machine {
    int64_t available = 3000 * MiB;
    int64_t total = 4096 * MiB;
    // Read when the admission is built, this is the baseline: what is resident above it later
    // counts as the jobs' growth.
    int64_t resident = 100 * MiB;

    _MEMORY_READINGS readings() {
        // The lambdas read the fields through this, so a change made after the admission was built
        // shows at its next reading. The machine has to outlive the admission and stay where it
        // is.
        return {[this] { return available; }, [this] { return total; },
                [this] { return resident; }};
    }
};

TEST(JobAdmission, TheLimitIsTheUsersFigureOrOneJobPerCore) {
    machine idle;
    EXPECT_EQ(TJobAdmission(0, 15, idle.readings()).limit(), 15);
    // A user's figure of 0 leaves the choice to the core count, and a core count of 0 still allows
    // one job.
    EXPECT_EQ(TJobAdmission(0, 0, idle.readings()).limit(), 1);
    EXPECT_EQ(TJobAdmission(3, 15, idle.readings()).limit(), 3);
    EXPECT_EQ(TJobAdmission(1, 15, idle.readings()).limit(), 1);
    EXPECT_GE(usable_cores(), 1);
}

TEST(JobAdmission, AJobStartsOnlyWhereItFitsInMemory) {
    struct case_ {
        const char* what;
        int limit;
        int running;
        int young;
        // With -1 the system gives no figure, and that alone does not hold a job back.
        int64_t available;
        bool starts;
    };
    // Until a job has been measured each is taken to need 256 MiB.
    const case_ cases[] = {
        {"nothing runs, however little memory", 4, 0, 0, 10 * MiB, true},
        {"the limit is reached", 4, 4, 0, 3000 * MiB, false},
        {"room for one more", 4, 1, 1, 205 * MiB + 512 * MiB, true},
        {"the young job's share is not free yet", 4, 1, 1, 205 * MiB + 500 * MiB, false},
        {"no figure of the system", 4, 1, 1, -1, true},
    };
    for (const case_& c : cases) {
        machine box;
        box.available = c.available;
        TJobAdmission admission(c.limit, 15, box.readings());
        // With one young job running, 256 MiB are kept for it and 256 MiB asked for the new one,
        // on top of the reserve: 204.8 + 512 = 716.8 MiB. So 717 MiB is enough and 705 MiB is not.
        EXPECT_EQ(admission.may_start(c.running, c.young), c.starts) << c.what;
    }
}

TEST(JobAdmission, TheWorkingSetIsMeasuredOnceEveryJobIsPastItsFirstSecond) {
    machine box;
    TJobAdmission admission(0, 15, box.readings());
    EXPECT_EQ(admission.job_estimate(), TJobAdmission::FIRST_ESTIMATE);
    // Two jobs, one still young: the growth says nothing yet.
    box.resident = 700 * MiB;
    // Called for its effect, not its answer: may_start takes the measurement that job_estimate
    // reports afterwards.
    admission.may_start(2, 1);
    EXPECT_EQ(admission.job_estimate(), TJobAdmission::FIRST_ESTIMATE);
    // Both settled: 600 MiB grown for two jobs.
    admission.may_start(2, 0);
    EXPECT_EQ(admission.job_estimate(), 300 * MiB);
    // A big job needs more room than the first guess gave it.
    box.available = 205 * MiB + 299 * MiB;
    // Settled jobs already hold their memory, so just the new one is added to the reserve: 204.8 +
    // 300 = 504.8 MiB. 504 MiB falls short, and the 505 MiB below is enough.
    EXPECT_FALSE(admission.may_start(2, 0));
    box.available = 205 * MiB + 300 * MiB;
    EXPECT_TRUE(admission.may_start(2, 0));
    // Small jobs are never taken for less than a floor.
    box.resident = 101 * MiB;
    // One MiB of growth for one job brings the estimate down from 300 MiB to the floor, so this
    // figure can sink as well as rise.
    admission.may_start(1, 0);
    EXPECT_EQ(admission.job_estimate(), TJobAdmission::SMALLEST_ESTIMATE);
}

TEST(JobAdmission, EveryRunningJobCountsAtTheMostOneWasMeasuredToTake) {
    // Eight encoders with a long look-ahead: each has grown to 1740 MiB, and what the system
    // calls free at this moment still has room for one more.
    machine box;
    box.total = 16384 * MiB;
    box.available = 3000 * MiB;
    // Has to be built before resident is raised, or the jobs' memory would be part of the baseline
    // and no growth would be seen.
    TJobAdmission admission(0, 15, box.readings());
    box.resident = 100 * MiB + 8 * 1740 * MiB;
    // Free memory alone would allow this: 1740 MiB and a reserve of a twentieth, 819.2 MiB, fit in
    // 3000 MiB. But nine jobs at 1740 MiB make 15660 MiB, more than the 15564.8 MiB the machine
    // has beyond its reserve.
    EXPECT_FALSE(admission.may_start(8, 0));
    // Once measured that big, a job is not taken for less when the others shrink at their end.
    box.resident = 100 * MiB + 8 * 200 * MiB;
    box.available = 14000 * MiB;
    EXPECT_FALSE(admission.may_start(8, 0));
    // Seven jobs at the remembered 1740 MiB make 12180 MiB, which fits.
    EXPECT_TRUE(admission.may_start(6, 0));
}

// A machine's /proc and control-group files, written into a fresh folder.
struct memory_files {
    std::string root = kivo::test::make_temp_dir("kivo-memory");
    // Takes its paths from root, so it has to stay declared after it.
    _MEMORY_FILES files{root + "/meminfo", root + "/cgroup", root + "/fs"};

    void write(const std::string& path, const std::string& text) const {
        const std::filesystem::path file = root + "/" + path;
        // Creates the group folders on the way, so a path such as "fs/slice/job/memory.max" builds
        // its own hierarchy.
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << text;
    }
    ~memory_files() { std::filesystem::remove_all(root); }
};

TEST(JobAdmission, TheMemoryIsTheLowerOfTheMachinesAndItsControlGroupsLimits) {
    constexpr const char* meminfo = "MemTotal:       16777216 kB\n"
                                    "MemFree:         1048576 kB\n"
                                    "MemAvailable:    8388608 kB\n";
    constexpr int64_t GiB = 1LL << 30;
    struct case_ {
        const char* what;
        const char* self_cgroup; // nullptr: no such file
        std::map<std::string, std::string> files;
        // The limit and room are the control group's own figures, -1 where nothing limits it. The
        // total and available figures are the lower of those and the machine's: a group limit of
        // 64 GiB leaves 16 and 8 GiB.
        int64_t limit;
        // The limit less what is used, with inactive file cache counted as free and never below
        // zero: 4 GiB used of 4 GiB, 2 GiB of it inactive cache, leaves 2 GiB.
        int64_t room;
        int64_t total;
        int64_t available;
    };
    // The largest signed 64-bit number rounded down to a multiple of 4096. It has to be read as no
    // limit, not as a size.
    const std::string v1_none = "9223372036854771712";
    // A limit in a parent group binds as well, so the lookup has to climb from the process's group
    // to the root. In the first version's memory.stat the key is total_inactive_file; taking the
    // inactive_file line beside it would leave 5 bytes of room instead of 1 GiB.
    const case_ cases[] = {
        {"no control group file", nullptr, {}, -1, -1, 16 * GiB, 8 * GiB},
        {"second version, no limit anywhere",
         "0::/user.slice/job",
         {{"fs/user.slice/job/memory.max", "max\n"}, {"fs/user.slice/job/memory.current", "5\n"}},
         -1,
         -1,
         16 * GiB,
         8 * GiB},
        {"second version, the own group's limit",
         "0::/job",
         {{"fs/job/memory.max", "4294967296\n"}, {"fs/job/memory.current", "1073741824\n"}},
         4 * GiB,
         3 * GiB,
         4 * GiB,
         3 * GiB},
        {"second version, a lower limit in a group above",
         "0::/slice/job",
         {{"fs/slice/job/memory.max", "max\n"},
          {"fs/slice/memory.max", "2147483648\n"},
          {"fs/slice/memory.current", "1610612736\n"}},
         2 * GiB,
         GiB / 2,
         2 * GiB,
         GiB / 2},
        {"second version, the namespace's root group (a container)",
         "0::/",
         {{"fs/memory.max", "6442450944\n"}, {"fs/memory.current", "0\n"}},
         6 * GiB,
         6 * GiB,
         6 * GiB,
         6 * GiB},
        {"second version, a group above its limit has no room",
         "0::/job",
         {{"fs/job/memory.max", "1073741824\n"}, {"fs/job/memory.current", "1173741824\n"}},
         GiB,
         0,
         GiB,
         0},
        {"a limit above the machine's memory leaves the machine's figures",
         "0::/job",
         {{"fs/job/memory.max", "68719476736\n"}, {"fs/job/memory.current", "0\n"}},
         64 * GiB,
         64 * GiB,
         16 * GiB,
         8 * GiB},
        {"second version, the file cache not touched again is given back",
         "0::/job",
         {{"fs/job/memory.max", "4294967296\n"},
          {"fs/job/memory.current", "4294967296\n"},
          {"fs/job/memory.stat", "anon 1073741824\nfile 3221225472\ninactive_file "
                                 "2147483648\nactive_file 1073741824\n"}},
         4 * GiB,
         2 * GiB,
         4 * GiB,
         2 * GiB},
        {"first version, no limit (the largest figure)",
         "9:name=systemd:/\n4:memory:/box\n0::/\n",
         {{"fs/memory/box/memory.limit_in_bytes", v1_none},
          {"fs/memory/memory.limit_in_bytes", v1_none}},
         -1,
         -1,
         16 * GiB,
         8 * GiB},
        {"first version, the memory controller among others",
         "5:cpuacct,memory,cpu:/box\n0::/\n",
         {{"fs/memory/box/memory.limit_in_bytes", "3221225472\n"},
          {"fs/memory/box/memory.usage_in_bytes", "1073741824\n"}},
         3 * GiB,
         2 * GiB,
         3 * GiB,
         2 * GiB},
        {"first version, with its file cache",
         "4:memory:/box\n",
         {{"fs/memory/box/memory.limit_in_bytes", "3221225472\n"},
          {"fs/memory/box/memory.usage_in_bytes", "3221225472\n"},
          {"fs/memory/box/memory.stat", "cache 2147483648\ninactive_file 5\n"
                                        "total_inactive_file 1073741824\n"}},
         3 * GiB,
         GiB,
         3 * GiB,
         GiB},
        {"unreadable figures count as no limit",
         "0::/job",
         {{"fs/job/memory.max", "a lot\n"}},
         -1,
         -1,
         16 * GiB,
         8 * GiB},
    };
    for (const case_& c : cases) {
        // A fresh folder for each case, so that no limit file of an earlier case is found by a
        // later one.
        memory_files machine_files;
        machine_files.write("meminfo", meminfo);
        if (c.self_cgroup)
            machine_files.write("cgroup", c.self_cgroup);
        for (const auto& [path, text] : c.files)
            machine_files.write(path, text);
        const _CGROUP_MEMORY group = cgroup_memory(machine_files.files);
        EXPECT_EQ(group.limit, c.limit) << c.what;
        EXPECT_EQ(group.room, c.room) << c.what;
        EXPECT_EQ(total_memory(machine_files.files), c.total) << c.what;
        EXPECT_EQ(available_memory(machine_files.files), c.available) << c.what;
    }
}

TEST(JobAdmission, NoFiguresAtAllAreUnknown) {
    memory_files empty;
    EXPECT_EQ(total_memory(empty.files), -1);
    EXPECT_EQ(available_memory(empty.files), -1);
    // This machine's own figures read as something.
    EXPECT_GT(total_memory(), 0);
    // Zero is allowed here, unlike for the total, because a control group at its limit has no room
    // left.
    EXPECT_GE(available_memory(), 0);
}

} // namespace

// The working set of a job converted in a worker process counts as the queue's.
TEST(JobAdmission, TheResidentSizeCountsTheWorkerProcesses) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const int64_t before = resident_memory();
    ASSERT_GT(before, 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        constexpr std::size_t size = 256 * MiB;
        // Every page written through a volatile pointer, which the compiler leaves alone.
        volatile char* block = static_cast<char*>(std::malloc(size));
        // Allocated memory becomes resident when it is touched, and one write in each 4096 bytes
        // is enough for that.
        for (std::size_t at = 0; at < size; at += 4096)
            block[at] = 1;
        const char done = block[0];
        // Tells the parent that the whole block has been touched; without this byte it could
        // measure too early.
        if (write(ready[1], &done, 1) != 1)
            _exit(1);
        // Keeps the block resident until the parent has measured and kills the child.
        pause();
        // _exit keeps the child from running the parent's exit handlers and flushing its copied
        // output buffers.
        _exit(0);
    }
    char done = 0;
    ASSERT_EQ(read(ready[0], &done, 1), 1);
    const int64_t with_child = resident_memory();
    kill(child, SIGKILL);
    // Reaps the killed child, which would otherwise remain as a zombie.
    waitpid(child, nullptr, 0);
    close(ready[0]);
    close(ready[1]);
    // The 56 MiB below the block's size leave room for other changes between the two readings.
    EXPECT_GE(with_child - before, 200 * MiB);
}
