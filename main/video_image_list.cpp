/*
 * Draws the job list's icons once and serves them from one shared list. make_video_image_list
 * fills every index: the busy range gets the turning arc, the idle index a film strip with a blue
 * picture, and the others one grey strip. The position in the list is the icon number, so the
 * order of appending matters.
 */
#include "video_image_list.h"

#include "converter_owner.h"

#include <QPainter>
#include <QPixmap>

namespace {

QPixmap blank_image() {
    QPixmap image(VIDEO_IMAGE_SIZE, VIDEO_IMAGE_SIZE);
    image.fill(Qt::transparent);
    return image;
}

// A strip of film: a dark frame with sprocket holes and a picture area.
QPixmap film_image(const QColor& picture) {
    QPixmap image = blank_image();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x30, 0x34, 0x3a));
    painter.drawRoundedRect(QRectF(1, 2, 14, 12), 2, 2);
    painter.setBrush(QColor(0xf0, 0xf0, 0xf0));
    for (int x = 2; x < 15; x += 3) {
        painter.drawRect(QRectF(x, 3, 1.5, 1.5));
        painter.drawRect(QRectF(x, 11.5, 1.5, 1.5));
    }
    painter.setBrush(picture);
    painter.drawRect(QRectF(3, 5.5, 10, 5));
    return image;
}

// Frame `frame` of the busy animation: an arc that turns by an eighth of a circle per frame.
QPixmap busy_image(int frame) {
    QPixmap image = blank_image();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The pen reaches 1.25 to each side of the outline, so the ring spans 1.25 to 14.75 and stays
    // inside the 16 pixel image.
    painter.setPen(QPen(QColor(0xd0, 0xd8, 0xe0), 2.5));
    painter.drawEllipse(QRectF(2.5, 2.5, 11, 11));
    painter.setPen(QPen(QColor(0x1e, 0x7a, 0xd8), 2.5, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arcs in sixteenths of a degree, anticlockwise from three o'clock. Frame 0 starts
    // at 90 degrees, the top, and runs 120 degrees clockwise; frame 2 starts at 0, and frame 8
    // would look like frame 0 again.
    painter.drawArc(QRectF(2.5, 2.5, 11, 11), (90 - frame * 45) * 16, -120 * 16);
    return image;
}

QList<QIcon> make_video_image_list() {
    QList<QIcon> images;
    images.reserve(VIDEO_IMAGE_COUNT);
    const QIcon plain(film_image(QColor(0x9a, 0xa4, 0xae)));
    for (int index = 0; index < VIDEO_IMAGE_COUNT; ++index) {
        if (index >= ROW_ICON_BUSY_FIRST && index < ROW_ICON_BUSY_FIRST + ROW_ICON_BUSY_COUNT)
            images << QIcon(busy_image(index - ROW_ICON_BUSY_FIRST));
        else if (index == ROW_ICON_IDLE)
            images << QIcon(film_image(QColor(0x5c, 0xb8, 0xff)));
        else
            images << plain;
    }
    return images;
}

} // namespace

const QList<QIcon>& video_image_list() {
    // Built at the first call because a QPixmap needs the GUI application to exist, which it does
    // not during static initialisation.
    static const QList<QIcon> images = make_video_image_list();
    return images;
}
