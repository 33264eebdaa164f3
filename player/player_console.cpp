/*
 * Turns clicks, menu entries and slider moves into calls on the player, and shows the player's
 * state in the controls. The player is reached through free functions, so the console keeps just
 * the selected job and the conversion flag and asks the player afresh each time. User actions on
 * an open player go through on_open_player, which ends in update_player_controls; that also starts
 * and stops the refresh timer. The timer moves the slider with its signals blocked, since an
 * unblocked move counts as a seek by the user.
 */
#include "player_console.h"

#include "Kivovideoplayer.h"
#include "opt_block.h"
#include "position_text.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QStyle>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

constexpr int REFRESH_INTERVAL_MS = 200;
// How long a paused player runs to bring up a new picture; the user-interface thread sleeps
// meanwhile.
constexpr int PAUSED_PICTURE_MS = 100;

// Shared by all consoles of the process, so the warning comes once per run.
bool preview_warning_shown = false;

constexpr int BUTTON_WIDTH = 70;
constexpr int BUTTON_HEIGHT = 25;

// A console button of the designed width, wider where the skin's font or padding needs it
// for the caption. Its minimum is set again after every restyling: a skin's own minimum
// width would otherwise let a narrow column cut the caption.
class TConsoleButton final : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    // The base class handles the event first, so that sizeHint() already reflects the new style or
    // font. A hint of 52 gives a minimum of 70, a hint of 84 gives 84.
    bool event(QEvent* event) override {
        const bool handled = QPushButton::event(event);
        const QEvent::Type type = event->type();
        if (type == QEvent::Polish || type == QEvent::StyleChange || type == QEvent::FontChange)
            setMinimumWidth(std::max(BUTTON_WIDTH, sizeHint().width()));
        return handled;
    }
};

QPushButton* make_button(QWidget* parent, const char* name, const char* caption) {
    auto* button = new TConsoleButton(caption, parent);
    button->setObjectName(name);
    button->setFixedHeight(BUTTON_HEIGHT);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    button->setEnabled(false);
    return button;
}

QAction* make_action(QObject* parent, const char* name, const char* caption) {
    auto* action = new QAction(caption, parent);
    action->setObjectName(name);
    action->setEnabled(false);
    return action;
}

} // namespace

TPlayerConsole::TPlayerConsole(QWidget* parent) : QWidget(parent) {
    setObjectName("ControlPanel");
    VideoSlider = new QSlider(Qt::Horizontal, this);
    VideoSlider->setObjectName("VideoSlider");
    VideoSlider->setTickPosition(QSlider::TicksBelow);
    VideoSlider->setEnabled(false);
    PlayBtn = make_button(this, "PlayBtn", "Play");
    PauseBtn = make_button(this, "PauseBtn", "Pause");
    StopBtn = make_button(this, "StopBtn", "Stop");
    PrevBtn = make_button(this, "PrevBtn", "Forward");
    NextBtn = make_button(this, "NextBtn", "Backward");
    VideoTimeLabel = new QLabel("00:00:00/00:00:00", this);
    VideoTimeLabel->setObjectName("VideoTimeLabel");
    MuteBtn = new QToolButton(this);
    MuteBtn->setObjectName("MuteBtn");
    MuteBtn->setCheckable(true);
    MuteBtn->setToolTip("Mute");
    VolumeSlider = new QSlider(Qt::Horizontal, this);
    VolumeSlider->setObjectName("VolumeSlider");
    VolumeSlider->setRange(0, 100);
    VolumeSlider->setValue(100);
    VolumeSlider->setPageStep(10);
    VolumeSlider->setToolTip("Volume");
    // Needs both volume controls to exist, as it reads them; it also gives the player its starting
    // loudness.
    apply_volume();
    VideoRefreshTimer = new QTimer(this);
    VideoRefreshTimer->setObjectName("VideoRefreshTimer");
    VideoRefreshTimer->setInterval(REFRESH_INTERVAL_MS);
    PlayVideo1 = make_action(this, "PlayVideo1", "Play Video");
    PauseVideo1 = make_action(this, "PauseVideo1", "Pause");
    StopVideo1 = make_action(this, "StopVideo1", "Stop");

    auto* first_row = new QHBoxLayout;
    first_row->addWidget(PlayBtn);
    first_row->addWidget(PauseBtn);
    first_row->addWidget(StopBtn);
    first_row->addStretch();
    auto* second_row = new QHBoxLayout;
    second_row->addWidget(PrevBtn);
    second_row->addWidget(NextBtn);
    second_row->addWidget(VideoTimeLabel);
    second_row->addStretch();
    auto* third_row = new QHBoxLayout;
    third_row->addWidget(MuteBtn);
    third_row->addWidget(VolumeSlider, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(VideoSlider);
    layout->addLayout(first_row);
    layout->addLayout(second_row);
    layout->addLayout(third_row);

    // Connected after the controls have their starting values, so that setting those calls no slot
    // and emits no volume_changed.
    connect(PlayBtn, &QPushButton::clicked, this, &TPlayerConsole::PlayBtnClick);
    connect(PauseBtn, &QPushButton::clicked, this, &TPlayerConsole::PauseBtnClick);
    connect(StopBtn, &QPushButton::clicked, this, &TPlayerConsole::StopBtnClick);
    connect(PrevBtn, &QPushButton::clicked, this, &TPlayerConsole::PrevBtnClick);
    connect(NextBtn, &QPushButton::clicked, this, &TPlayerConsole::NextBtnClick);
    connect(VideoSlider, &QSlider::valueChanged, this, &TPlayerConsole::VideoSliderChange);
    connect(VideoRefreshTimer, &QTimer::timeout, this, &TPlayerConsole::VideoRefreshTimerTimer);
    connect(MuteBtn, &QToolButton::toggled, this, [this] {
        apply_volume();
        // The slider's own value goes out even when muted, so the listener can keep the loudness
        // to return to.
        emit volume_changed(VolumeSlider->value(), MuteBtn->isChecked());
    });
    connect(VolumeSlider, &QSlider::valueChanged, this, [this] {
        apply_volume();
        emit volume_changed(VolumeSlider->value(), MuteBtn->isChecked());
    });
    connect(PlayVideo1, &QAction::triggered, this, &TPlayerConsole::PlayBtnClick);
    connect(PauseVideo1, &QAction::triggered, this, &TPlayerConsole::PauseBtnClick);
    connect(StopVideo1, &QAction::triggered, this, &TPlayerConsole::StopBtnClick);
}

TPlayerConsole::~TPlayerConsole() {
    player_close();
}

void TPlayerConsole::set_volume(int percent, bool muted) {
    // With both signals blocked neither lambda of the constructor runs, hence the explicit
    // apply_volume at the end.
    const QSignalBlocker quiet_slider(VolumeSlider);
    const QSignalBlocker quiet_button(MuteBtn);
    VolumeSlider->setValue(percent);
    MuteBtn->setChecked(muted);
    apply_volume();
}

void TPlayerConsole::apply_volume() {
    // A slider at 0 shows the muted icon too, though the button stays unchecked. With the slider
    // at 60, muting sends the player 0 and unmuting sends 60 again.
    const bool silent = MuteBtn->isChecked() || VolumeSlider->value() == 0;
    MuteBtn->setIcon(
        style()->standardIcon(silent ? QStyle::SP_MediaVolumeMuted : QStyle::SP_MediaVolume));
    player_set_volume(MuteBtn->isChecked() ? 0 : VolumeSlider->value());
}

void TPlayerConsole::set_job(_JOB_BLOCK* job) {
    // The job is borrowed, not copied: it must stay alive until another job or null is set.
    current_job_ = job;
    update_player_controls(converting_);
}

void TPlayerConsole::update_player_controls(bool converting) {
    converting_ = converting;
    // During a conversion an open player counts as not playing, which disables every control below
    // and stops the timer.
    const bool playing = player_is_open() && !converting;
    // With a player open, Play can only resume, so it is enabled only while paused; otherwise it
    // needs a selected job.
    PlayBtn->setEnabled(playing ? player_is_paused() : current_job_ != nullptr && !converting);
    for (QWidget* control : {static_cast<QWidget*>(PauseBtn), static_cast<QWidget*>(StopBtn),
                             static_cast<QWidget*>(PrevBtn), static_cast<QWidget*>(NextBtn),
                             static_cast<QWidget*>(VideoSlider)})
        control->setEnabled(playing);
    // Starting an active timer would begin its interval again, and frequent calls could then hold
    // off the refresh.
    if (playing && !VideoRefreshTimer->isActive())
        VideoRefreshTimer->start();
    else if (!playing)
        VideoRefreshTimer->stop();
    PlayVideo1->setEnabled(PlayBtn->isEnabled());
    PauseVideo1->setEnabled(PauseBtn->isEnabled());
    StopVideo1->setEnabled(StopBtn->isEnabled());
}

void TPlayerConsole::stop() {
    StopBtnClick();
}

void TPlayerConsole::PlayBtnClick() {
    if (!current_job_)
        return;
    // An open player is only resumed here, even if another job has been selected since; that job
    // opens after a stop.
    if (player_is_open()) {
        if (player_is_paused())
            player_toggle_pause();
        update_player_controls(converting_);
        return;
    }
    if (!preview_warning_shown) {
        QMessageBox::warning(window(), "Warning",
                             "This is only for previewing the source video file.", QMessageBox::Ok);
        preview_warning_shown = true;
    }
    const _JOB_BLOCK& job = *current_job_;
    // A job without a first input file ends here, before its url is read.
    if (job.input_file_count == 0 || !job.input_files[0])
        return;
    player_open(job.input_files[0]->url, job.video_stream_choice, job.audio_stream_choice);
    // Asks the player again, so if it did not open, Play stays available.
    update_player_controls(converting_);
}

void TPlayerConsole::on_open_player(const std::function<void()>& action) {
    if (!player_is_open())
        return;
    // The action may pause or close the player, so the controls are set after it.
    action();
    update_player_controls(converting_);
}

void TPlayerConsole::PauseBtnClick() {
    on_open_player(player_toggle_pause);
}

void TPlayerConsole::StopBtnClick() {
    on_open_player(player_close);
}

// While paused, lets one picture of the new position through and pauses again.
void TPlayerConsole::refresh_current_picture() {
    if (!player_is_paused())
        return;
    // Two toggles leave the player paused as it was. The interface stands still in between, on
    // every slider step made while paused.
    player_toggle_pause();
    QThread::msleep(PAUSED_PICTURE_MS);
    player_toggle_pause();
}

void TPlayerConsole::NextBtnClick() {
    on_open_player([this] {
        player_skip_forward();
        refresh_current_picture();
    });
}

void TPlayerConsole::PrevBtnClick() {
    on_open_player([this] {
        player_skip_backward();
        refresh_current_picture();
    });
}

void TPlayerConsole::VideoSliderChange(int value) {
    on_open_player([this, value] {
        // Positions are whole seconds: a slider moved to 12 while the player is at 12 causes no
        // seek.
        if (value != player_position_seconds()) {
            player_seek_seconds(value);
            refresh_current_picture();
        }
    });
}

void TPlayerConsole::VideoRefreshTimerTimer() {
    if (!player_is_open()) {
        // The player is no longer open: this call disables the controls and stops this timer.
        update_player_controls(converting_);
        return;
    }
    {
        // Lasts to the end of this block only, so that the user's own moves are still heard.
        const QSignalBlocker detached(VideoSlider);
        VideoSlider->setMaximum(player_duration_seconds());
        // Set after the maximum, so a negative duration ends as the range 0 to 0.
        VideoSlider->setMinimum(0);
        VideoSlider->setValue(player_position_seconds());
    }
    // Reads the slider, so the label shows the position as limited to the slider's range.
    VideoTimeLabel->setText(
        QString::fromStdString(position_text(VideoSlider->value(), VideoSlider->maximum())));
}
