#include "converter_thread.h"

#include "option_parsers.h"
#include "psp_thumbnails.h"
#include "transcoder.h"

#include <chrono>
#include <cstdio>
#include <filesystem>

namespace {

constexpr auto pause_step = std::chrono::milliseconds(100);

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

bool duration_known(const _JOB_BLOCK* job) {
    return job->input_file_count > 0 && job->input_files[0] &&
           job->input_files[0]->duration != AV_NOPTS_VALUE;
}

// What tags the job's lines in the codec log: its source's file name.
std::string job_name(const _JOB_BLOCK* job) {
    const std::vector<std::string> sources = job_sources(job);
    return sources.empty() ? std::string() : std::filesystem::path(sources[0]).filename().string();
}

} // namespace

TVideoConverterThread::TVideoConverterThread(const _CONVERTER_OWNER& owner)
    : owner_form(owner), worker([this] { Execute(); }) {}

TVideoConverterThread::~TVideoConverterThread() {
    stop_request = 1;
    wait();
}

void TVideoConverterThread::wait() {
    if (worker.joinable())
        worker.join();
}

void TVideoConverterThread::synchronise(void (TVideoConverterThread::*step)()) {
    owner_form.dispatcher->run_synchronised([this, step] { (this->*step)(); });
}

void TVideoConverterThread::Execute() {
    if (owner_form.job_list && owner_form.dispatcher) {
        next_index = 0;
        while (stop_request == 0) {
            if (pause_request == 1) {
                std::this_thread::sleep_for(pause_step);
                continue;
            }
            synchronise(&TVideoConverterThread::pick_next_job);
            if (!active_job)
                break;
            synchronise(&TVideoConverterThread::prepare_job);
            run_job();
            synchronise(&TVideoConverterThread::finish_job);
            ++next_index;
        }
    }
    if (owner_form.on_finished)
        owner_form.on_finished();
}

void TVideoConverterThread::run_job() {
    // Two jobs of one list may be given the same output name (sources of the same name in
    // different folders): the later one would replace a file the list has just reported done.
    if (names_a_file_of(active_job->output_file_name, written_outputs)) {
        active_job->error_code = RESULT_OUTPUT_WRITTEN;
        return;
    }
    open_job_output(active_job, other_sources);
    if (active_job->error_code != RESULT_SUCCESS)
        return;
    _RUN_CONTROL control;
    control.stop_request = &stop_request;
    control.pause_request = &pause_request;
    control.codec_log = owner_form.codec_log;
    control.codec_log_block = codec_log_block;
    control.saved_log_handler = owner_form.saved_log_handler;
    control.show_progress = [this](const char* text) {
        std::snprintf(status_text, sizeof status_text, "%s", text);
        synchronise(&TVideoConverterThread::show_progress);
    };
    run_transcode(active_job, control);
}

void TVideoConverterThread::pick_next_job() {
    active_job = nullptr;
    TConverterJobList& list = *owner_form.job_list;
    for (int row = next_index; row < list.row_count(); ++row) {
        _JOB_BLOCK* job = list.row_job(row);
        if (job && list.row_checked(row)) {
            active_job = job;
            next_index = row;
            collect_other_sources();
            return;
        }
    }
}

// The sources of every other row, whatever its state or check box: each is a user's file,
// so this job must not write over any of them.
void TVideoConverterThread::collect_other_sources() {
    other_sources.clear();
    const TConverterJobList& list = *owner_form.job_list;
    for (int row = 0; row < list.row_count(); ++row) {
        const _JOB_BLOCK* job = list.row_job(row);
        if (!job || job == active_job)
            continue;
        for (std::string& source : job_sources(job))
            other_sources.push_back(std::move(source));
    }
}

void TVideoConverterThread::prepare_job() {
    _JOB_BLOCK* job = active_job;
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
    job->state = JOB_CONVERTING;
    status_text[0] = '\0'; // the last line of the job before is not this job's
    if (owner_form.codec_log)
        codec_log_block = open_codec_log_block(*owner_form.codec_log, job_name(job));
    show_progress();
}

void TVideoConverterThread::finish_job() {
    _JOB_BLOCK* job = active_job;
    if (!job)
        return;
    job->start_cut_time = 0;
    // Closing the container writes nothing more: the run has already written the trailer.
    // A file that never got its header is still under its temporary name and goes.
    for (auto& output : job->output_files)
        output.reset();
    job->output_file_count = 0;
    if (job->error_code == RESULT_SUCCESS)
        written_outputs.emplace_back(job->output_file_name);
    // Whatever the result: the console shows a picture for every file it gets.
    if (job->make_psp_thumbnail)
        make_thumbnail(job->output_file_name, std::nullopt, PSP_THUMBNAIL_WIDTH, nullptr,
                       PSP_THUMBNAIL_HEIGHT);
    job->state = JOB_FINISHED;
    owner_form.job_list->set_row_icon(job, ROW_ICON_IDLE);
    owner_form.job_list->redraw_row(job);
    show_progress();
}

void TVideoConverterThread::show_progress() {
    TConverterProgressView* view = owner_form.progress_view;
    _JOB_BLOCK* job = active_job;
    _GAUGE_STATE gauge;
    if (job) {
        gauge.show_percent = true;
        if (!duration_known(job)) {
            const int seconds = job->progress_seconds;
            gauge.show_text = true;
            gauge.show_percent = false;
            std::snprintf(gauge.text, sizeof gauge.text, "%02d:%02d:%02d", seconds / 3600,
                          (seconds / 60) % 60, seconds % 60);
        } else {
            gauge.maximum = static_cast<int>(job->input_files[0]->duration / AV_TIME_BASE);
            gauge.value = job->progress_seconds;
        }
    }
    if (view)
        view->show_gauge(gauge);
    if (!job)
        return;
    if (job->state == JOB_CONVERTING) {
        const int frame = job->animation_counter % ROW_ICON_BUSY_COUNT;
        owner_form.job_list->set_row_icon(job, ROW_ICON_BUSY_FIRST + frame);
        job->animation_counter = job->animation_counter + 1;
        owner_form.job_list->redraw_row(job);
        if (view)
            view->show_status(status_text, status_colour::black);
    } else {
        owner_form.job_list->set_row_icon(job, ROW_ICON_IDLE);
    }
}

void TVideoConverterThread::result_text(const _JOB_BLOCK* job, char* buffer) {
    ::result_text(job, buffer);
}
