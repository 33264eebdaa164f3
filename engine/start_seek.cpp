#include "start_seek.h"

#include "ffmpeg_ptr.h"
#include "job_source.h"

#include <algorithm>

namespace {

// A stream that seeking can serve has a key picture within a few hundred packets; the
// bound keeps one without any from being read to its end.
constexpr int KEY_SEARCH_PACKETS = 2000;

// Time in us of the first key picture of `stream` read from where the input stands;
// unknown when none comes soon.
int64_t first_key_picture(AVFormatContext* input, int stream) {
    PacketPtr packet(av_packet_alloc());
    if (!packet)
        return AV_NOPTS_VALUE;
    for (int read = 0; read < KEY_SEARCH_PACKETS && av_read_frame(input, packet.get()) >= 0;
         ++read) {
        const bool key = packet->stream_index == stream && (packet->flags & AV_PKT_FLAG_KEY);
        const int64_t time = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
        av_packet_unref(packet.get());
        if (key && time != AV_NOPTS_VALUE)
            return av_rescale_q(time, input->streams[stream]->time_base, AV_TIME_BASE_Q);
    }
    return AV_NOPTS_VALUE;
}

enum class Seek { landed, failed, past_first_key };

// A backward seek lands on a key picture at or before `target` in formats with an index;
// formats that search their timestamps (program and transport streams) may land on a
// later picture, and the decoder would then wait for the next key picture. There the seek
// goes back further until the first key picture after it is at or before `target`. Even a
// seek to the input's start time can land past its first key picture, whose decoding time
// is earlier than that.
Seek seek_before(AVFormatContext* input, int64_t target, int64_t input_start) {
    const int video = av_find_best_stream(input, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    int64_t at = target;
    for (int64_t step = AV_TIME_BASE / 2;; step *= 2) {
        if (av_seek_frame(input, -1, at, AVSEEK_FLAG_BACKWARD) < 0)
            return Seek::failed;
        if (video < 0)
            return Seek::landed;
        const int64_t key = first_key_picture(input, video);
        if (key != AV_NOPTS_VALUE && key <= target)
            return av_seek_frame(input, -1, at, AVSEEK_FLAG_BACKWARD) >= 0 ? Seek::landed
                                                                           : Seek::failed;
        if (at <= input_start)
            return Seek::past_first_key;
        at = std::max(at - step, input_start);
    }
}

} // namespace

void seek_to_start(_JOB_BLOCK* job) {
    job->start_cut_time = job->start_offset;
    const AVFormatContext* opened = job->opened_inputs[0].get();
    const int64_t input_start = opened->start_time != AV_NOPTS_VALUE ? opened->start_time : 0;
    job->input_ts_offsets[0] =
        job->keep_input_timestamps ? job->input_ts_offset : job->input_ts_offset - input_start;
    // The run opened the source, so it stands at its start; a seek there could only lose
    // pictures.
    if (job->start_offset <= 0)
        return;
    AVFormatContext* input = job->opened_inputs[0].get();
    switch (seek_before(input, job->start_offset + input_start, input_start)) {
    case Seek::landed:
        return;
    case Seek::past_first_key:
        // No seek point is early enough: read from the start, as the source opens.
        open_job_sources(job);
        return;
    case Seek::failed:
        // A failed seek may have read on to the end: go back to the start, by bytes when
        // the format has no other way.
        if (av_seek_frame(input, -1, input_start, AVSEEK_FLAG_BACKWARD) < 0)
            av_seek_frame(input, -1, 0, AVSEEK_FLAG_BYTE);
        return;
    }
}
