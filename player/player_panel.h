#pragma once

// `Panel1`: the black panel the preview player draws into. The player's event thread hands
// it finished pictures; the panel only paints the latest one, and tells the player its size.

#include "player_host.h"

#include <QImage>
#include <QWidget>
#include <memory>
#include <mutex>

class TPlayerPanel : public QWidget, private PlayerHost {
    Q_OBJECT
public:
    explicit TPlayerPanel(QWidget* parent = nullptr);
    ~TPlayerPanel() override;

    // The latest picture the player handed over (a null image before the first).
    QImage current_image() const;

signals:
    // A new picture has arrived (emitted on the user-interface thread).
    void picture_presented();
    // The player could not play a file; the message box follows.
    void player_error(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void present(std::shared_ptr<const PlayerImage> image) override;
    void show_error(const std::string& text) override;

    mutable std::mutex image_lock_;
    std::shared_ptr<const PlayerImage> image_;
};
