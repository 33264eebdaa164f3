#pragma once

// Source files become jobs: the file is opened and probed, a fresh block takes the source's
// picture and sound parameters and its opened container, then the output profile and a
// default output name. Failures come back as the message the user is shown.

#include "opt_block.h"
#include "output_profiles.h"

#include <memory>
#include <string>

extern "C" {
#include <libavcodec/codec_par.h>
#include <libavformat/avio.h>
}

// A job, or the reason there is none.
struct _PROBE_RESULT {
    std::unique_ptr<_JOB_BLOCK> job;
    // "Failed to open video file!", "<path>: could not find codec parameters\n" or
    // "Too many open files!"
    std::string message;
    // Refused before it was opened, or given up (see source_prober.h): `message` says why.
    bool not_opened = false;
};

// The name of one stream's codec as the job list and its menus show it (at most 31
// characters) and whether it is a codec the library knows.
struct _STREAM_CODEC_NAME {
    char name[32] = {};
    bool known = false;
};

_STREAM_CODEC_NAME stream_codec_name(const AVCodecParameters* parameters);
// A codec tag as text: "%c%c%c%c / 0x%04X" when its four bytes (lowest first) are printable,
// else "0x%04x".
std::string codec_tag_text(uint32_t tag);

// Opens and probes the source; the job keeps what was learnt of it as `input_files` entry 0,
// with the file closed. When the process may open no further file the message says so.
// `interrupt`, when given, may end the open and the probe early.
_PROBE_RESULT probe_source(const char* source_path, const AVIOInterruptCB* interrupt = nullptr);

// Runs the profile's preset on the job (`make_psp_thumbnail` cleared first), then gives it
// the default output name. A profile without a preset changes nothing.
void apply_profile(const OutputProfile* profile, _JOB_BLOCK* job, const char* default_output_dir);

// `output_file_name` = the default folder + the base name of the job's current output name
// (or of its source) + "." + the profile's extension. An empty folder gives a bare name.
// Returns false, leaving the name as it was, when the job has neither name nor source or
// when the result would not fit the 1024-character field.
bool make_default_output_name(_JOB_BLOCK* job, const OutputProfile* profile,
                              const char* default_output_dir);

// probe_source, apply_profile and make_default_output_name; adding the job's row is the
// caller's part.
_PROBE_RESULT create_job(const char* source_path, const OutputProfile* profile,
                         const char* default_output_dir,
                         const AVIOInterruptCB* interrupt = nullptr);
