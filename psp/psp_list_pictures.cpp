/*
 * Runs one pool task per row, which makes the picture off the owner's thread and posts it back
 * with a queued call to deliver(). Two marks end a listing: the shared flag stops its tasks early,
 * and the listing number discards results already posted. The count and the number are plain
 * integers, so clear(), add() and done() belong on the owner's thread.
 */
#include "psp_list_pictures.h"

#include "psp_thumbnails.h"
#include "psp_video_item_delegate.h"

#include <QThread>
#include <algorithm>

namespace {

QImage to_qimage(const _BGR_IMAGE& image) {
    QImage result(image.width, image.height, QImage::Format_BGR888);
    // Rows are copied singly because QImage pads each scan line to a multiple of 4 bytes.
    for (int r = 0; r < image.height; ++r)
        std::copy_n(image.row(r), image.width * 3, result.scanLine(r));
    return result.convertToFormat(QImage::Format_RGB32);
}

QImage black_image() {
    QImage image(PSP_LIST_IMAGE_WIDTH, PSP_LIST_IMAGE_HEIGHT, QImage::Format_RGB32);
    image.fill(Qt::black);
    return image;
}

// Each list gets a few threads: decoding is mostly reading, and the machine is the user's.
int worker_count() {
    return std::clamp(QThread::idealThreadCount() / 2, 1, 4);
}

} // namespace

_LIST_PICTURE make_list_picture(const std::string& video_file_name,
                                const std::optional<std::string>& thumbnail_file) {
    int length = 0;
    // The video is opened even when a thumbnail file exists, because only the video supplies the
    // length.
    std::optional<_BGR_IMAGE> image =
        grab_key_frame(PSP_LIST_IMAGE_WIDTH, PSP_LIST_IMAGE_HEIGHT, video_file_name, &length);
    if (thumbnail_file)
        if (std::optional<_BGR_IMAGE> thumbnail =
                load_thm_file(*thumbnail_file, PSP_LIST_IMAGE_WIDTH, PSP_LIST_IMAGE_HEIGHT))
            image = std::move(thumbnail);
    if (!image)
        return {black_image(), 0};
    return {to_qimage(*image), static_cast<unsigned>(std::max(length, 0))};
}

TListPictureMaker::TListPictureMaker(QObject* parent) : QObject(parent) {
    workers.setMaxThreadCount(worker_count());
}

TListPictureMaker::~TListPictureMaker() {
    clear();
    // The tasks post to this object: none may outlive it.
    workers.waitForDone();
}

void TListPictureMaker::clear() {
    listing_over->store(true);
    workers.clear(); // the tasks not started yet
    // A fresh flag is needed because running tasks still hold the old one, which must stay true.
    listing_over = std::make_shared<std::atomic<bool>>(false);
    ++listing;
    undelivered = 0;
}

void TListPictureMaker::add(int row, const std::string& video_file_name,
                            const std::optional<std::string>& thumbnail_file) {
    ++undelivered;
    workers.start(
        [this, over = listing_over, listing = listing, row, video_file_name, thumbnail_file] {
            if (over->load())
                return;
            const _LIST_PICTURE picture = make_list_picture(video_file_name, thumbnail_file);
            if (over->load())
                return;
            QMetaObject::invokeMethod(
                this, [this, listing, row, picture] { deliver(listing, row, picture); },
                Qt::QueuedConnection);
        });
}

bool TListPictureMaker::done() const {
    // Both tests matter: after clear() the count is 0 while a task of the old listing may still be
    // decoding.
    return undelivered == 0 && workers.activeThreadCount() == 0;
}

void TListPictureMaker::deliver(uint64_t picture_listing, int row, const _LIST_PICTURE& picture) {
    // A picture posted in listing 3 may arrive after clear() has moved on to 4; it must not lower
    // the new count.
    if (picture_listing != listing)
        return;
    --undelivered;
    emit picture_ready(row, picture.image, picture.length);
}
