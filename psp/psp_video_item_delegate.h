#pragma once

// Draws one video of a transfer list: its 64 x 36 thumbnail, its file name and its length.

#include <QImage>
#include <QStyledItemDelegate>
#include <functional>

inline constexpr int PSP_LIST_IMAGE_WIDTH = 64;
inline constexpr int PSP_LIST_IMAGE_HEIGHT = 36;
inline constexpr int PSP_LIST_ITEM_HEIGHT = 40;

// "Length: HH:MM:SS" for a known length, "Length: N/A" for 0.
QString video_length_text(unsigned seconds);

// The part of a path after its last "/", or the whole text.
QString file_name_part(const QString& path);

class TPSPVideoItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using draw_item = std::function<void(QPainter*, const QStyleOptionViewItem&, int)>;

    TPSPVideoItemDelegate(draw_item draw, QObject* parent);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    draw_item draw;
};
