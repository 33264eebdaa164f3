/*
 * Formats list texts and gives each row a fixed height, leaving the painting itself to the
 * function supplied by the list's owner.
 */
#include "psp_video_item_delegate.h"

#include <QPainter>

QString video_length_text(unsigned seconds) {
    if (seconds == 0)
        return QStringLiteral("Length: N/A");
    // 3725 seconds give 3600 + 120 + 5, so "01:02:05"; hours are not wrapped at 24.
    return QString::asprintf("Length: %02u:%02u:%02u", seconds / 3600, (seconds / 60) % 60,
                             seconds % 60);
}

QString file_name_part(const QString& path) {
    // Without a "/", lastIndexOf gives -1 and mid(0) keeps everything.
    return path.mid(path.lastIndexOf(u'/') + 1);
}

TPSPVideoItemDelegate::TPSPVideoItemDelegate(draw_item draw, QObject* parent)
    : QStyledItemDelegate(parent), draw(std::move(draw)) {}

void TPSPVideoItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
    draw(painter, option, index.row());
}

QSize TPSPVideoItemDelegate::sizeHint(const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const {
    return {QStyledItemDelegate::sizeHint(option, index).width(), PSP_LIST_ITEM_HEIGHT};
}
