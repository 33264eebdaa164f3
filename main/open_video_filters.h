#pragma once

// The filter list of the open dialog for source files, in its order; the first entry is
// the default. The filter only narrows what the dialog shows: the probe decides what
// becomes a job.

#include <QStringList>
#include <span>

struct _OPEN_FILTER {
    const char* name;
    const char* patterns; // separated by ';'
};

std::span<const _OPEN_FILTER> open_video_filters();

// The entries in the form QFileDialog parses: "name (pattern pattern ...)", with a name's own
// parenthesised pattern list left out so that the patterns are not shown twice.
QStringList open_video_name_filters();

// The patterns of "All Supported Files", the first entry: the files a folder adds.
QStringList supported_file_patterns();
