// The saved job list on its own: what is read, what is set aside, what is written.

#include "job_list_store.h"
#include "media_fixtures.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Runs TJobListStore against real files in a temporary folder: one round trip of save and load,
// then lists it has to refuse, then the result for sources that gave no job. A refused list is
// expected to move to a sibling whose name carries the reason, which set_aside() looks up, so that
// the list's own name is free for the next save. The table tests call TearDown() and SetUp()
// themselves at the top of each pass, which gives every case its own folder and nothing left by
// the case before.
constexpr const char* FORMAT = "kivo-video-converter job list";

class JobListStore : public ::testing::Test {
protected:
    void SetUp() override {
        folder = QString::fromStdString(kivo::test::make_temp_dir("kivo-job-list"));
        file = folder + QStringLiteral("/job-list.json");
    }
    void TearDown() override { fs::remove_all(folder.toStdString()); }

    // The order counts: the round trip expects the third job back at index 2, and the version test
    // puts the first one into its hand-made list.
    static QList<QJsonObject> three_jobs() {
        QList<QJsonObject> jobs;
        for (const char* source : {"/videos/a.avi", "/videos/b.mkv", "/videos/c.mp4"}) {
            _JOB_RECORD record;
            record.source = source;
            record.fields = {{"profile", "MP4 - H.264/AVC Video"}};
            jobs << saved_job(record, true);
        }
        return jobs;
    }

    // The files next to the list whose names start with "job-list.json.<kind>-".
    QStringList set_aside(const QString& kind) const {
        // AllEntries takes in folders as well as files, because one case puts a folder where the
        // list belongs and expects that to be set aside too.
        return QDir(folder).entryList({QStringLiteral("job-list.json.") + kind + "-*"},
                                      QDir::AllEntries | QDir::System | QDir::Hidden);
    }

    // The stream is a temporary, closed at the end of the statement, so the text is in the file
    // before the next call reads it. An empty text still creates the file.
    void write_list(const std::string& text) const { std::ofstream(file.toStdString()) << text; }

    QString folder;
    QString file;
};

TEST_F(JobListStore, ASavedListIsReadBackWhole) {
    TJobListStore store(file);
    ASSERT_EQ(store.save(three_jobs()), QString());
    const TJobListStore::loaded loaded = store.load();
    EXPECT_EQ(loaded.problem, QString());
    ASSERT_EQ(loaded.jobs.size(), 3);
    EXPECT_EQ(record_of(loaded.jobs[2]).source, "/videos/c.mp4");
    // Nothing but the list is left in its folder: the temporary file took its name.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"job-list.json"});
}

// A list that is there but cannot be opened was reported and then saved over, its jobs lost.
TEST_F(JobListStore, AListThatCannotBeOpenedIsSetAsideAndNeverSavedOver) {
    // `make` puts something that cannot be opened at `file`; it returns false when it cannot set
    // that up, and the case is then skipped.
    const struct {
        const char* what;
        bool (*make)(const QString& file, const QByteArray& list);
    } cases[] = {
        {"without read permission (not as root, who reads it all the same)",
         [](const QString& file, const QByteArray& list) {
             QFile out(file);
             if (!out.open(QIODevice::WriteOnly) || out.write(list) != list.size())
                 return false;
             out.close();
             // The permissions are replaced, not added to, which leaves the file write-only. This
             // comes after the close, when the bytes are already written.
             fs::permissions(file.toStdString(), fs::perms::owner_write);
             return geteuid() != 0;
         }},
        {"a folder of that name",
         [](const QString& file, const QByteArray&) { return QDir().mkdir(file); }},
    };
    int tried = 0;
    for (const auto& c : cases) {
        TearDown();
        // SetUp() changes `folder` and `file`, so the store has to be made after it.
        SetUp();
        TJobListStore store(file);
        QByteArray list;
        {
            // A second store writes the list under another name to get genuine list bytes. That
            // file is removed again, and the case alone decides what stands at `file`.
            TJobListStore writer(folder + QStringLiteral("/written.json"));
            ASSERT_EQ(writer.save(three_jobs()), QString());
            QFile written(folder + QStringLiteral("/written.json"));
            ASSERT_TRUE(written.open(QIODevice::ReadOnly));
            list = written.readAll();
            written.close();
            written.remove();
        }
        if (!c.make(file, list))
            continue;
        ++tried;
        const TJobListStore::loaded loaded = store.load();
        EXPECT_TRUE(loaded.problem.startsWith("The saved job list could not be read ("))
            << c.what << ": " << loaded.problem.toStdString();
        EXPECT_TRUE(loaded.problem.contains("It was set aside as ")) << c.what;
        EXPECT_TRUE(loaded.may_save) << c.what;
        ASSERT_EQ(set_aside("unreadable").size(), 1) << c.what;
        // Saving an empty list is the step that would destroy the old jobs if load() had left them
        // under the list's name. In the folder case it also shows that the name is free again.
        ASSERT_EQ(store.save({}), QString()) << c.what;
        // The jobs are still in the file set aside.
        const QString aside = folder + "/" + set_aside("unreadable").front();
        // A folder set aside has no bytes to compare. A file may still be write-only, so its owner
        // gets full rights before it is read.
        if (QFileInfo(aside).isFile()) {
            fs::permissions(aside.toStdString(), fs::perms::owner_all);
            QFile kept(aside);
            ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
            EXPECT_EQ(kept.readAll(), list) << c.what;
        }
    }
    // Fails if every case was skipped. Root skips the first case but still runs the folder case,
    // so `tried` is 1 there and 2 for other users.
    EXPECT_GT(tried, 0);
}

// 2.5 read as version 1 and 3000000000 as an old version: the lists were read and saved over.
TEST_F(JobListStore, OnlyAWholeVersionThisProgramKnowsIsRead) {
    // `version` is pasted into the JSON as it stands, quotes included. 1.0 is the same JSON number
    // as 1 and is read; 3000000000 is above 2147483647, the largest 32-bit int, and 1e300 is
    // beyond 64 bits, yet both must count as newer. `problem` is only the start of the expected
    // message.
    const struct {
        const char* version;
        const char* kind; // null: read
        const char* problem;
    } cases[] = {
        {"1", nullptr, nullptr},
        {"1.0", nullptr, nullptr},
        {"2", "newer", "The saved job list was written by a newer version of the program."},
        {"3000000000", "newer", "The saved job list was written by a newer version"},
        {"1e300", "newer", "The saved job list was written by a newer version"},
        {"2.5", "damaged", "The saved job list is damaged (its version 2.5 is none of this"},
        {"0.5", "damaged", "The saved job list is damaged (its version 0.5 is none"},
        {"0", "damaged", "The saved job list is damaged (its version 0 is none"},
        {"-1", "damaged", "The saved job list is damaged (its version -1 is none"},
        {"\"1\"", "damaged", "The saved job list is damaged (it is no job list of this program)"},
    };
    for (const auto& c : cases) {
        TearDown();
        SetUp();
        // Format and job are valid in every case, so a refusal can come from the version alone.
        write_list(
            std::string("{\"format\": \"") + FORMAT + "\", \"version\": " + c.version +
            ", \"jobs\": [" +
            QJsonDocument(three_jobs().front()).toJson(QJsonDocument::Compact).toStdString() +
            "]}");
        const TJobListStore::loaded loaded = TJobListStore(file).load();
        EXPECT_TRUE(c.problem ? loaded.problem.startsWith(c.problem) : loaded.problem.isEmpty())
            << c.version << ": " << loaded.problem.toStdString();
        if (!c.kind) {
            EXPECT_EQ(loaded.jobs.size(), 1) << c.version;
            continue;
        }
        EXPECT_TRUE(loaded.jobs.isEmpty()) << c.version;
        EXPECT_EQ(set_aside(c.kind).size(), 1) << c.version;
        // A refused list must be gone from its own name, not just copied aside.
        EXPECT_FALSE(QFile::exists(file)) << c.version;
    }
}

// /dev/zero in a list showed "Missing", though it is there.
TEST_F(JobListStore, ASourceThatGaveNoJobSaysWhy) {
    const QString regular = folder + QStringLiteral("/not-media.avi");
    // The empty list file serves only as the source of the copy, giving a regular file without any
    // media in it.
    write_list("");
    QFile::copy(file, regular);
    const struct {
        QString source;
        int result;
        const char* status;
    } cases[] = {
        {folder + QStringLiteral("/gone.avi"), RESULT_SOURCE_GONE, "Missing"},
        {QStringLiteral("/dev/zero"), RESULT_SOURCE_NOT_A_FILE, "Not a regular file"},
        {folder, RESULT_SOURCE_NOT_A_FILE, "Not a regular file"},
        {regular, RESULT_SOURCE_GONE, "Missing"},
    };
    for (const auto& c : cases) {
        // Only things that exist without being regular files, here a device and a folder, give
        // RESULT_SOURCE_NOT_A_FILE. The empty regular file gives the same result as a path with
        // nothing there.
        EXPECT_EQ(missing_source_result(c.source), c.result) << c.source.toStdString();
        EXPECT_EQ(missing_source_status(c.result), QString(c.status)) << c.source.toStdString();
    }
    EXPECT_STREQ(result_code_text(RESULT_SOURCE_NOT_A_FILE), "The source is not a regular file!");
}

} // namespace
