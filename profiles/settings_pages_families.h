#pragma once

// The page families: which containers, video encoders and audio encoders the settings
// pages offer for a profile, taken from what the media library registers. Each family's
// lists are built at its first use and kept for the life of the program.

#include "output_profiles.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <span>
#include <vector>

struct PageFamilyLists {
    std::vector<const AVOutputFormat*> containers;
    std::vector<const AVCodec*> video_encoders;
    std::vector<const AVCodec*> audio_encoders;
    std::span<const char* const> targets; // empty: the target list is disabled
    bool audio_only = false;              // "Disable Video" checked and disabled
    bool short_audio_bitrates = false;    // audio bit rates end at "320"
};

const PageFamilyLists& page_family_lists(PageFamily family);

// Every registered output format, sorted by short name in byte order, each name once (the
// first registered format of a name), names above "000" only.
std::vector<const AVOutputFormat*> all_output_formats();
