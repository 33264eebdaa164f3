/*
 * Carries pictures and error texts from the calling thread to the user-interface thread. present
 * swaps a shared pointer under image_lock_ and queues a repaint; paintEvent takes its own
 * reference through current_image, so a picture being painted outlives the arrival of a newer one.
 * Size changes go the other way, from resizeEvent to the player.
 */
#include "player_panel.h"

#include "Kivovideoplayer.h"

#include <QMessageBox>
#include <QPainter>
#include <QResizeEvent>

namespace {

// Wraps the picture without copying; the image keeps the picture alive.
QImage to_qimage(std::shared_ptr<const PlayerImage> picture) {
    if (!picture || picture->width <= 0 || picture->height <= 0)
        return {};
    // This heap copy is the image's cleanup argument: Qt runs the lambda when the last QImage
    // sharing the pixels goes, and that drops the reference.
    auto* keep = new std::shared_ptr<const PlayerImage>(picture);
    return QImage(
        reinterpret_cast<const uchar*>(picture->pixels.data()), picture->width, picture->height,
        picture->width * 4, QImage::Format_RGB32,
        [](void* kept) { delete static_cast<std::shared_ptr<const PlayerImage>*>(kept); }, keep);
}

} // namespace

TPlayerPanel::TPlayerPanel(QWidget* parent) : QWidget(parent) {
    setObjectName("Panel1");
    // paintEvent fills the whole panel itself, so Qt need not erase it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(64, 48);
    player_prepare_host(this);
}

TPlayerPanel::~TPlayerPanel() {
    player_prepare_host(nullptr);
}

QImage TPlayerPanel::current_image() const {
    std::lock_guard guard(image_lock_);
    return to_qimage(image_);
}

void TPlayerPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    const QImage image = current_image();
    if (!image.isNull())
        painter.drawImage(0, 0, image);
}

void TPlayerPanel::resizeEvent(QResizeEvent* event) {
    player_set_display_size(event->size().width(), event->size().height());
    QWidget::resizeEvent(event);
}

void TPlayerPanel::present(std::shared_ptr<const PlayerImage> image) {
    {
        std::lock_guard guard(image_lock_);
        image_ = std::move(image);
    }
    // Queued, so the caller does not wait for painting and the widget is touched only on its own
    // thread.
    QMetaObject::invokeMethod(
        this,
        [this] {
            update();
            emit picture_presented();
        },
        Qt::QueuedConnection);
}

void TPlayerPanel::show_error(const std::string& text) {
    const QString message = QString::fromStdString(text);
    QMetaObject::invokeMethod(
        this,
        [this, message] {
            emit player_error(message);
            QMessageBox box(QMessageBox::Critical, "ERROR", message, QMessageBox::Ok);
            box.exec();
        },
        Qt::QueuedConnection);
}
