#pragma once

// The recipes of the media fixtures, one row each in fixture_recipes.cpp: the arguments of the
// ffmpeg tool that make the file, or a text for a file that is not media.

#include <string>
#include <vector>

namespace kivo::test {

struct FixtureRecipe {
    std::string
        name; // the file in the fixture folder; for media, its extension picks the container
    // The ffmpeg tool's arguments before the output file. An argument "fixture:NAME" stands
    // for the path of the fixture NAME, made first.
    std::vector<std::string> arguments;
    const char* text = nullptr; // when set, the file is this text
};

// The recipe of the fixture `name`; null when the table has none.
const FixtureRecipe* find_fixture_recipe(const std::string& name);

} // namespace kivo::test
