#include "file_contents.h"
#include "media_fixtures.h"
#include "named_file.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace kivo::test;

namespace {

// A new file takes the name: what had it before keeps its bytes elsewhere or is gone.
void replace_file(const fs::path& name) {
    write_file(name.string() + ".new", "replacement");
    fs::rename(name.string() + ".new", name);
}

} // namespace

TEST(NamedFile, ANameIsOneOfTheFilesAsTheyAreWhenChecked) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> after_taking; // in the folder
        const char* checked;
        bool expected;
    };
    const auto nothing = [](const fs::path&) {};
    const Case cases[] = {
        {"the name itself", nothing, "taken.avi", true},
        {"another spelling", nothing, "sub/../taken.avi", true},
        {"a hard link", [](const fs::path& d) { fs::create_hard_link(d / "taken.avi", d / "l"); },
         "l", true},
        {"a link", [](const fs::path& d) { fs::create_symlink(d / "taken.avi", d / "l"); }, "l",
         true},
        {"another file", nothing, "other.avi", false},
        {"no file", nothing, "missing.avi", false},
        // Replaced while the list runs: the file of that name now is the one to keep.
        {"replaced", [](const fs::path& d) { replace_file(d / "taken.avi"); }, "taken.avi", true},
        {"replaced, by another spelling", [](const fs::path& d) { replace_file(d / "taken.avi"); },
         "sub/../taken.avi", true},
        {"replaced, then linked",
         [](const fs::path& d) {
             replace_file(d / "taken.avi");
             fs::create_hard_link(d / "taken.avi", d / "l");
         },
         "l", true},
        {"made after it was taken", [](const fs::path& d) { write_file(d / "later.avi", "new"); },
         "later.avi", true},
        // Moved away, the file is no longer of that name; the new one of that name is.
        {"moved away",
         [](const fs::path& d) {
             fs::rename(d / "taken.avi", d / "moved.avi");
             write_file(d / "taken.avi", "new");
         },
         "moved.avi", false},
    };
    for (const Case& c : cases) {
        const fs::path folder = make_temp_dir("named-file");
        fs::create_directory(folder / "sub");
        write_file(folder / "taken.avi", "source");
        write_file(folder / "other.avi", "other");
        const _NAMED_FILE taken = take_named_file((folder / "taken.avi").string());
        const _NAMED_FILE later = take_named_file((folder / "later.avi").string());
        c.after_taking(folder);
        EXPECT_EQ(names_one_of_files((folder / c.checked).string(), {&taken, &later}), c.expected)
            << c.what;
        fs::remove_all(folder);
    }
}
