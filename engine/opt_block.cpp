/*
 * Keeps a job's option lists, empties job blocks and turns result codes into messages. The list
 * functions share one linear search by exact name, and adding goes through removal, so a list
 * built with them holds each name once. A reset first releases what the block owns, in a set
 * order, and then puts the defaults back. A result message is the table's text for the code,
 * extended for some codes with details from the block.
 */
#include "opt_block.h"

#include "encoder_picture_limits.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <sys/wait.h>

namespace {

// Text that does not fit is cut to OPT_TEXT_SIZE - 1 characters and still terminated; null becomes
// an empty text.
void copy_option_text(char (&area)[OPT_TEXT_SIZE], const char* text) {
    std::snprintf(area, sizeof area, "%s", text ? text : "");
}

int find_option(const _Array<_OPT_BLOCK>& list, const char* name) {
    for (int i = 0; i < list.count(); ++i)
        if (std::strcmp(list[i].name, name) == 0)
            return i;
    return -1;
}

struct ResultCodeText {
    int code;
    const char* text;
};

// The row order is free, but result_text cuts the last character of the three texts it joins to a
// reason with a colon, so those must keep their full stop.
constexpr ResultCodeText result_code_texts[] = {
    {RESULT_EMPTY_OUTPUT_NAME, "The output filename can't be empty!"},
    {RESULT_NO_OUTPUT_FORMAT, "Unable for finding a suitable output format"},
    {RESULT_STREAM_ALLOC, "Could not alloc stream."},
    {RESULT_RC_OVERRIDE, "error parsing rc_override."},
    {RESULT_NO_STREAMS, "No audio or video streams available."},
    {RESULT_OUTPUT_OPEN, "Could not open output file."},
    {RESULT_OUTPUT_PARAMETERS, "Invalid encoding parameters."},
    {RESULT_NO_MATCHING_INPUT, "Could not find input stream matching output stream."},
    {RESULT_LOG_FILE, "Can't create log filename."},
    {RESULT_LOG_BUFFER, "Could not allocate log buffer"},
    {RESULT_NO_ENCODER, "Unsupported codec for output stream."},
    {RESULT_ENCODER_OPEN, "Error while opening codec for output stream - maybe incorrect "
                          "parameters such as bit_rate, rate, width or height"},
    {RESULT_NO_DECODER, "Unsupported codec for input stream"},
    {RESULT_DECODER_OPEN, "Error while opening codec for input stream"},
    {RESULT_WRITE_HEADER, "Could not write header for output file(incorrect codec parameters ?)"},
    {RESULT_CANCELLED, "The video converting was cancelled by the user"},
    {RESULT_NO_RESAMPLER, "Can't resample."},
    {RESULT_OUTPUT_IS_SOURCE, "The output file can't be the source file!"},
    {RESULT_START_PAST_END, "The start time is after the end of the source file!"},
    {RESULT_OUTPUT_WRITTEN, "An earlier job of the list has written this output file!"},
    {RESULT_SOURCE_GONE, "The source file is no longer there!"},
    {RESULT_SOURCE_CHANGED, "The source file has changed since it was added!"},
    {RESULT_TOO_MANY_FILES, "Too many open files!"},
    {RESULT_SOURCE_UNREADABLE, "The source file can't be opened!"},
    {RESULT_SOURCE_NOT_A_FILE, "The source is not a regular file!"},
    {RESULT_NO_SCALER, "Can't crop, pad or scale the picture."},
    {RESULT_PICTURE_TOO_LARGE, "The picture with its pad bands is too large!"},
    {RESULT_ENCODER_PICTURE_SIZE, "The video encoder can't take a picture of this size!"},
    {RESULT_VIDEO_QUALITY, "The video encoder does not take this quality (CRF) value!"},
    {RESULT_VIDEO_SPEED, "The video encoder does not know this speed preset!"},
    {RESULT_VIDEO_PROFILE, "The video encoder does not know this profile!"},
    {RESULT_VIDEO_LEVEL, "The video encoder does not know this level!"},
    {RESULT_VIDEO_BIT_DEPTH, "The video encoder has no 10-bit output!"},
    {RESULT_NEEDS_PICTURES, "The output format needs pictures, and the job has none."},
    {RESULT_NEEDS_SOUND, "The output format needs sound, and the job has none."},
    {RESULT_OUTPUT_WRITE, "The output file could not be written."},
    {RESULT_NOTHING_CONVERTED, "Nothing was converted: the source gave no pictures and no sound."},
    {RESULT_RC_EQUATION, "Invalid rate control equation."},
    {RESULT_VIDEO_ENCODER, "The video encoder failed."},
    {RESULT_AUDIO_ENCODER, "The audio encoder failed."},
    {RESULT_WORKER_ENDED, "The conversion stopped unexpectedly."},
};

} // namespace

void add_or_replace_option(_Array<_OPT_BLOCK>& list, const char* name, const char* value) {
    // The new entry is complete before the old one is removed, so `name` and `value` may point
    // into the entry being replaced.
    _OPT_BLOCK entry;
    copy_option_text(entry.name, name);
    copy_option_text(entry.value, value);
    // Searches for the name as stored, perhaps cut; with the uncut one, a long name would miss its
    // earlier entry and be listed twice. A replaced option moves to the end of the list.
    remove_option(list, entry.name);
    list.append(entry);
}

bool get_option(const _Array<_OPT_BLOCK>& list, const char* name, char* value) {
    const int index = find_option(list, name);
    if (index < 0)
        return false;
    // The whole area is copied, not just the text, so the caller's buffer needs OPT_TEXT_SIZE
    // bytes. A null `value` only asks whether the option is there.
    if (value)
        std::memcpy(value, list[index].value, OPT_TEXT_SIZE);
    return true;
}

bool contains_option(const _Array<_OPT_BLOCK>& list, const char* name) {
    return find_option(list, name) >= 0;
}

void remove_option(_Array<_OPT_BLOCK>& list, const char* name) {
    if (const int index = find_option(list, name); index >= 0)
        list.remove_at(index);
}

// Assigning a fresh block alone would release the old members in the order of their declaration;
// destroying first keeps the order that the containers need.
void reset_job_block(_JOB_BLOCK* job) {
    destroy_job_block(job);
    *job = _JOB_BLOCK{};
}

// Releases what the block owns and zeroes the matching counts, but leaves plain settings and the
// error fields as they are. A second call finds everything empty and does no harm.
void destroy_job_block(_JOB_BLOCK* job) {
    job->intra_matrix_text.clear();
    job->inter_matrix_text.clear();
    job->rc_override_text.clear();
    job->rc_equation.clear();
    job->title.clear();
    job->author.clear();
    job->copyright.clear();
    job->comment.clear();
    job->intra_matrix.reset();
    job->inter_matrix.reset();
    job->codec_options.reset();
    job->codec_option_names.clear();
    job->codec_option_count = 0;
    job->named_options.clear();
    job->private_codec_options.clear();
    job->encode_buffer.reset();
    // Output containers first: their encoders may still refer to the inputs' streams.
    for (auto& output : job->output_files)
        output.reset();
    job->output_file_count = 0;
    for (auto& input : job->opened_inputs)
        input.reset();
    for (auto& input : job->input_files)
        input.reset();
    job->input_file_count = 0;
}

void clear_parse_error(_JOB_BLOCK* job) {
    job->parse_error = 0;
    job->error_text[0] = '\0';
}

// Takes printf arguments. A later message replaces an earlier one, and one too long for
// `error_text` is cut.
void set_parse_error(_JOB_BLOCK* job, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(job->error_text, sizeof job->error_text, format, args);
    va_end(args);
    job->parse_error = 1;
}

bool copy_text(char (&area)[TEXT_SIZE], const char* text) {
    const int written = std::snprintf(area, sizeof area, "%s", text ? text : "");
    // snprintf returns the length the uncut text has, so TEXT_SIZE - 1 characters just fit and one
    // more gives false, with the cut text left in `area`.
    return written < TEXT_SIZE;
}

// Fixed-point conversion with weights scaled by 1024; those of Y add up to 1024 and those of U and
// V to 0, so greys give 128 for both. Pure red, 0x0000ff, gives Y 76, U 85 and V 255. Rounding U
// and V with 511 keeps them in a byte: with 512, that V would be 131072 >> 10, plus 128, which is
// 256.
std::array<int, 3> pad_color_to_yuv(int color) {
    // Red is in the lowest byte and blue in the third; the top byte is ignored.
    const int r = color & 0xff;
    const int g = (color >> 8) & 0xff;
    const int b = (color >> 16) & 0xff;
    // >> 10 is a floor division by 1024, also for the negative sums of U and V.
    return {(306 * r + 601 * g + 117 * b + 512) >> 10,
            ((512 * b - 173 * r - 339 * g + 511) >> 10) + 128,
            ((512 * r - 429 * g - 83 * b + 511) >> 10) + 128};
}

const char* result_code_text(int code) {
    for (const auto& entry : result_code_texts)
        if (entry.code == code)
            return entry.text;
    // A code without a row still gets a text, so callers never receive null.
    return "Unknown Error.";
}

// `buffer` must hold TEXT_SIZE bytes; longer messages are cut.
void result_text(const _JOB_BLOCK* job, char* buffer) {
    if (job->error_code == RESULT_WORKER_ENDED) {
        // This is a raw wait status, not an exit code, so it has to be taken apart with the wait
        // macros: a worker that returned 3 gives "exit status 3", a killed one the name of its
        // signal.
        const int status = job->worker_end_status;
        char how[64];
        if (WIFSIGNALED(status))
            std::snprintf(how, sizeof how, "%s", strsignal(WTERMSIG(status)));
        else
            std::snprintf(how, sizeof how, "exit status %d", WEXITSTATUS(status));
        std::snprintf(buffer, TEXT_SIZE, "The conversion stopped unexpectedly (%s).", how);
        return;
    }
    if (job->error_code == RESULT_ENCODER_PICTURE_SIZE) {
        std::snprintf(buffer, TEXT_SIZE, "%s %s", result_code_text(job->error_code),
                      job_picture_problem(*job).c_str());
        return;
    }
    const int code = job->error_code;
    // These texts end in the reason after a colon; result 7's text is followed by it.
    const bool colon =
        code == RESULT_OUTPUT_WRITE || code == RESULT_VIDEO_ENCODER || code == RESULT_AUDIO_ENCODER;
    // Only a negative `write_error` is a library error code, and only four results show it;
    // everything else gets the table's text alone.
    if (job->write_error >= 0 || (!colon && code != RESULT_OUTPUT_OPEN)) {
        std::snprintf(buffer, TEXT_SIZE, "%s", result_code_text(code));
        return;
    }
    char reason[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(job->write_error, reason, sizeof reason);
    const std::string_view text = result_code_text(code);
    // The precision drops the full stop: "The video encoder failed." becomes "The video encoder
    // failed: " and the reason. The text for a failed output open keeps its full stop, and the
    // reason follows as a sentence of its own.
    if (colon)
        std::snprintf(buffer, TEXT_SIZE, "%.*s: %s", static_cast<int>(text.size() - 1), text.data(),
                      reason);
    else
        std::snprintf(buffer, TEXT_SIZE, "%s %s", text.data(), reason);
}
