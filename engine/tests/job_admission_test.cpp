#include "job_admission.h"

#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int64_t MiB = 1 << 20;

// A machine whose figures the test sets: 4 GiB, so 204.8 MiB stay in reserve.
struct machine {
    int64_t available = 3000 * MiB;
    int64_t total = 4096 * MiB;
    int64_t resident = 100 * MiB;

    _MEMORY_READINGS readings() {
        return {[this] { return available; }, [this] { return total; },
                [this] { return resident; }};
    }
};

TEST(JobAdmission, TheLimitIsTheUsersFigureOrOneJobPerCore) {
    machine idle;
    EXPECT_EQ(TJobAdmission(0, 15, idle.readings()).limit(), 15);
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
        EXPECT_EQ(admission.may_start(c.running, c.young), c.starts) << c.what;
    }
}

TEST(JobAdmission, TheWorkingSetIsMeasuredOnceEveryJobIsPastItsFirstSecond) {
    machine box;
    TJobAdmission admission(0, 15, box.readings());
    EXPECT_EQ(admission.job_estimate(), TJobAdmission::FIRST_ESTIMATE);
    // Two jobs, one still young: the growth says nothing yet.
    box.resident = 700 * MiB;
    admission.may_start(2, 1);
    EXPECT_EQ(admission.job_estimate(), TJobAdmission::FIRST_ESTIMATE);
    // Both settled: 600 MiB grown for two jobs.
    admission.may_start(2, 0);
    EXPECT_EQ(admission.job_estimate(), 300 * MiB);
    // A big job needs more room than the first guess gave it.
    box.available = 205 * MiB + 299 * MiB;
    EXPECT_FALSE(admission.may_start(2, 0));
    box.available = 205 * MiB + 300 * MiB;
    EXPECT_TRUE(admission.may_start(2, 0));
    // Small jobs are never taken for less than a floor.
    box.resident = 101 * MiB;
    admission.may_start(1, 0);
    EXPECT_EQ(admission.job_estimate(), TJobAdmission::SMALLEST_ESTIMATE);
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
        for (std::size_t at = 0; at < size; at += 4096)
            block[at] = 1;
        const char done = block[0];
        if (write(ready[1], &done, 1) != 1)
            _exit(1);
        pause();
        _exit(0);
    }
    char done = 0;
    ASSERT_EQ(read(ready[0], &done, 1), 1);
    const int64_t with_child = resident_memory();
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    close(ready[0]);
    close(ready[1]);
    EXPECT_GE(with_child - before, 200 * MiB);
}
