#pragma once

// The pictures and lengths of the videos of a transfer list, made on worker threads: a
// folder of thousands of videos is listed at once, and each row's picture follows.

#include <QImage>
#include <QObject>
#include <QThreadPool>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// What a transfer list shows for one video besides its name.
struct _LIST_PICTURE {
    QImage image;        // 64 x 36; black when neither the video nor its thumbnail gives one
    unsigned length = 0; // whole seconds, 0 when unknown
};

// The video's first key frame, or its thumbnail file when it has a readable one, with the
// video's length (0 when no picture results). Runs on the calling thread.
_LIST_PICTURE make_list_picture(const std::string& video_file_name,
                                const std::optional<std::string>& thumbnail_file);

// Makes the pictures of one list on a few worker threads and hands each to the owner's thread
// through picture_ready. A listing runs from one clear() to the next: the pictures of an
// earlier listing are no longer made, and those already made are dropped, never delivered.
class TListPictureMaker : public QObject {
    Q_OBJECT
public:
    explicit TListPictureMaker(QObject* parent = nullptr);
    // Stops the work and waits for the pictures being made, which are then dropped.
    ~TListPictureMaker() override;

    // Starts a new, empty listing.
    void clear();
    // Asks for the picture of a row of the current listing.
    void add(int row, const std::string& video_file_name,
             const std::optional<std::string>& thumbnail_file);
    // No picture of the current listing is still to come, and no worker is busy.
    bool done() const;

signals:
    void picture_ready(int row, const QImage& image, unsigned length);

private:
    void deliver(uint64_t listing, int row, const _LIST_PICTURE& picture);

    QThreadPool workers;
    // Set when the listing is over; each of its tasks holds it.
    std::shared_ptr<std::atomic<bool>> listing_over = std::make_shared<std::atomic<bool>>(false);
    uint64_t listing = 0;
    int undelivered = 0; // pictures of the current listing not delivered yet
};
