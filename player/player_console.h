#pragma once

// `ControlPanel`: the player console under the preview panel (`TPlayerPanel`, `Panel1`). It
// previews the source of the selected job with that job's chosen streams. The main window
// hands it the selected job, adds `PlayVideo1`, `PauseVideo1` and `StopVideo1` to its menu,
// calls update_player_controls whenever the selection or the conversion state changes, and
// stop() before a conversion starts.

#include <QWidget>
#include <functional>

class QAction;
class QLabel;
class QPushButton;
class QSlider;
class QTimer;
class QToolButton;
struct _JOB_BLOCK;

class TPlayerConsole : public QWidget {
    Q_OBJECT
public:
    explicit TPlayerConsole(QWidget* parent = nullptr);
    ~TPlayerConsole() override;

    // The selected job (`current_job`), or none; changing it does not stop the player.
    void set_job(_JOB_BLOCK* job);
    // Sets the console's enabled states; `converting` while a conversion runs.
    void update_player_controls(bool converting);
    // Ends the preview (before a conversion starts).
    void stop();
    // The preview's loudness as the window keeps it (0 to 100, and muted or not); sets the
    // controls and the player without `volume_changed`.
    void set_volume(int percent, bool muted);

    QSlider* VideoSlider;
    QPushButton* PlayBtn;
    QPushButton* PauseBtn;
    QPushButton* StopBtn;
    QPushButton* PrevBtn;
    QPushButton* NextBtn;
    QLabel* VideoTimeLabel;
    // The preview's loudness, always at hand: a third row under the others.
    QToolButton* MuteBtn;
    QSlider* VolumeSlider;
    QTimer* VideoRefreshTimer;
    // Entries for the main menu, enabled like the buttons they stand for.
    QAction* PlayVideo1;
    QAction* PauseVideo1;
    QAction* StopVideo1;

signals:
    // The user moved the volume slider or pressed the mute button.
    void volume_changed(int percent, bool muted);

public slots:
    void PlayBtnClick();
    void PauseBtnClick();
    void StopBtnClick();
    void PrevBtnClick();
    void NextBtnClick();
    void VideoSliderChange(int value);
    void VideoRefreshTimerTimer();

private:
    // On an open player only: `action`, then the controls for the player's new state.
    void on_open_player(const std::function<void()>& action);
    void refresh_current_picture();
    // The player's loudness and the mute button's look from the two controls.
    void apply_volume();

    _JOB_BLOCK* current_job_ = nullptr;
    bool converting_ = false;
};
