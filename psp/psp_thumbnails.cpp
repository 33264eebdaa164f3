/*
 * Turns videos into small pictures and converts those pictures to and from JPEG files.
 * grab_key_frame() demuxes and decodes until take_key_frame() reports a key frame, and
 * load_thm_file() decodes a single JPEG; both end in scale_to_bgr(), which yields the packed
 * _BGR_IMAGE that callers share. In the other direction, make_thumbnail() passes such an image to
 * write_jpeg(), which converts it to YUV, encodes it and replaces the file by a rename. The
 * remaining functions match thumbnail files to videos by name. FFmpeg objects are held in owning
 * pointers, so the early returns need no cleanup of their own.
 */
#include "psp_thumbnails.h"

#include "ffmpeg_ptr.h"
#include "file_url.h"
#include "opt_block.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// A thumbnail file is a single small JPEG; anything far larger is not one of ours.
constexpr std::uintmax_t MAX_THUMBNAIL_FILE_SIZE = 16 * 1024 * 1024;

// swscale wants the full-range ("J") YUV formats spelled as their plain forms plus a range.
AVPixelFormat plain_pixel_format(AVPixelFormat format, bool* full_range) {
    // full_range is set for the "J" formats but never cleared, so a range the caller already took
    // from the frame survives the default case.
    switch (format) {
    case AV_PIX_FMT_YUVJ420P:
        *full_range = true;
        return AV_PIX_FMT_YUV420P;
    case AV_PIX_FMT_YUVJ422P:
        *full_range = true;
        return AV_PIX_FMT_YUV422P;
    case AV_PIX_FMT_YUVJ444P:
        *full_range = true;
        return AV_PIX_FMT_YUV444P;
    case AV_PIX_FMT_YUVJ440P:
        *full_range = true;
        return AV_PIX_FMT_YUV440P;
    case AV_PIX_FMT_YUVJ411P:
        *full_range = true;
        return AV_PIX_FMT_YUV411P;
    default:
        return format;
    }
}

// Changes only the two ranges of a scaler: the colour tables, brightness, contrast and saturation
// are read first and handed back as they were. If they cannot be read, the scaler keeps its
// defaults.
void set_ranges(SwsContext* scaler, bool source_full_range, bool target_full_range) {
    int* inverse_table = nullptr;
    int* table = nullptr;
    int source_range = 0;
    int target_range = 0;
    int brightness = 0;
    int contrast = 0;
    int saturation = 0;
    if (sws_getColorspaceDetails(scaler, &inverse_table, &source_range, &table, &target_range,
                                 &brightness, &contrast, &saturation) < 0)
        return;
    sws_setColorspaceDetails(scaler, inverse_table, source_full_range ? 1 : 0, table,
                             target_full_range ? 1 : 0, brightness, contrast, saturation);
}

// The whole picture stretched to width x height as packed BGR, no cropping or padding.
std::optional<_BGR_IMAGE> scale_to_bgr(const AVFrame* picture, int width, int height) {
    if (width <= 0 || height <= 0 || picture->width <= 0 || picture->height <= 0 ||
        picture->format < 0)
        return std::nullopt;
    // Full range can be signalled by the frame's own field or by a "J" pixel format; either one is
    // enough.
    bool full_range = picture->color_range == AVCOL_RANGE_JPEG;
    const AVPixelFormat source_format =
        plain_pixel_format(static_cast<AVPixelFormat>(picture->format), &full_range);
    // The two axes scale independently: a 1920 x 1080 frame shrinks 12 times across and 9 times
    // down to reach 160 x 120, but 30 times both ways for 64 x 36.
    SwsContextPtr scaler(sws_getContext(picture->width, picture->height, source_format, width,
                                        height, AV_PIX_FMT_BGR24, SWS_BICUBIC, nullptr, nullptr,
                                        nullptr));
    if (!scaler)
        return std::nullopt;
    set_ranges(scaler.get(), full_range, true);

    // Scale into an aligned frame, then pack its rows.
    FramePtr scaled(av_frame_alloc());
    if (!scaled)
        return std::nullopt;
    // Format and size must be set before av_frame_get_buffer, which works out the planes and their
    // alignment from them.
    scaled->format = AV_PIX_FMT_BGR24;
    scaled->width = width;
    scaled->height = height;
    if (av_frame_get_buffer(scaled.get(), 0) < 0)
        return std::nullopt;
    if (sws_scale(scaler.get(), picture->data, picture->linesize, 0, picture->height, scaled->data,
                  scaled->linesize) != height)
        return std::nullopt;

    _BGR_IMAGE image;
    image.width = width;
    image.height = height;
    // The scaler's rows may be longer than their pixels, so each is copied by its own offset. At
    // 160 x 120 a packed row is 480 bytes and the whole image 57600.
    const size_t row_bytes = static_cast<size_t>(width) * 3;
    image.pixels.resize(row_bytes * height);
    for (int r = 0; r < height; ++r)
        std::copy_n(scaled->data[0] + static_cast<ptrdiff_t>(r) * scaled->linesize[0], row_bytes,
                    image.pixels.begin() + static_cast<ptrdiff_t>(r * row_bytes));
    return image;
}

// Receives every picture the decoder has ready; stops at the first key frame.
// Returns false when the decoder fails.
bool take_key_frame(AVCodecContext* decoder, AVFrame* picture, bool* found) {
    for (;;) {
        const int result = avcodec_receive_frame(decoder, picture);
        // EAGAIN means the decoder wants another packet and EOF that it is drained. Neither is a
        // failure: the result is true with `found` left untouched, so callers must test both.
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
            return true;
        if (result < 0)
            return false;
        // On success the frame stays referenced in `picture` for the caller to scale; other frames
        // are released before the next receive.
        if (picture->key_frame) {
            *found = true;
            return true;
        }
        av_frame_unref(picture);
    }
}

CodecContextPtr open_decoder(const AVCodecParameters* parameters) {
    const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
    if (!codec)
        return nullptr;
    CodecContextPtr decoder(avcodec_alloc_context3(codec));
    // The stream's parameters, including any codec setup data from the container, must be in the
    // context before avcodec_open2.
    if (!decoder || avcodec_parameters_to_context(decoder.get(), parameters) < 0)
        return nullptr;
    // One thread: frame threading would hold pictures back for no gain on a single frame.
    decoder->thread_count = 1;
    if (avcodec_open2(decoder.get(), codec, nullptr) < 0)
        return nullptr;
    return decoder;
}

bool write_file_replacing(const std::string& path, const uint8_t* data, size_t size) {
    // Written beside the target and renamed, so that a failed write never leaves half a file.
    const fs::path partial = path + ".part";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        // Closing flushes the buffered bytes, so the stream is tested only afterwards; a failed
        // open or write shows up in the same test.
        out.close();
        if (!out) {
            std::error_code ignored;
            fs::remove(partial, ignored);
            return false;
        }
    }
    std::error_code error;
    // Both names lie in the same folder, so the rename stays within one file system and replaces
    // an existing file in one step.
    fs::rename(partial, path, error);
    if (error) {
        fs::remove(partial, error);
        return false;
    }
    return true;
}

FramePtr to_jpeg_picture(const _BGR_IMAGE& image) {
    FramePtr picture(av_frame_alloc());
    if (!picture)
        return nullptr;
    // Full-range 4:2:0, as JFIF has it. The scaler writes it as plain 4:2:0 with a full range.
    picture->format = AV_PIX_FMT_YUVJ420P;
    picture->width = image.width;
    picture->height = image.height;
    picture->color_range = AVCOL_RANGE_JPEG;
    if (av_frame_get_buffer(picture.get(), 0) < 0)
        return nullptr;
    // The scaler's target format has the same plane layout as the frame's "J" format, so it can
    // write straight into the frame's buffers.
    SwsContextPtr scaler(sws_getContext(image.width, image.height, AV_PIX_FMT_BGR24, image.width,
                                        image.height, AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr,
                                        nullptr, nullptr));
    if (!scaler)
        return nullptr;
    set_ranges(scaler.get(), true, true);
    // Packed BGR uses a single plane, and its stride is exactly width * 3 because _BGR_IMAGE has
    // no row padding.
    const uint8_t* source[4] = {image.pixels.data(), nullptr, nullptr, nullptr};
    const int source_stride[4] = {image.width * 3, 0, 0, 0};
    if (sws_scale(scaler.get(), source, source_stride, 0, image.height, picture->data,
                  picture->linesize) != image.height)
        return nullptr;
    return picture;
}

bool write_jpeg(const _BGR_IMAGE& image, const std::string& path) {
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
    if (!codec)
        return false;
    FramePtr picture = to_jpeg_picture(image);
    if (!picture)
        return false;
    CodecContextPtr encoder(avcodec_alloc_context3(codec));
    if (!encoder)
        return false;
    encoder->width = image.width;
    encoder->height = image.height;
    // What cameras write and the console reads: a baseline JPEG with a JFIF header (the
    // encoder writes one only with a sample aspect ratio), the standard Huffman tables,
    // and no comment naming the library.
    encoder->pix_fmt = AV_PIX_FMT_YUVJ420P;
    encoder->color_range = AVCOL_RANGE_JPEG;
    encoder->sample_aspect_ratio = AVRational{1, 1};
    encoder->flags |= AV_CODEC_FLAG_BITEXACT;
    // The encoder will not open without a time base, though a single still has no timing.
    encoder->time_base = AVRational{1, 25};
    // A fixed quantiser near an imaging library's default quality.
    encoder->flags |= AV_CODEC_FLAG_QSCALE;
    // Quality is given in lambda units, so quantiser 3 becomes 118 * 3 = 354. The frame carries
    // the same value, as the encoder takes the quality from each picture.
    encoder->global_quality = FF_QP2LAMBDA * 3;
    picture->quality = encoder->global_quality;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "huffman", "default", 0);
    const int opened = avcodec_open2(encoder.get(), codec, &options);
    // avcodec_open2 leaves the options it did not use in the dictionary, so it is freed whether or
    // not opening succeeded.
    av_dict_free(&options);
    if (opened < 0)
        return false;
    PacketPtr packet(av_packet_alloc());
    // The null frame tells the encoder that no more input follows, so the one packet, which holds
    // the complete JPEG, can be fetched at once.
    if (!packet || avcodec_send_frame(encoder.get(), picture.get()) < 0 ||
        avcodec_send_frame(encoder.get(), nullptr) < 0 ||
        avcodec_receive_packet(encoder.get(), packet.get()) < 0)
        return false;
    return write_file_replacing(path, packet->data, static_cast<size_t>(packet->size));
}

std::optional<std::vector<uint8_t>> read_small_file(const std::string& path) {
    std::error_code error;
    if (!fs::is_regular_file(path, error))
        return std::nullopt;
    // The size is checked before the buffer is allocated, which bounds the memory used and keeps
    // the later conversion to int within range.
    const std::uintmax_t size = fs::file_size(path, error);
    if (error || size == 0 || size > MAX_THUMBNAIL_FILE_SIZE)
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
    // A file that shrank after its size was taken gives a short read, which sets the stream's fail
    // state and yields nothing.
    if (!in)
        return std::nullopt;
    return bytes;
}

// The casts to unsigned char are needed because std::tolower is undefined for negative values,
// which bytes above 127 can be in a plain char.
bool is_thm_extension(const std::string& extension) {
    return extension.size() == 4 && extension[0] == '.' &&
           std::tolower(static_cast<unsigned char>(extension[1])) == 't' &&
           std::tolower(static_cast<unsigned char>(extension[2])) == 'h' &&
           std::tolower(static_cast<unsigned char>(extension[3])) == 'm';
}

} // namespace

std::string thumbnail_file_name(const std::string& video_file_name) {
    const size_t name_start = video_file_name.rfind('/');
    // The last "." counts only after the last "/": "a.b.mp4" gives "a.b.thm", while in "/a.b/clip"
    // the dot at 2 precedes the slash at 4, so the result is "/a.b/clip.thm".
    const size_t dot = video_file_name.rfind('.');
    const bool dot_in_name =
        dot != std::string::npos && (name_start == std::string::npos || dot > name_start);
    return (dot_in_name ? video_file_name.substr(0, dot) : video_file_name) + ".thm";
}

std::optional<std::string> find_thumbnail_file(const std::string& video_file_name) {
    const fs::path expected = thumbnail_file_name(video_file_name);
    std::error_code error;
    if (fs::is_regular_file(expected, error))
        return expected.string();
    // A bare file name has no parent path, so the current folder is searched; the result is then
    // returned bare as well, without a leading "./".
    const fs::path folder = expected.has_parent_path() ? expected.parent_path() : fs::path(".");
    const std::string stem = expected.stem().string();
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const fs::path name = it->path().filename();
        if (name.stem() == stem && is_thm_extension(name.extension().string()) &&
            it->is_regular_file(error))
            return (expected.has_parent_path() ? folder / name : name).string();
    }
    return std::nullopt;
}

std::unordered_map<std::string, std::string> thumbnail_files_in(const std::string& folder) {
    std::unordered_map<std::string, std::string> thumbnails;
    std::error_code error;
    // The result does not depend on the order in which the folder is read: assignment lets
    // "clip.thm" overwrite an entry from "clip.THM", while emplace leaves an existing entry alone.
    // An unreadable folder gives an empty map.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const fs::path name = it->path().filename();
        const std::string extension = name.extension().string();
        if (!is_thm_extension(extension) || !it->is_regular_file(error))
            continue;
        // The exact ".thm" comes first, as find_thumbnail_file looks for it first.
        if (extension == ".thm")
            thumbnails[name.stem().string()] = it->path().string();
        else
            thumbnails.emplace(name.stem().string(), it->path().string());
    }
    return thumbnails;
}

std::optional<_BGR_IMAGE> grab_key_frame(int width, int height, const std::string& video_file_name,
                                         int* length_out) {
    if (length_out)
        *length_out = 0;
    // The context is allocated here rather than by avformat_open_input so that the flag is in
    // place before the file is opened.
    AVFormatContext* opened = avformat_alloc_context();
    if (!opened)
        return std::nullopt;
    opened->flags |= AVFMT_FLAG_GENPTS;
    if (avformat_open_input(&opened, file_url(video_file_name).c_str(), nullptr, nullptr) < 0)
        return std::nullopt; // the library freed the context
    InputContextPtr input(opened);
    if (avformat_find_stream_info(input.get(), nullptr) < 0)
        return std::nullopt;
    // Probing can read to the end of a short file and leave this mark set, so it is cleared before
    // packets are read.
    if (input->pb)
        input->pb->eof_reached = 0;
    // The duration is in units of 1/AV_TIME_BASE second and is cut, not rounded: 90500000 /
    // 1000000 gives 90.
    if (length_out && input->duration != AV_NOPTS_VALUE && input->duration > 0)
        *length_out = static_cast<int>(input->duration / AV_TIME_BASE);
    av_read_play(input.get());

    const AVStream* video = nullptr;
    for (unsigned i = 0; i < input->nb_streams && !video; ++i)
        if (input->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
            video = input->streams[i];
    if (!video)
        return std::nullopt;
    CodecContextPtr decoder = open_decoder(video->codecpar);
    PacketPtr packet(av_packet_alloc());
    FramePtr picture(av_frame_alloc());
    if (!decoder || !packet || !picture)
        return std::nullopt;

    // Decoders may hold pictures back, so a packet without a picture is no failure: the
    // next packets, and at the end the drained decoder, deliver it.
    bool found = false;
    while (!found && av_read_frame(input.get(), packet.get()) >= 0) {
        const bool ours = packet->stream_index == video->index;
        // Packets of other streams leave `sent` at 0, so they pass the checks below and are simply
        // skipped.
        const int sent = ours ? avcodec_send_packet(decoder.get(), packet.get()) : 0;
        // Each packet read must be released before the next; the decoder keeps its own reference
        // to the data it still needs.
        av_packet_unref(packet.get());
        if (sent < 0 && sent != AVERROR(EAGAIN))
            return std::nullopt;
        if (ours && !take_key_frame(decoder.get(), picture.get(), &found))
            return std::nullopt;
    }
    // The null packet starts draining, which brings out pictures held back at the end of the file.
    // `found` is tested last because take_key_frame sets it just before.
    if (!found && (avcodec_send_packet(decoder.get(), nullptr) < 0 ||
                   !take_key_frame(decoder.get(), picture.get(), &found) || !found))
        return std::nullopt;
    return scale_to_bgr(picture.get(), width, height);
}

bool make_thumbnail(const std::string& video_file_name,
                    const std::optional<std::string>& thumbnail_path, int width, int* length_out,
                    int height) {
    // length_out is filled by this call, so the caller may have a length even when the function
    // returns false.
    const std::optional<_BGR_IMAGE> frame =
        grab_key_frame(width, height, video_file_name, length_out);
    if (!frame)
        return false;
    return write_jpeg(*frame,
                      thumbnail_path ? *thumbnail_path : thumbnail_file_name(video_file_name));
}

void make_job_thumbnail(const _JOB_BLOCK* job) {
    if (job->make_psp_thumbnail)
        make_thumbnail(job->output_file_name, std::nullopt, PSP_THUMBNAIL_WIDTH, nullptr,
                       PSP_THUMBNAIL_HEIGHT);
}

std::optional<_BGR_IMAGE> load_thm_file(const std::string& thumbnail_path, int width, int height) {
    const std::optional<std::vector<uint8_t>> bytes = read_small_file(thumbnail_path);
    if (!bytes)
        return std::nullopt;
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MJPEG);
    if (!codec)
        return std::nullopt;
    CodecContextPtr decoder(avcodec_alloc_context3(codec));
    PacketPtr packet(av_packet_alloc());
    FramePtr picture(av_frame_alloc());
    // av_new_packet allocates the padding that FFmpeg decoders need after the data, which the
    // vector does not have; hence the copy.
    if (!decoder || !packet || !picture || avcodec_open2(decoder.get(), codec, nullptr) < 0 ||
        av_new_packet(packet.get(), static_cast<int>(bytes->size())) < 0)
        return std::nullopt;
    std::copy(bytes->begin(), bytes->end(), packet->data);
    // One packet holds the whole file, so the decoder is drained straight away and a single
    // receive fetches the picture.
    if (avcodec_send_packet(decoder.get(), packet.get()) < 0 ||
        avcodec_send_packet(decoder.get(), nullptr) < 0 ||
        avcodec_receive_frame(decoder.get(), picture.get()) < 0)
        return std::nullopt;
    return scale_to_bgr(picture.get(), width, height);
}
