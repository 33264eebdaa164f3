#pragma once

// The converter thread: converts the checked jobs of the job list one after another. The
// worker does the media work; every step that touches the list or the progress display
// runs through the owner's dispatcher, which blocks the worker until the step has run.

#include "converter_thread_host.h"
#include "opt_block.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

class TVideoConverterThread {
public:
    // Starts the worker at once.
    explicit TVideoConverterThread(const _CONVERTER_OWNER& owner);
    // Asks a running worker to stop and waits for it. Never call it from the worker itself
    // (`on_finished` included), nor while the worker waits in a synchronised step that
    // needs the calling thread.
    ~TVideoConverterThread();
    TVideoConverterThread(const TVideoConverterThread&) = delete;
    TVideoConverterThread& operator=(const TVideoConverterThread&) = delete;

    // Waits until the worker has ended (no further checked job, or a stop).
    void wait();

    // Requests from the user-interface thread, polled by the worker without a lock.
    std::atomic<uint8_t> stop_request{0};
    std::atomic<uint8_t> pause_request{0};

    // The synchronised steps; they run on the user-interface thread.
    void pick_next_job();
    void prepare_job();
    void finish_job();
    void show_progress();

    // The text of the job's result code, copied into a buffer of TEXT_SIZE.
    static void result_text(const _JOB_BLOCK* job, char* buffer);

    _JOB_BLOCK* current_job() const { return active_job; }
    const char* current_status_text() const { return status_text; }

private:
    void Execute();
    void run_job();
    void synchronise(void (TVideoConverterThread::*step)());
    void collect_other_sources();

    _CONVERTER_OWNER owner_form;
    int next_index = 0;
    _JOB_BLOCK* active_job = nullptr;
    char status_text[TEXT_SIZE] = {};
    std::size_t codec_log_block = 0;          // `active_job`'s lines in the owner's codec log
    std::vector<std::string> other_sources;   // of every row but `active_job`'s
    std::vector<std::string> written_outputs; // by the jobs of this run that succeeded
    std::thread worker;                       // last: starts once everything above is set
};
