/*
 * Fills an output container from the job's first opened input: tags and chapters are copied into
 * the container's own fields, and an attached picture becomes an extra stream. The job-level
 * copies take their source from one helper and leave the output untouched when it gives null. The
 * cover step looks at the streams the output already has, so it belongs after those are made and,
 * like the tags, before the header is written. For Matroska the picture travels in the stream's
 * extradata; for other containers it is queued in `cover_art` as a packet, which a later call
 * writes and clears.
 */
#include "source_metadata.h"

extern "C" {
#include <libavutil/dict.h>
#include <libavutil/mem.h>
}

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <strings.h>

namespace {

// Written by the muxer itself, describing the source's file rather than its content, or
// statistics of the source's streams that the conversion makes untrue.
bool is_technical_tag(const char* key) {
    // Compared as whole keys without regard to case, so a "DURATION" tag is caught as well; the
    // prefixes further down match only in capitals.
    constexpr std::array<const char*, 8> technical = {
        "encoder",  "major_brand",   "minor_version", "compatible_brands",
        "duration", "creation_time", "handler_name",  "vendor_id"};
    for (const char* name : technical)
        if (strcasecmp(key, name) == 0)
            return true;
    const std::string_view text = key;
    return text.starts_with("_STATISTICS") || text.starts_with("NUMBER_OF_") || text == "BPS";
}

// A key already in `target` keeps its value, so whatever is merged first wins.
void merge_tags(AVDictionary** target, const AVDictionary* source) {
    const AVDictionaryEntry* entry = nullptr;
    // The empty key with this flag matches every entry, and passing the last entry back moves on
    // to the next.
    while ((entry = av_dict_get(source, "", entry, AV_DICT_IGNORE_SUFFIX)))
        if (!is_technical_tag(entry->key))
            av_dict_set(target, entry->key, entry->value, AV_DICT_DONT_OVERWRITE);
}

// The source as the run opened it: the facts kept of it hold neither chapters nor cover.
const AVFormatContext* source_of(const _JOB_BLOCK* job) {
    return job->input_file_count > 0 ? job->opened_inputs[0].get() : nullptr;
}

// The sound stream the job converts: the chosen one, else the first.
const AVStream* sound_stream(const AVFormatContext* source, int choice) {
    // The choice counts all streams of the source from 1, not just the sound ones: 3 means
    // streams[2]. Zero, a number past the end or a stream that is not sound falls through to the
    // first sound stream; a source without sound gives null.
    if (choice > 0 && static_cast<unsigned>(choice) <= source->nb_streams &&
        source->streams[choice - 1]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
        return source->streams[choice - 1];
    for (unsigned i = 0; i < source->nb_streams; ++i)
        if (source->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
            return source->streams[i];
    return nullptr;
}

const AVStream* attached_picture(const AVFormatContext* source) {
    for (unsigned i = 0; i < source->nb_streams; ++i) {
        const AVStream* stream = source->streams[i];
        if ((stream->disposition & AV_DISPOSITION_ATTACHED_PIC) && stream->attached_pic.size > 0)
            return stream;
    }
    return nullptr;
}

// Containers whose muxer writes an attached picture as the file's cover.
bool keeps_cover_art(const AVOutputFormat* format) {
    // These are muxer names, matched exactly: WebM output has a muxer name of its own and so gets
    // no cover.
    constexpr std::array<const char*, 6> names = {"flac", "mp4", "ipod", "mov", "matroska", "mp3"};
    for (const char* name : names)
        if (std::strcmp(format->name, name) == 0)
            return true;
    return false;
}

// Also true once a cover stream copied from the source's picture is in the container, but not for
// a Matroska attachment, whose type differs.
bool has_picture_stream(const AVFormatContext* container) {
    for (unsigned i = 0; i < container->nb_streams; ++i)
        if (container->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
            return true;
    return false;
}

// Matroska keeps a cover as an attachment of the file; its muxer would write an attached
// picture as a track of one picture.
void attach_cover(AVFormatContext* container, const AVStream* picture) {
    // Only PNG and JPEG have a file name and MIME type here; a cover in another format is left
    // out.
    const bool png = picture->codecpar->codec_id == AV_CODEC_ID_PNG;
    if (!png && picture->codecpar->codec_id != AV_CODEC_ID_MJPEG)
        return;
    const AVPacket& image = picture->attached_pic;
    // FFmpeg wants extradata followed by zeroed padding, which `extradata_size` does not count.
    // Allocating before the stream is made means that a lack of memory here leaves no empty stream
    // in the container.
    auto* data = static_cast<uint8_t*>(av_mallocz(image.size + AV_INPUT_BUFFER_PADDING_SIZE));
    if (!data)
        return;
    AVStream* stream = avformat_new_stream(container, nullptr);
    if (!stream) {
        av_free(data);
        return;
    }
    std::memcpy(data, image.data, image.size);
    stream->codecpar->codec_type = AVMEDIA_TYPE_ATTACHMENT;
    stream->codecpar->codec_id = picture->codecpar->codec_id;
    // From here the stream's parameters own the buffer and free it with the container.
    stream->codecpar->extradata = data;
    stream->codecpar->extradata_size = image.size;
    av_dict_set(&stream->metadata, "filename", png ? "cover.png" : "cover.jpg", 0);
    av_dict_set(&stream->metadata, "mimetype", png ? "image/png" : "image/jpeg", 0);
}

} // namespace

bool is_cover_picture(const AVStream* stream) {
    return stream->disposition & AV_DISPOSITION_ATTACHED_PIC;
}

void copy_source_tags(const _JOB_BLOCK* job, AVFormatContext* output) {
    const AVFormatContext* source = source_of(job);
    if (!source)
        return;
    // The container's tags go first, so a title there is not replaced by the sound stream's.
    merge_tags(&output->metadata, source->metadata);
    if (const AVStream* sound = sound_stream(source, job->audio_stream_choice))
        merge_tags(&output->metadata, sound->metadata);
}

bool copy_source_chapters(const _JOB_BLOCK* job, AVFormatContext* output) {
    const AVFormatContext* source = source_of(job);
    if (!source)
        return true;
    // Output time 0 is this input time.
    const int64_t input_start = source->start_time != AV_NOPTS_VALUE ? source->start_time : 0;
    // Example in ms: an input starting at 1400 with a start offset of 10000 moves chapters back by
    // 11400. One from 5000 to 20000 becomes -6400 to 8600, and with a limit of 5000 it is stored
    // as 0 to 5000.
    const int64_t offset = input_start + job->start_offset;
    const int64_t limit = job->duration_limit > 0 ? job->duration_limit : INT64_MAX;
    for (unsigned i = 0; i < source->nb_chapters; ++i) {
        const AVChapter* chapter = source->chapters[i];
        const int64_t chapter_offset = av_rescale_q(offset, AV_TIME_BASE_Q, chapter->time_base);
        // "No limit" is passed through unscaled: rescaling INT64_MAX would overflow or turn it
        // into a real bound.
        const int64_t chapter_limit = limit == INT64_MAX
                                          ? INT64_MAX
                                          : av_rescale_q(limit, AV_TIME_BASE_Q, chapter->time_base);
        const int64_t start = chapter->start - chapter_offset;
        const int64_t end = chapter->end - chapter_offset;
        // A chapter that ends exactly at output time 0 or starts exactly at the limit would have
        // no length, so it is dropped too.
        if (end <= 0 || start >= chapter_limit)
            continue;
        auto* copy = static_cast<AVChapter*>(av_mallocz(sizeof(AVChapter)));
        if (!copy)
            return false;
        copy->id = chapter->id;
        copy->time_base = chapter->time_base;
        copy->start = std::max<int64_t>(start, 0);
        copy->end = std::min(end, chapter_limit);
        av_dict_copy(&copy->metadata, chapter->metadata, 0);
        // The container frees its chapters, with their tags, when it is freed.
        if (av_reallocp_array(&output->chapters, output->nb_chapters + 1,
                              sizeof(*output->chapters)) < 0) {
            av_dict_free(&copy->metadata);
            av_free(copy);
            // On failure av_reallocp_array has freed the array and set the pointer to null; the
            // count must agree, or freeing the container would read through it.
            output->nb_chapters = 0;
            return false;
        }
        output->chapters[output->nb_chapters++] = copy;
    }
    return true;
}

void add_cover_art(const _JOB_BLOCK* job, _OUTPUT_FILE* file) {
    const AVFormatContext* source = source_of(job);
    AVFormatContext* container = file->container.get();
    if (!source || !keeps_cover_art(container->oformat) || has_picture_stream(container))
        return;
    const AVStream* picture = attached_picture(source);
    if (!picture)
        return;
    // No packet is queued on this path, as the muxer takes the attachment from the stream itself.
    if (std::strcmp(container->oformat->name, "matroska") == 0) {
        attach_cover(container, picture);
        return;
    }
    PacketPtr packet(av_packet_alloc());
    if (!packet || av_packet_ref(packet.get(), &picture->attached_pic) < 0)
        return;
    AVStream* stream = avformat_new_stream(container, nullptr);
    if (!stream)
        return;
    if (avcodec_parameters_copy(stream->codecpar, picture->codecpar) < 0)
        return;
    stream->codecpar->codec_tag = 0; // the source container's tag may mean nothing here
    stream->disposition = AV_DISPOSITION_ATTACHED_PIC;
    stream->time_base = picture->time_base;
    av_dict_copy(&stream->metadata, picture->metadata, 0);
    // The reference brought along the source's stream index and times, which mean nothing in this
    // container; the one picture sits at time 0.
    packet->stream_index = stream->index;
    packet->pts = packet->dts = 0;
    file->cover_art.push_back(std::move(packet));
}

void write_cover_art(_OUTPUT_FILE& file) {
    // The muxer takes over each packet's reference and leaves the packet blank, so the entries are
    // of no further use; with the list cleared, a second call writes nothing.
    for (PacketPtr& packet : file.cover_art)
        av_interleaved_write_frame(file.container.get(), packet.get());
    file.cover_art.clear();
}

// Unlike the merge of the container's tags, this replaces a value the output stream already has; a
// key the source lacks leaves the output's as it is.
void copy_stream_tags(const AVStream* source, AVStream* output) {
    for (const char* key : {"language", "title"})
        if (const AVDictionaryEntry* entry = av_dict_get(source->metadata, key, nullptr, 0))
            av_dict_set(&output->metadata, key, entry->value, 0);
}
