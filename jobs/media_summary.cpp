/*
 * Turns a job's opened source into display lines and a finished job's outcome into one coloured
 * result line. summary_lines reads entry 0 of the job's input files and feeds a summary_builder,
 * container facts first and then a block for each video or audio stream in stream order. The
 * stream blocks take their wording from the small text functions, which keep no state and can be
 * called on their own. The job is taken as const, and the returned lines own their text, so they
 * do not depend on the source staying open.
 */
#include "media_summary.h"

#include "media_probe.h"

#include <cstdarg>
#include <cstdio>

namespace {

constexpr const char* success_text = "The Video converting has been successufully done!";

std::string format_text(const char* format, ...) __attribute__((format(printf, 1, 2)));
// vsnprintf cuts the text at TEXT_SIZE - 1 characters and still ends it with a null, so a long
// path or format name is shortened rather than overrunning the buffer. In a field the label and
// its padding count towards that limit too.
std::string format_text(const char* format, ...) {
    char text[TEXT_SIZE];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

class summary_builder {
public:
    void heading(std::string text) { lines.push_back({std::move(text), true}); }
    void line(std::string text = {}) { lines.push_back({std::move(text), false}); }
    // Two spaces, the label padded to 12 characters, the value.
    void field(const char* label, const std::string& value) {
        // "Codec:" has six characters, so six spaces follow it and the value begins in column 15,
        // after the two leading spaces and the 12-character label.
        line(format_text("  %-12s%s", label, value.c_str()));
    }
    std::vector<_SUMMARY_LINE> lines;
};

// The division drops the remainder: 1411200 bit/s shows as "1411 kb/s".
std::string kbits_text(int64_t bit_rate) {
    return format_text("%d kb/s", static_cast<int>(bit_rate / 1000));
}

// `index` counts video streams alone, not the stream's place in the container. The first block is
// plain "Video:" and the second is "Video 1:".
void add_video_stream(summary_builder& summary, const AVStream* stream, int index) {
    const AVCodecParameters* parameters = stream->codecpar;
    summary.heading(index == 0 ? std::string("Video:") : format_text("Video %d:", index));
    summary.line();
    summary.field("Codec:", summary_codec_name(parameters));
    if (parameters->width != 0)
        summary.field("Size:", format_text("%dx%d", parameters->width, parameters->height));
    const AVRational rate = stream->r_frame_rate;
    // A rate the container does not know is 0/0, which would print as "nan".
    if (rate.den != 0)
        summary.field("Frame Rate:",
                      format_text("%5.2f fps", static_cast<double>(rate.num) / rate.den));
    else
        summary.field("Frame Rate:", "N/A");
    if (parameters->bit_rate != 0)
        summary.field("Bitrate:", kbits_text(parameters->bit_rate));
    summary.line();
}

void add_audio_stream(summary_builder& summary, const AVStream* stream, int index) {
    const AVCodecParameters* parameters = stream->codecpar;
    summary.heading(index == 0 ? std::string("Audio:") : format_text("Audio %d:", index));
    summary.line();
    summary.field("Codec:", summary_codec_name(parameters));
    // The channel line depends on the sample rate as well: without a known rate neither is shown.
    if (parameters->sample_rate != 0) {
        summary.field("Sample Rate:", format_text("%d Hz", parameters->sample_rate));
        summary.field("Channel:", channel_text(parameters->ch_layout.nb_channels));
    }
    if (parameters->bit_rate != 0)
        summary.field("Bitrate:", kbits_text(parameters->bit_rate));
    summary.line();
}

} // namespace

// Tenths are cut, not rounded. For 3723456789 the whole seconds are 3723, giving 1 hour, 62 % 60 =
// 2 minutes and 3 seconds; the remaining 456789 microseconds give 4, so the text is "01:02:03.4".
std::string summary_duration_text(int64_t duration) {
    const int64_t seconds = duration / AV_TIME_BASE;
    const int64_t micros = duration % AV_TIME_BASE;
    return format_text("%02lld:%02d:%02d.%01d", static_cast<long long>(seconds / 3600),
                       static_cast<int>((seconds / 60) % 60), static_cast<int>(seconds % 60),
                       static_cast<int>(micros * 10 / AV_TIME_BASE));
}

// The choice rests on the count alone, not on which speakers the layout names, so six channels in
// whatever arrangement read "5.1".
std::string channel_text(int channels) {
    switch (channels) {
    case 1:
        return "mono";
    case 2:
        return "stereo";
    case 6:
        return "5.1";
    default:
        return format_text("%d channels", channels);
    }
}

std::string summary_codec_name(const AVCodecParameters* parameters) {
    const _STREAM_CODEC_NAME name = stream_codec_name(parameters);
    return name.known ? name.name : codec_tag_text(parameters->codec_tag);
}

std::vector<_SUMMARY_LINE> summary_lines(const _JOB_BLOCK* job) {
    if (job->input_file_count == 0 || !job->input_files[0])
        return {};
    const AVFormatContext* source = job->input_files[0].get();
    summary_builder summary;
    summary.heading("Summary:");
    summary.line();
    summary.field("File:", source->url ? source->url : "");
    summary.field("Format:",
                  format_text("%s/%s", source->iformat->name,
                              source->iformat->long_name ? source->iformat->long_name : ""));
    // AV_NOPTS_VALUE is a marker for an unknown duration, not a length, so it must be caught
    // before the arithmetic.
    summary.field("Duration:", source->duration == AV_NOPTS_VALUE
                                   ? std::string("N/A")
                                   : summary_duration_text(source->duration));
    summary.field("Bitrate:",
                  source->bit_rate == 0 ? std::string("N/A") : kbits_text(source->bit_rate));
    summary.line();
    int video_index = 0;
    int audio_index = 0;
    // Streams of other types, such as subtitles, get no block and use up no number.
    for (unsigned i = 0; i < source->nb_streams; ++i) {
        const AVStream* stream = source->streams[i];
        if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
            add_video_stream(summary, stream, video_index++);
        else if (stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
            add_audio_stream(summary, stream, audio_index++);
    }
    // The lines are a member of a local object, which return would copy; the move hands them over
    // instead.
    return std::move(summary.lines);
}

_RESULT_LINE summary_result_line(const _JOB_BLOCK* job) {
    _RESULT_LINE result;
    if (job->state != JOB_FINISHED)
        return result;
    result.shown = true;
    if (job->error_code == RESULT_SUCCESS) {
        result.text = success_text;
        if (!job->changed_settings.empty())
            result.text += " (" + job->changed_settings + ")";
        result.colour = status_colour::blue;
    } else {
        char text[TEXT_SIZE];
        result_text(job, text);
        result.text = std::string("ERROR: ") + text;
        result.colour = status_colour::red;
    }
    return result;
}
