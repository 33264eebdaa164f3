#pragma once

#include "ffmpeg_ptr.h"

#include <string>
#include <vector>

// One output stream of a running job: the container's stream and the encoder context that
// belongs to it (streams of today's library no longer carry a codec context).
struct _OUTPUT_STREAM {
    AVStream* stream = nullptr;
    const AVCodec* encoder = nullptr; // may be null: reported when transcoding is set up
    CodecContextPtr encoder_context;
    // Quality given to every picture sent to a constant-quantiser encoder (lambda units);
    // today's encoders read it from the frame, not from `global_quality`.
    int frame_quality = 0;
};

// One output container with its streams, from output set-up until the job finishes.
// The file is written under a temporary name in the output's folder (see temporary_output.h)
// and takes its final name only once it is complete, its trailer written and the file
// closed: a job that fails, or a run that is killed, leaves an older file of that name as it
// was and nothing that looks like a finished output.
struct _OUTPUT_FILE {
    _OUTPUT_FILE() = default;
    _OUTPUT_FILE(const _OUTPUT_FILE&) = delete;
    _OUTPUT_FILE& operator=(const _OUTPUT_FILE&) = delete;
    // Closes the file; one still under its temporary name is removed.
    ~_OUTPUT_FILE();

    OutputContextPtr container;
    std::vector<_OUTPUT_STREAM> streams;
    // The cover of a sound file, written once the header is: packets of the container's
    // attached-picture streams, which have no encoder.
    std::vector<PacketPtr> cover_art;
    std::string temporary_name; // empty once the file has its final name, or without a file
};

// Opens the container's file under a new temporary name next to `final_name`, once the
// temporary files that killed runs left in that folder are gone; a missing folder is made
// first, with the folders above it. 0, or the library's error code for the system's reason
// it could not: `final_name` is a folder, or cannot be written, or its folder takes no new
// file (then an older file of that name stays as it was). A device or pipe of that name is
// written to directly, with `interrupt` as its interrupt callback, as its opening and writing
// may wait for a reader.
int open_output_file(_OUTPUT_FILE& file, const char* final_name, AVIOInterruptCB interrupt);

// Flushes and closes the container's file: 0, or the library's error code of the first write
// that failed or of the close. Nothing to close gives 0.
int close_output_file(_OUTPUT_FILE& file);

// Gives the closed file its final name, replacing any file of that name (read-only too), with
// the file synced to the disk before and its folder after: 0, or the library's error code for
// the system's reason it could not.
int put_output_in_place(_OUTPUT_FILE& file, const char* final_name);
