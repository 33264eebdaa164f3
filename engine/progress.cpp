/*
 * Gathers a run's figures from its first output container and its output streams, formats them
 * into one status line and hands that to the run's control. report_progress drives this: it limits
 * how often lines go out, has collect_figures read the live state into a plain struct, and passes
 * that to build_progress_text, which needs no run. The last call skips the limit and adds the line
 * of sizes and overhead.
 */
#include "progress.h"

#include "transcode_state.h"

extern "C" {
#include <libavutil/time.h>
}

#include <climits>
#include <cmath>
#include <cstdarg>
#include <limits>

namespace {

constexpr int STATUS_TEXT_SIZE = 1024;
constexpr int64_t REPORT_INTERVAL = 500000; // us

class StatusText {
public:
    void append(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        const size_t room = sizeof text_ - length_;
        if (room <= 1)
            return;
        va_list args;
        va_start(args, format);
        const int written = std::vsnprintf(text_ + length_, room, format, args);
        va_end(args);
        // vsnprintf returns the length the full text would have had, so a cut text counts only
        // what fitted: with room for 10 and 15 characters wanted, 9 are added. length_ thus stays
        // at 1023 at most, and str() leaves out the terminator.
        if (written > 0)
            length_ += std::min(static_cast<size_t>(written), room - 1);
    }
    std::string str() const { return std::string(text_, length_); }

private:
    char text_[STATUS_TEXT_SIZE] = {};
    size_t length_ = 0;
};

_PROGRESS_FIGURES collect_figures(const TranscodeRun& run, bool is_last) {
    _PROGRESS_FIGURES figures;
    if (run.job->output_file_count > 0) {
        const AVFormatContext* container = run.job->output_files[0]->container.get();
        // After the trailer the position may lie inside the header the muxer rewrote.
        if (container->pb)
            figures.total_size = std::max(avio_tell(container->pb), avio_size(container->pb));
    }
    for (const OutputStreamState& ost : run.output_streams) {
        const AVCodecContext* encoder = ost.encoder();
        if (encoder && encoder->codec_type == AVMEDIA_TYPE_VIDEO && !figures.video) {
            _PROGRESS_VIDEO video;
            video.frame_number = ost.picture.frame_number;
            video.psnr = encoder->flags & AV_CODEC_FLAG_PSNR;
            for (int i = 0; i < 3; ++i)
                video.error[i] = is_last ? encoder->error[i] : ost.written.picture_error[i];
            video.width = encoder->width;
            video.height = encoder->height;
            figures.video = video;
        }
        figures.stream_times.push_back(static_cast<double>(ost.written.end) *
                                       av_q2d(ost.output->stream->time_base));
    }
    return figures;
}

} // namespace

double psnr(double x) {
    if (x == 0)
        return std::numeric_limits<double>::infinity();
    return -10.0 * std::log10(x);
}

std::string build_progress_text(const _PROGRESS_FIGURES& figures, bool is_last,
                                double* output_time) {
    StatusText text;
    if (figures.video) {
        const _PROGRESS_VIDEO& video = *figures.video;
        text.append("Frame:%5d ", video.frame_number);
        if (is_last)
            text.append("L");
        if (video.psnr) {
            text.append("PSNR=");
            double error_sum = 0;
            double scale_sum = 0;
            static constexpr char letters[3] = {'Y', 'U', 'V'};
            for (int i = 0; i < 3; ++i) {
                const double error = static_cast<double>(video.error[i]);
                // The largest squared error of a plane at 8 bits. For a 100x100 picture it is
                // 650250000, so a luma error of 650250 gives 0.001 and shows as 30.00.
                double scale = static_cast<double>(video.width) * video.height * 255.0 * 255.0;
                // The last line's errors are taken as sums over the whole run, so the scale grows
                // with the frame count.
                if (is_last)
                    scale *= video.frame_number;
                // Each chroma plane counts a quarter of the luma samples, as in 4:2:0.
                if (i > 0)
                    scale *= 0.25;
                error_sum += error;
                scale_sum += scale;
                text.append("%c:%2.2f ", letters[i], psnr(scale > 0 ? error / scale : 0));
            }
            text.append("*:%2.2f ", psnr(scale_sum > 0 ? error_sum / scale_sum : 0));
        }
    }
    // The line shows the time of the stream that is least far along. Streams still at 0 are left
    // out, so times of 0, 4.0 and 4.2 give 4.0.
    double time = 1e10;
    for (const double stream_time : figures.stream_times)
        if (stream_time > 0 && stream_time < time)
            time = stream_time;
    if (time < 0.01)
        time = 0.01;
    const double total = static_cast<double>(figures.total_size);
    // Kilobits are 1000 bits, while the size is shown in units of 1024 bytes: 1000000 bytes in 8
    // seconds show as 977KB and 1000.0Kbits/s.
    const double bitrate = total * 8 / time / 1000;
    // Nothing written yet: the start value is no time of the output, so it shows as 0.0.
    const double shown_time = time < 1e10 ? time : 0.0;
    text.append("Size:%8.0fKB Time:%0.1f Bitrate:%6.1fKbits/s", total / 1024, shown_time, bitrate);
    if (output_time)
        *output_time = time;
    return text.str();
}

void report_progress(TranscodeRun& run, bool is_last) {
    if (!is_last) {
        const int64_t now = av_gettime();
        const int64_t last = run.last_report_time;
        // A negative time means that no interval has begun: the first call only starts it, and a
        // line comes half a second later at the earliest.
        if (last < 0 || now - last < REPORT_INTERVAL) {
            if (last < 0)
                run.last_report_time = now;
            return;
        }
        run.last_report_time = now;
    }
    const _PROGRESS_FIGURES figures = collect_figures(run, is_last);
    double time = 0;
    const std::string text = build_progress_text(figures, is_last, &time);
    // Before anything is written the time is the 1e10 start value: no progress yet.
    run.job->progress_seconds = time < INT_MAX ? static_cast<int>(time) : 0;
    if (run.control->show_progress)
        run.control->show_progress(text.c_str());
    if (is_last) {
        const _JOB_BLOCK* job = run.job;
        const double raw = static_cast<double>(job->video_size + job->audio_size + job->extra_size);
        // The overhead is relative to the raw bytes: 1000000 of them in a file of 1020000 give 2%.
        // Without raw bytes it is set to 0, which avoids dividing by zero.
        const double overhead =
            raw > 0 ? 100.0 * (static_cast<double>(figures.total_size) - raw) / raw : 0.0;
        char line[256];
        std::snprintf(line, sizeof line,
                      "\nvideo:%1.0fkB audio:%1.0fkB global headers:%1.0fkB muxing overhead %f%%\n",
                      static_cast<double>(job->video_size) / 1024,
                      static_cast<double>(job->audio_size) / 1024,
                      static_cast<double>(job->extra_size) / 1024, overhead);
        if (run.control->show_statistics)
            run.control->show_statistics(line);
        else
            std::fputs(line, stderr);
    }
}
