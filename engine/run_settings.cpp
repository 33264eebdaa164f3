#include "run_settings.h"

#include "named_option.h"
#include "option_parsers.h"

namespace {

// The matrix follows its text: none without a text or when the text does not parse (the
// parser's message is dropped, as nobody would see it).
void load_matrix(_JOB_BLOCK* job, const std::string& text,
                 std::unique_ptr<std::array<uint16_t, 64>>& matrix) {
    matrix.reset();
    if (text.empty())
        return;
    auto parsed = std::make_unique<std::array<uint16_t, 64>>();
    if (parse_matrix(job, text.c_str(), *parsed))
        matrix = std::move(parsed);
    else
        clear_parse_error(job);
}

} // namespace

void prepare_run_settings(_JOB_BLOCK* job) {
    job->error_code = RESULT_SUCCESS;
    job->pad_yuv = pad_color_to_yuv(job->pad_color);
    load_matrix(job, job->intra_matrix_text, job->intra_matrix);
    load_matrix(job, job->inter_matrix_text, job->inter_matrix);
    for (const _OPT_BLOCK& option : job->named_options)
        apply_named_option(job, option.name, option.value);
    job->video_size = 0;
    job->audio_size = 0;
    job->extra_size = 0;
    job->frames_duplicated = 0;
    job->frames_dropped = 0;
    job->progress_seconds = 0;
}
