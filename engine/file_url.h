#pragma once

// Every name a user gives names a file, never one of the media library's protocols.

#include <string>

// The URL under which the library opens the file `name`: "file:" and its absolute path.
// Without it the library takes the text before a colon for a protocol ("10:30.avi",
// "concat:x.avi", "file:x"). The file protocol takes the rest as it stands ('%', '?' and
// '#' included), so nothing is escaped. An empty name stays empty.
std::string file_url(const std::string& name);
