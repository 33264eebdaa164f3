#include "converter_thread.h"

#include "io_interrupt.h"
#include "job_source.h"
#include "output_setup.h"
#include "run_settings.h"
#include "transcoder.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>

namespace {

constexpr auto pause_step = std::chrono::milliseconds(100);

bool duration_known(const _JOB_BLOCK* job) {
    return job->input_file_count > 0 && job->input_files[0] &&
           job->input_files[0]->duration != AV_NOPTS_VALUE;
}

// The media time the job converts: its source from the start offset, up to its duration
// limit; 0 when the source does not know its duration.
double media_seconds(const _JOB_BLOCK* job) {
    if (!duration_known(job))
        return 0;
    double seconds = static_cast<double>(job->input_files[0]->duration - job->start_offset);
    if (job->duration_limit > 0)
        seconds = std::min(seconds, static_cast<double>(job->duration_limit));
    return std::max(0.0, seconds / AV_TIME_BASE);
}

// The gauge of one job: against its source's duration, or its elapsed time as text.
_GAUGE_STATE job_gauge(const _JOB_BLOCK* job) {
    _GAUGE_STATE gauge;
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
    return gauge;
}

// What tags the job's lines in the codec log: its source's file name.
std::string job_name(const _JOB_BLOCK* job) {
    const std::vector<std::string> sources = job_sources(job);
    return sources.empty() ? std::string() : std::filesystem::path(sources[0]).filename().string();
}

// Two names of one file, whether or not it exists yet (a running job's output may still be
// under its temporary name).
bool same_file_name(const std::string& one, const std::string& other) {
    std::error_code error;
    if (std::filesystem::equivalent(one, other, error))
        return true;
    const auto normal = [](const std::string& name) {
        std::error_code ignored;
        return std::filesystem::weakly_canonical(std::filesystem::absolute(name, ignored), ignored);
    };
    return normal(one) == normal(other);
}

bool names_one_of(const std::string& name, const std::vector<std::string>& names) {
    return std::any_of(names.begin(), names.end(),
                       [&](const std::string& other) { return same_file_name(name, other); });
}

// Tenths of a per cent: the gauge of a long queue still moves while one of its jobs converts.
constexpr int QUEUE_GAUGE_MAXIMUM = 1000;

} // namespace

TVideoConverterThread::TVideoConverterThread(const _CONVERTER_OWNER& owner)
    : owner_form(owner), one_at_a_time(owner.jobs_at_once == 1), cores(usable_cores()),
      admission(owner.jobs_at_once, cores, owner.memory), worker([this] { Execute(); }) {}

TVideoConverterThread::~TVideoConverterThread() {
    stop_request = 1;
    wait();
}

void TVideoConverterThread::wait() {
    if (worker.joinable())
        worker.join();
}

void TVideoConverterThread::synchronise(const std::function<void()>& step) {
    owner_form.dispatcher->run_synchronised(step);
}

void TVideoConverterThread::Execute() {
    if (owner_form.job_list && owner_form.dispatcher) {
        next_index = 0;
        std::unique_lock lock(queue_lock);
        while (stop_request == 0) {
            join_finished_jobs(lock);
            note_pause(std::chrono::steady_clock::now());
            // Cleared before the look: `pause_taken` never sees a hold the worker has left.
            worker_holds = false;
            if (pause_request == 1) {
                worker_holds = true;
                ++worker_looks;
                job_finished.wait_for(lock, pause_step);
                continue;
            }
            const auto now = std::chrono::steady_clock::now();
            const int young = static_cast<int>(
                std::count_if(running.begin(), running.end(), [&](const auto& slot) {
                    return now - slot->started < TJobAdmission::SETTLE_TIME;
                }));
            if (!admission.may_start(static_cast<int>(running.size()), young)) {
                job_finished.wait_for(lock, pause_step);
                continue;
            }
            lock.unlock();
            synchronise([this] { pick_next_job(); });
            if (!active_job) {
                lock.lock();
                break;
            }
            if (active_job_waits) {
                // Picked again once the running job it clashes with has finished.
                lock.lock();
                job_finished.wait_for(lock, pause_step);
                continue;
            }
            synchronise([this] { prepare_job(); });
            running_job& slot = *last_started;
            std::thread started([this, &slot] {
                run_job(slot);
                synchronise([this, &slot] { finish_ended_job(slot); });
                std::lock_guard guard(queue_lock);
                slot.finished = true;
                job_finished.notify_all();
            });
            ++next_index;
            lock.lock();
            slot.thread = std::move(started); // under the lock: `wake_running_jobs` reads it
        }
        worker_holds = true;
        // A stop, or no further job: the running jobs end on their own (a stop reaches them
        // through the same request).
        const auto all_ended = [this] {
            return std::all_of(running.begin(), running.end(), [](const auto& slot) {
                return slot->finished || !slot->thread.joinable();
            });
        };
        // A job may block in a system call just after a wake signal: they come until the
        // jobs have ended.
        while (!job_finished.wait_for(lock, pause_step, all_ended)) {
            note_pause(std::chrono::steady_clock::now());
            if (stop_request == 1)
                wake_running_jobs();
        }
        join_finished_jobs(lock);
        lock.unlock();
        if (TConverterProgressView* view = owner_form.progress_view)
            synchronise([this, view] { view->show_queue(queue_figures()); });
    }
    if (owner_form.on_finished)
        owner_form.on_finished();
}

bool TVideoConverterThread::pause_taken() const {
    if (pause_request == 0 || !worker_holds)
        return false;
    std::lock_guard guard(queue_lock);
    return std::all_of(running.begin(), running.end(),
                       [](const auto& slot) { return slot->finished || slot->hold.held; });
}

uint64_t TVideoConverterThread::job_pause_looks(const _JOB_BLOCK* job) const {
    std::lock_guard guard(queue_lock);
    for (const auto& slot : running)
        if (slot->job == job)
            return slot->hold.looks;
    return 0;
}

void TVideoConverterThread::wake_running_jobs() {
    if (owner_form.wake_signal == 0)
        return;
    for (const auto& slot : running)
        if (!slot->finished && slot->thread.joinable())
            pthread_kill(slot->thread.native_handle(), owner_form.wake_signal);
}

void TVideoConverterThread::join_finished_jobs(std::unique_lock<std::mutex>& lock) {
    for (auto slot = running.begin(); slot != running.end();) {
        if (!(*slot)->finished) {
            ++slot;
            continue;
        }
        std::thread ended = std::move((*slot)->thread);
        lock.unlock();
        if (ended.joinable())
            ended.join();
        lock.lock();
        slot = running.erase(slot);
    }
}

void TVideoConverterThread::run_job(running_job& slot) {
    _JOB_BLOCK* job = slot.job;
    // Two jobs of one list may be given the same output name (sources of the same name in
    // different folders): the later one would replace a file the list has just reported done.
    if (slot.output_written) {
        job->error_code = RESULT_OUTPUT_WRITTEN;
        return;
    }
    // A worker makes the job again from its source, which reads it once more: a pipe or a
    // device gives its data only once, so such a job converts here.
    const bool files_only =
        std::all_of(slot.sources.begin(), slot.sources.end(), [](const std::string& source) {
            std::error_code error;
            return std::filesystem::is_regular_file(source, error);
        });
    if (!owner_form.worker.program.empty() && files_only) {
        run_job_in_worker(slot);
        return;
    }
    const io_stop_scope stop_scope(job, &stop_request);
    open_job_output(job, slot.other_sources);
    if (job->error_code != RESULT_SUCCESS)
        return;
    _RUN_CONTROL control;
    control.stop_request = &stop_request;
    control.pause_request = &pause_request;
    control.pause_hold = &slot.hold;
    control.codec_log = owner_form.codec_log;
    control.codec_log_block = slot.codec_log_block;
    control.saved_log_handler = owner_form.saved_log_handler;
    control.show_progress = [this, &slot](const char* text) {
        std::snprintf(slot.status_text, sizeof slot.status_text, "%s", text);
        synchronise([this, &slot] { show_progress(slot); });
    };
    if (TConverterProgressView* view = owner_form.progress_view)
        control.show_statistics = [this, view](const char* line) {
            synchronise([view, line] { view->show_statistics(line); });
        };
    run_transcode(job, control);
    check_sources_after_run(job);
}

void TVideoConverterThread::run_job_in_worker(running_job& slot) {
    _JOB_BLOCK* job = slot.job;
    _WORKER_RUN run;
    run.program = owner_form.worker.program;
    synchronise([&] {
        if (owner_form.worker.describe_job)
            run.description.settings = owner_form.worker.describe_job(*job);
    });
    run.description.source = slot.sources.empty() ? std::string() : slot.sources[0];
    run.description.source_streams = source_streams(job->input_files[0].get());
    run.description.output = slot.output;
    run.description.pass = job->pass;
    for (const _NAMED_FILE* file : slot.other_sources)
        run.description.protected_files.push_back(file->name);
    run.description.log_level = av_log_get_level();
    run.stop_request = &stop_request;
    run.pause_request = &pause_request;
    run.pause_hold = &slot.hold;
    run.stop_grace = owner_form.worker.stop_grace;
    run.codec_log = owner_form.codec_log;
    run.codec_log_block = slot.codec_log_block;
    run.saved_log_handler = owner_form.saved_log_handler;
    run.show_progress = [this, &slot](const char* text) {
        std::snprintf(slot.status_text, sizeof slot.status_text, "%s", text);
        synchronise([this, &slot] { show_progress(slot); });
    };
    if (TConverterProgressView* view = owner_form.progress_view)
        run.show_statistics = [this, view](const char* line) {
            synchronise([view, line] { view->show_statistics(line); });
        };
    run_worker_process(job, run);
}

void TVideoConverterThread::pick_next_job() {
    active_job = nullptr;
    active_job_waits = false;
    TConverterJobList& list = *owner_form.job_list;
    for (int row = next_index; row < list.row_count(); ++row) {
        _JOB_BLOCK* job = list.row_job(row);
        if (job && list.row_checked(row)) {
            active_job = job;
            next_index = row;
            active_job_waits = clashes_with_running_job() || exceeds_the_cores();
            break;
        }
    }
    count_waiting_jobs();
}

bool TVideoConverterThread::clashes_with_running_job() const {
    const std::string output = active_job->output_file_name;
    const std::vector<std::string> sources = job_sources(active_job);
    std::lock_guard guard(queue_lock);
    for (const auto& slot : running) {
        if (slot->finished)
            continue;
        if ((!output.empty() &&
             (same_file_name(output, slot->output) || names_one_of(output, slot->sources))) ||
            names_one_of(slot->output, sources))
            return true;
    }
    return false;
}

// Automatic, each job keeping its own thread count: one more job may not take more threads
// than the running ones leave of the cores (the library's automatic threads take them all).
bool TVideoConverterThread::exceeds_the_cores() const {
    if (owner_form.jobs_at_once != 0 || owner_form.share_cores)
        return false;
    const auto threads = [this](int thread_count) {
        return thread_count > 0 ? thread_count : cores;
    };
    int busy = 0;
    std::lock_guard guard(queue_lock);
    for (const auto& slot : running)
        if (!slot->finished)
            busy += threads(slot->job->thread_count);
    return busy > 0 && busy + threads(active_job->thread_count) > cores;
}

// The checked rows that the queue has still to reach, and the media time they hold.
void TVideoConverterThread::count_waiting_jobs() {
    waiting_jobs = 0;
    waiting_seconds = 0;
    if (!active_job)
        return;
    const TConverterJobList& list = *owner_form.job_list;
    if (active_job_waits) {
        ++waiting_jobs;
        waiting_seconds += media_seconds(active_job);
    }
    for (int row = next_index + 1; row < list.row_count(); ++row) {
        const _JOB_BLOCK* job = list.row_job(row);
        if (job && list.row_checked(row)) {
            ++waiting_jobs;
            waiting_seconds += media_seconds(job);
        }
    }
}

// The sources of every other row, whatever its state or check box: each is a user's file,
// so this job must not write over any of them.
void TVideoConverterThread::collect_other_sources(running_job& slot) {
    slot.other_sources.clear();
    const TConverterJobList& list = *owner_form.job_list;
    for (int row = 0; row < list.row_count(); ++row) {
        const _JOB_BLOCK* job = list.row_job(row);
        if (!job || job == slot.job)
            continue;
        const std::vector<const _NAMED_FILE*>& files = source_files(job);
        slot.other_sources.insert(slot.other_sources.end(), files.begin(), files.end());
    }
}

// The files of a row's sources, taken when the run first reads the row. The block of a row
// deleted meanwhile may hold another job now: other names are taken anew.
const std::vector<const _NAMED_FILE*>& TVideoConverterThread::source_files(const _JOB_BLOCK* job) {
    std::vector<const _NAMED_FILE*>& files = row_sources[job];
    // Read in place: the names of every row are looked at for every job.
    size_t known = 0;
    bool same = true;
    for (int i = 0; i < job->input_file_count && same; ++i)
        if (job->input_files[i] && job->input_files[i]->url)
            same = known < files.size() && files[known++]->name == job->input_files[i]->url;
    if (!same || known != files.size()) {
        files.clear();
        for (const std::string& name : job_sources(job))
            files.push_back(&named_files.emplace_back(take_named_file(name)));
    }
    return files;
}

int TVideoConverterThread::thread_share(int running_jobs) const {
    // The jobs that will run side by side: those running, this one and those still waiting,
    // as far as the queue lets them start.
    const int side_by_side = std::min(admission.limit(), running_jobs + 1 + waiting_jobs);
    if (side_by_side <= 1)
        return 0; // the library's automatic threads
    // Rounded up: 8 jobs on 13 cores take 2 threads each rather than leave 5 cores idle.
    return std::max(1, (cores + side_by_side - 1) / side_by_side);
}

void TVideoConverterThread::prepare_job() {
    _JOB_BLOCK* job = active_job;
    auto slot = std::make_unique<running_job>();
    slot->job = job;
    slot->sources = job_sources(job);
    slot->output = job->output_file_name;
    slot->output_written = names_one_of_files(job->output_file_name, written_outputs);
    slot->media_seconds = media_seconds(job);
    slot->block_thread_count = job->thread_count;
    collect_other_sources(*slot);

    prepare_run_settings(job);
    job->state = JOB_CONVERTING;
    if (owner_form.codec_log)
        slot->codec_log_block = open_codec_log_block(*owner_form.codec_log, job_name(job));
    slot->started = std::chrono::steady_clock::now();
    {
        std::lock_guard guard(queue_lock);
        slot->paused_before = paused_time(slot->started);
        if (owner_form.share_cores && !one_at_a_time)
            job->thread_count = thread_share(static_cast<int>(running.size()));
        running.push_back(std::move(slot));
        last_started = running.back().get();
    }
    show_progress(*last_started);
}

void TVideoConverterThread::finish_last_started_job() {
    if (last_started && !last_started->finished && last_started->job->state == JOB_CONVERTING)
        finish_ended_job(*last_started);
}

void TVideoConverterThread::finish_ended_job(running_job& slot) {
    _JOB_BLOCK* job = slot.job;
    job->start_cut_time = 0;
    job->thread_count = slot.block_thread_count;
    // Closing the container writes nothing more: the run has already written the trailer.
    // A file that never got its header is still under its temporary name and goes.
    for (auto& output : job->output_files)
        output.reset();
    job->output_file_count = 0;
    // The sources too: a job waiting in the list holds no file open.
    for (auto& input : job->opened_inputs)
        input.reset();
    if (job->error_code == RESULT_SUCCESS)
        written_outputs.push_back(&named_files.emplace_back(take_named_file(slot.output)));
    owner_form.job_list->finish_output(job);
    job->state = JOB_FINISHED;
    ++done_jobs;
    if (job->error_code == RESULT_SUCCESS)
        ++converted_jobs;
    else if (job->error_code == RESULT_CANCELLED)
        ++stopped_jobs;
    else
        ++failed_jobs;
    done_seconds += slot.media_seconds;
    if (job->error_code != RESULT_SUCCESS)
        skipped_seconds += slot.media_seconds -
                           std::min(slot.media_seconds, static_cast<double>(job->progress_seconds));
    owner_form.job_list->set_row_icon(job, ROW_ICON_IDLE);
    owner_form.job_list->redraw_row(job);
    show_progress(slot);
}

void TVideoConverterThread::show_progress() {
    if (last_started) {
        show_progress(*last_started);
        return;
    }
    if (owner_form.progress_view)
        owner_form.progress_view->show_gauge(_GAUGE_STATE{});
}

void TVideoConverterThread::show_progress(running_job& slot) {
    TConverterProgressView* view = owner_form.progress_view;
    _JOB_BLOCK* job = slot.job;
    const _GAUGE_STATE gauge = job_gauge(job);
    if (one_at_a_time && view)
        view->show_gauge(gauge);
    if (job->state == JOB_CONVERTING) {
        const int frame = job->animation_counter % ROW_ICON_BUSY_COUNT;
        owner_form.job_list->set_row_icon(job, ROW_ICON_BUSY_FIRST + frame);
        job->animation_counter = job->animation_counter + 1;
        owner_form.job_list->redraw_row(job);
        if (one_at_a_time && view)
            view->show_status(slot.status_text, status_colour::black);
    } else {
        owner_form.job_list->set_row_icon(job, ROW_ICON_IDLE);
    }
    if (view) {
        if (!one_at_a_time)
            view->show_job_progress(job, slot.status_text, gauge);
        show_queue();
    }
}

void TVideoConverterThread::note_pause(std::chrono::steady_clock::time_point now) {
    if (pause_request != 0) {
        if (!paused_since)
            paused_since = now;
    } else if (paused_since) {
        paused_total += now - *paused_since;
        paused_since.reset();
    }
}

std::chrono::steady_clock::duration
TVideoConverterThread::paused_time(std::chrono::steady_clock::time_point now) const {
    return paused_total +
           (paused_since ? now - *paused_since : std::chrono::steady_clock::duration{});
}

_QUEUE_FIGURES TVideoConverterThread::queue_figures() {
    using seconds = std::chrono::duration<double>;
    const auto now = std::chrono::steady_clock::now();
    _QUEUE_FIGURES figures;
    figures.converted = converted_jobs;
    figures.failed = failed_jobs;
    figures.stopped = stopped_jobs;
    figures.waiting = waiting_jobs;
    double running_done = 0;
    double running_seconds = 0;
    {
        std::lock_guard guard(queue_lock);
        note_pause(now);
        const auto paused = paused_time(now);
        figures.elapsed_seconds = seconds(now - queue_started).count();
        figures.work.work_seconds = seconds(now - queue_started - paused).count();
        for (const auto& slot : running) {
            if (slot->job->state != JOB_CONVERTING)
                continue;
            const double done =
                std::min(slot->media_seconds, static_cast<double>(slot->job->progress_seconds));
            running_seconds += slot->media_seconds;
            running_done += done;
            const auto worked = now - slot->started - (paused - slot->paused_before);
            figures.running_jobs.push_back(
                {slot->job, {seconds(worked).count(), done, slot->media_seconds}});
        }
    }
    figures.running = static_cast<int>(figures.running_jobs.size());
    const double total = done_seconds + running_seconds + waiting_seconds;
    const int all_jobs = done_jobs + figures.running + waiting_jobs;
    figures.share_done = total > 0      ? (done_seconds + running_done) / total
                         : all_jobs > 0 ? static_cast<double>(done_jobs) / all_jobs
                                        : 0.0;
    // The rate counts only the media converted: a job that failed at once converted none.
    figures.work.media_done = done_seconds - skipped_seconds + running_done;
    figures.work.media_total = total - skipped_seconds;
    return figures;
}

// The whole queue to the owner; while several jobs may run at once, also the main gauge and
// the status panel: the jobs done, running and waiting, and the share of the queue's media
// time converted.
void TVideoConverterThread::show_queue() {
    const _QUEUE_FIGURES figures = queue_figures();
    TConverterProgressView* view = owner_form.progress_view;
    if (!one_at_a_time) {
        _GAUGE_STATE gauge;
        gauge.maximum = QUEUE_GAUGE_MAXIMUM;
        gauge.value = static_cast<int>(figures.share_done * QUEUE_GAUGE_MAXIMUM);
        gauge.show_percent = true;
        char text[TEXT_SIZE];
        std::snprintf(text, sizeof text, "%d done, %d running, %d waiting (%d%% of the queue)",
                      done_jobs, figures.running, figures.waiting,
                      static_cast<int>(figures.share_done * 100));
        view->show_gauge(gauge);
        view->show_status(text, status_colour::black);
    }
    view->show_queue(figures);
}

void TVideoConverterThread::result_text(const _JOB_BLOCK* job, char* buffer) {
    ::result_text(job, buffer);
}
