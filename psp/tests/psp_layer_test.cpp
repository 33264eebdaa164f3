// The pieces under the transfer window: drive identity, mountinfo, console names and the
// chunked copy.

#include "file_contents.h"
#include "media_fixtures.h"
#include "psp_console_layout.h"
#include "psp_file_copy.h"
#include "psp_volumes.h"

#include <QTest>
#include <filesystem>

namespace fs = std::filesystem;
using kivo::test::file_bytes;
using kivo::test::write_file;

namespace {

// The factor 7 repeats its sequence every 256 bytes, and i / 4096 shifts it by one for each block
// of 4096: byte 0 is 0, byte 4096 is 1. Neighbouring blocks that were swapped or written twice
// therefore show in a comparison.
std::string pattern_bytes(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7 + i / 4096) & 0xff);
    return bytes;
}

} // namespace

// Qt Test runs each private slot as a test of its own, except those ending in _data: these fill a
// table, and the slot of the same name without the ending then runs once for each row.
class TPSPLayerTest : public QObject {
    Q_OBJECT
private slots:
    void console_identity_data();
    void console_identity();
    void first_console_wins();
    void mountinfo_lines();
    void system_volumes_are_read();
    void next_name_takes_the_first_free_number();
    void console_folders_are_made_when_missing();
    void console_folders_refuse_a_file_in_the_way();
    void space_shortage_text_data();
    void space_shortage_text();
    void files_take_whole_allocation_units_data();
    void files_take_whole_allocation_units();
    void stick_space_is_the_systems();
    void mount_points_are_told_from_folders();
    void chunked_copy_replaces_the_target_when_complete();
    void abandoned_copy_leaves_nothing();
    void copy_of_a_missing_source_leaves_nothing();
};

void TPSPLayerTest::console_identity_data() {
    QTest::addColumn<QString>("vendor");
    QTest::addColumn<QString>("product");
    QTest::addColumn<bool>("console");
    QTest::newRow("upper case") << "SONY"
                                << "PSP" << true;
    QTest::newRow("lower case") << "sony"
                                << "psp" << true;
    // Only the beginnings are compared, so padding and a longer product name do not matter.
    QTest::newRow("padded as INQUIRY answers") << "SONY    "
                                               << "PSP Memory Stick" << true;
    QTest::newRow("other product") << "SONY"
                                   << "Storage Media" << false;
    QTest::newRow("other vendor") << "SanDisk"
                                  << "PSP" << false;
    // is_psp_identity trims nothing itself; removable_volume has trimmed the texts it stores.
    QTest::newRow("leading space") << " SONY"
                                   << "PSP" << false;
    QTest::newRow("vendor too short") << "SON"
                                      << "PSP" << false;
    // The identity given to a silent drive must never pass for the console's.
    QTest::newRow("no answer") << UNKNOWN_DRIVE_IDENTITY << "" << false;
}

void TPSPLayerTest::console_identity() {
    QFETCH(QString, vendor);
    QFETCH(QString, product);
    QFETCH(bool, console);
    QCOMPARE(is_psp_identity(vendor.toStdString(), product.toStdString()), console);
}

void TPSPLayerTest::first_console_wins() {
    // A drive that is no console comes first and two consoles follow, so the result shows both
    // that the search goes past other drives and that it stops at the first match.
    const std::vector<_PSP_VOLUME> volumes = {
        {"/media/stick", "STICK", "Generic", "Flash Disk"},
        {"/media/first", "", "sony", "psp"},
        {"/media/second", "", "SONY", "PSP"},
    };
    const std::optional<_PSP_VOLUME> console = find_psp_volume(volumes);
    QVERIFY(console);
    QCOMPARE(console->mount_point, std::string("/media/first"));
    QVERIFY(!find_psp_volume({volumes[0]}));
    QVERIFY(!find_psp_volume({}));
}

void TPSPLayerTest::mountinfo_lines() {
    // The doubled backslash puts a single one into the line, as the kernel writes a space in a
    // mount point.
    const std::optional<_MOUNT_ENTRY> stick = parse_mountinfo_line(
        "36 35 8:17 / /media/user/MY\\040STICK rw,nosuid,relatime shared:1 - vfat /dev/sdb1 rw");
    QVERIFY(stick);
    QCOMPARE(stick->major, 8u);
    QCOMPARE(stick->minor, 17u);
    QCOMPARE(stick->mount_point, std::string("/media/user/MY STICK"));
    // The empty line fails when the fields are split; the next one has enough fields but no number
    // where major:minor belongs.
    QVERIFY(!parse_mountinfo_line(""));
    QVERIFY(!parse_mountinfo_line("36 35 garbage / /mnt rw - ext4 /dev/sda1 rw"));
}

void TPSPLayerTest::system_volumes_are_read() {
    // Whatever this machine has mounted, every drive listed is a folder.
    for (const _PSP_VOLUME& volume : list_removable_volumes())
        QVERIFY(fs::is_directory(volume.mount_point));
}

void TPSPLayerTest::next_name_takes_the_first_free_number() {
    const fs::path folder = kivo::test::make_temp_dir("psp-names");
    QCOMPARE(next_psp_file_name(folder.string()), (folder / "M4V00001.MP4").string());
    write_file(folder / "M4V00001.MP4", "1");
    write_file(folder / "M4V00003.MP4", "3");
    // With 1 and 3 taken the gap at 2 is filled; once 2 is taken as well, 4 is the next. The
    // number is thus the smallest unused one, not one past the highest.
    QCOMPARE(next_psp_file_name(folder.string()), (folder / "M4V00002.MP4").string());
    write_file(folder / "M4V00002.MP4", "2");
    QCOMPARE(next_psp_file_name(folder.string()), (folder / "M4V00004.MP4").string());
    fs::remove_all(folder);
}

void TPSPLayerTest::console_folders_are_made_when_missing() {
    const fs::path stick = kivo::test::make_temp_dir("psp-stick");
    QVERIFY(make_psp_folders(stick.string()));
    QVERIFY(fs::is_directory(stick / "MP_ROOT" / "100MNV01"));
    QVERIFY(make_psp_folders(stick.string())); // already there
    // MP_ROOT below an empty path would be relative to the working folder, so an empty path must
    // be refused.
    QVERIFY(!make_psp_folders(""));
    fs::remove_all(stick);
}

void TPSPLayerTest::console_folders_refuse_a_file_in_the_way() {
    const fs::path stick = kivo::test::make_temp_dir("psp-stick");
    write_file(stick / "MP_ROOT", "a file");
    QVERIFY(!make_psp_folders(stick.string()));
    // The same obstacle one level down: MP_ROOT is now a proper folder, but a file holds the name
    // of the video folder inside it.
    fs::remove(stick / "MP_ROOT");
    fs::create_directory(stick / "MP_ROOT");
    write_file(stick / "MP_ROOT" / "100MNV01", "a file");
    QVERIFY(!make_psp_folders(stick.string()));
    fs::remove_all(stick);
}

void TPSPLayerTest::space_shortage_text_data() {
    QTest::addColumn<qulonglong>("needed");
    QTest::addColumn<qulonglong>("available");
    QTest::addColumn<QString>("text");
    const qulonglong megabyte = 1024 * 1024;
    // An exact fit counts as fitting, and an empty text means that there is no shortage.
    QTest::newRow("fits exactly") << 10 * megabyte << 10 * megabyte << "";
    QTest::newRow("nothing to copy") << 0ull << 0ull << "";
    // Needed rounds up and free rounds down, so the two never read the same.
    QTest::newRow("one byte more")
        << 10 * megabyte + 1 << 10 * megabyte
        << "not enough space on the memory stick: 11 MB needed, 10 MB free";
    // Half a megabyte needed is rounded up to 1 MB.
    QTest::newRow("a full stick") << megabyte / 2 << 0ull
                                  << "not enough space on the memory stick: 1 MB needed, 0 MB free";
    // 5000 MB are 5242880000 bytes, more than 32 bits can hold. The 7 spare bytes on the free side
    // are rounded away.
    QTest::newRow("beyond 4 GB")
        << 5000 * megabyte << 4095 * megabyte + 7
        << "not enough space on the memory stick: 5000 MB needed, 4095 MB free";
}

void TPSPLayerTest::space_shortage_text() {
    QFETCH(qulonglong, needed);
    QFETCH(qulonglong, available);
    QFETCH(QString, text);
    QCOMPARE(QString::fromStdString(stick_space_shortage(needed, available)), text);
}

void TPSPLayerTest::files_take_whole_allocation_units_data() {
    QTest::addColumn<qulonglong>("size");
    QTest::addColumn<qulonglong>("unit");
    QTest::addColumn<qulonglong>("taken");
    QTest::newRow("an empty file takes no cluster") << 0ull << 1024ull << 0ull;
    QTest::newRow("one byte") << 1ull << 1024ull << 1024ull;
    QTest::newRow("a whole cluster") << 1024ull << 1024ull << 1024ull;
    // 4176000 / 1024 is 4078.125, so 4079 clusters are taken: 4079 * 1024 = 4176896.
    QTest::newRow("a video") << 4176000ull << 1024ull << 4176896ull;
    QTest::newRow("a thumbnail on FAT32") << 5702ull << 32768ull << 32768ull;
    // A unit of 1 leaves the size as it is; stick_space_of gives this unit for a folder it cannot
    // measure.
    QTest::newRow("no unit known") << 5702ull << 1ull << 5702ull;
    // One byte past 2^33 takes a whole further cluster of 32768 bytes, and the sum must not be cut
    // to 32 bits.
    QTest::newRow("beyond 4 GB") << (1ull << 33) + 1 << 32768ull << (1ull << 33) + 32768;
}

void TPSPLayerTest::files_take_whole_allocation_units() {
    QFETCH(qulonglong, size);
    QFETCH(qulonglong, unit);
    QFETCH(qulonglong, taken);
    // QCOMPARE wants the same type on both sides, hence the cast.
    QCOMPARE(static_cast<qulonglong>(space_taken(size, unit)), taken);
}

void TPSPLayerTest::stick_space_is_the_systems() {
    const fs::path folder = kivo::test::make_temp_dir("psp-space");
    const _STICK_SPACE space = stick_space_of(folder.string());
    // A unit that a file system hands out is a power of two.
    QVERIFY(space.unit >= 512 && (space.unit & (space.unit - 1)) == 0);
    // UINTMAX_MAX is the value for a space that is not known, so a real folder must stay below it.
    QVERIFY(space.available > 0 && space.available < UINTMAX_MAX);
    fs::remove_all(folder);
    // The folder has just been removed and cannot be measured any more. Its space then reads as
    // unlimited and its unit as 1.
    const _STICK_SPACE unknown = stick_space_of((folder / "gone").string());
    QCOMPARE(unknown.available, UINTMAX_MAX);
    QCOMPARE(unknown.unit, std::uintmax_t(1));
}

void TPSPLayerTest::mount_points_are_told_from_folders() {
    QVERIFY(is_mount_point("/"));
    // /proc is a mount of its own, while /proc/self lies inside that mount.
    QVERIFY(is_mount_point("/proc"));
    QVERIFY(!is_mount_point("/proc/self"));
    const fs::path folder = kivo::test::make_temp_dir("psp-mount");
    QVERIFY(!is_mount_point(folder.string()));
    write_file(folder / "file", "not a folder");
    QVERIFY(!is_mount_point((folder / "file").string()));
    fs::remove_all(folder);
    // A path that no longer exists is not a mount point either.
    QVERIFY(!is_mount_point(folder.string()));
}

void TPSPLayerTest::chunked_copy_replaces_the_target_when_complete() {
    const fs::path folder = kivo::test::make_temp_dir("psp-copy");
    // Two full chunks and a rest of 123 bytes, so the last chunk is a short one.
    const std::string bytes = pattern_bytes(TChunkedFileCopy::CHUNK_SIZE * 2 + 123);
    write_file(folder / "source.mp4", bytes);
    write_file(folder / "target.mp4", "an older file");

    TChunkedFileCopy copy;
    QVERIFY(copy.start((folder / "source.mp4").string(), (folder / "target.mp4").string()));
    QCOMPARE(copy.total_bytes(), static_cast<int64_t>(bytes.size()));
    int chunks = 0;
    TChunkedFileCopy::Step step;
    // Each of the three chunks is answered with "more"; "complete" comes from a fourth call, which
    // is why the count below is 3.
    while ((step = copy.copy_next_chunk()) == TChunkedFileCopy::Step::more) {
        ++chunks;
        // The older file stays whole until the copy is complete.
        QCOMPARE(file_bytes(folder / "target.mp4"), std::string("an older file"));
    }
    QCOMPARE(step, TChunkedFileCopy::Step::complete);
    QCOMPARE(chunks, 3);
    QCOMPARE(copy.bytes_done(), static_cast<int64_t>(bytes.size()));
    QVERIFY(file_bytes(folder / "target.mp4") == bytes);
    QVERIFY(!fs::exists(TChunkedFileCopy::temporary_name((folder / "target.mp4").string())));

    write_file(folder / "empty.mp4", "");
    // The same object is started again after a finished copy. An empty source has no chunk to
    // report, so its first call completes and still makes the target.
    QVERIFY(copy.start((folder / "empty.mp4").string(), (folder / "empty copy.mp4").string()));
    QCOMPARE(copy.copy_next_chunk(), TChunkedFileCopy::Step::complete);
    QVERIFY(fs::exists(folder / "empty copy.mp4"));
    fs::remove_all(folder);
}

void TPSPLayerTest::abandoned_copy_leaves_nothing() {
    const fs::path folder = kivo::test::make_temp_dir("psp-copy");
    write_file(folder / "source.mp4", pattern_bytes(TChunkedFileCopy::CHUNK_SIZE * 3));
    const std::string target = (folder / "target.mp4").string();
    {
        TChunkedFileCopy copy;
        QVERIFY(copy.start((folder / "source.mp4").string(), target));
        // One chunk of three is written, so the copy is under way and its temporary file exists.
        QCOMPARE(copy.copy_next_chunk(), TChunkedFileCopy::Step::more);
        QVERIFY(fs::exists(TChunkedFileCopy::temporary_name(target)));
        // The temporary file must be gone as soon as abandon returns, while the object is still
        // alive.
        copy.abandon();
        QVERIFY(!fs::exists(TChunkedFileCopy::temporary_name(target)));
    }
    {
        TChunkedFileCopy copy; // dropped half-way
        // No abandon here: leaving the block destroys the object, and the checks after it expect
        // the destructor to have removed the temporary file.
        QVERIFY(copy.start((folder / "source.mp4").string(), target));
        QCOMPARE(copy.copy_next_chunk(), TChunkedFileCopy::Step::more);
    }
    QVERIFY(!fs::exists(target));
    QVERIFY(!fs::exists(TChunkedFileCopy::temporary_name(target)));
    fs::remove_all(folder);
}

void TPSPLayerTest::copy_of_a_missing_source_leaves_nothing() {
    const fs::path folder = kivo::test::make_temp_dir("psp-copy");
    TChunkedFileCopy copy;
    // Each failure says why, in the system's words.
    QVERIFY(!copy.start((folder / "missing.mp4").string(), (folder / "target.mp4").string()));
    QCOMPARE(copy.failure(), std::string("No such file or directory"));
    QVERIFY(!copy.start(folder.string(), (folder / "target.mp4").string())); // a folder
    QCOMPARE(copy.failure(), std::string("Is a directory"));
    // After a refused start there is nothing to copy, and asking for a chunk reports the failure
    // again.
    QCOMPARE(copy.copy_next_chunk(), TChunkedFileCopy::Step::failed);
    QVERIFY(fs::is_empty(folder));
    // The source is in order this time, so the failure that follows comes from the target's
    // missing folder.
    write_file(folder / "source.mp4", "video");
    QVERIFY(
        !copy.start((folder / "source.mp4").string(), (folder / "no/such/target.mp4").string()));
    QCOMPARE(copy.failure(), std::string("No such file or directory"));
    QCOMPARE(fs::directory_iterator(folder)->path().filename().string(), std::string("source.mp4"));
    fs::remove_all(folder);
}

// No widgets are used, so the tests run without a display.
QTEST_GUILESS_MAIN(TPSPLayerTest)
#include "psp_layer_test.moc"
