#include "KivoVideoMain.h"

#include "KIVOAboutForm.h"
#include "KIVOCodecLogForm.h"
#include "KIVOPSPVideoForm.h"
#include "KIVOVideoSelSkinForm.h"
#include "converter_thread.h"
#include "kivo_menu_item.h"
#include "media_probe.h"
#include "media_summary.h"
#include "message_box.h"
#include "open_video_filters.h"
#include "player_console.h"
#include "player_panel.h"
#include "program_icon.h"
#include "settings_pages.h"
#include "settings_pages_controls.h"
#include "skin_table.h"
#include "status_cell_delegate.h"
#include "video_image_list.h"
#include "video_list_view.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QSettings>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QStyle>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolBar>
#include <QUrl>
#include <QUrlQuery>
#include <QVBoxLayout>

using kivo::COLUMN_COUNT;
using kivo::TJobItem;

namespace {

// Files added at once from which on the adding shows its progress with a Cancel button.
constexpr int ADD_PROGRESS_MIN_FILES = 2;

QSettings program_settings() {
    return QSettings(QStringLiteral("KIVOSOFT"), QStringLiteral("KIVOMOVTOWMA"));
}

QAction* make_action(QObject* owner, const char* name, const QString& caption,
                     const QString& hint = {}) {
    auto* action = new QAction(caption, owner);
    action->setObjectName(QString::fromLatin1(name));
    if (!hint.isEmpty()) {
        action->setToolTip(hint);
        action->setStatusTip(hint);
    }
    return action;
}

// The part of a hint shown in the status panel: after a "|", or all of it.
QString long_hint(const QString& hint) {
    const qsizetype bar = hint.indexOf(QLatin1Char('|'));
    return bar < 0 ? hint : hint.mid(bar + 1);
}

const AVFormatContext* job_source(const _JOB_BLOCK* job) {
    return job && job->input_file_count > 0 ? job->input_files[0].get() : nullptr;
}

} // namespace

TKIVOVideoForm::TKIVOVideoForm(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("KIVOVideoForm"));
    row_gauge_skin = QStringLiteral("gauge");
    ControlPanel = new TPlayerConsole;
    create_actions();
    create_menus();
    create_tool_bar();
    create_central_area();
    create_status_bar();
    create_popup_menu();
    converter_host_ = std::make_unique<TMainWindowConverterHost>(this);
    FormCreate();
}

TKIVOVideoForm::~TKIVOVideoForm() {
    stop_conversion_and_wait();
    log_window.reset();
    // The rows own the jobs; nothing may refer to them while they go.
    current_job = nullptr;
    VideoListView->blockSignals(true);
    VideoListView->clear();
}

void TKIVOVideoForm::create_actions() {
    NewBtn =
        make_action(this, "NewBtn", QStringLiteral("Add"), QStringLiteral("Add Video Files ..."));
    DeleteBtn = make_action(this, "DeleteBtn", QStringLiteral("Delete"),
                            QStringLiteral("Delete the selected  video conversion"));
    ConvertStopBtn = make_action(this, "ConvertStopBtn", QStringLiteral("Stop"),
                                 QStringLiteral("Stop converting"));
    PauseConvertingBtn = make_action(this, "PauseConvertingBtn", QStringLiteral("Pause"),
                                     QStringLiteral("Pause converting"));
    ConvertBtn = make_action(this, "ConvertBtn", QStringLiteral("Convert"),
                             QStringLiteral("Quick Convert !"));
    HelpBtn = make_action(this, "HelpBtn", QStringLiteral("Help"),
                          QStringLiteral("Clip and Convert Video ..."));

    QStyle* look = style();
    NewBtn->setIcon(look->standardIcon(QStyle::SP_DialogOpenButton));
    DeleteBtn->setIcon(look->standardIcon(QStyle::SP_TrashIcon));
    ConvertStopBtn->setIcon(look->standardIcon(QStyle::SP_MediaStop));
    PauseConvertingBtn->setIcon(look->standardIcon(QStyle::SP_MediaPause));
    ConvertBtn->setIcon(look->standardIcon(QStyle::SP_MediaPlay));
    HelpBtn->setIcon(look->standardIcon(QStyle::SP_MessageBoxQuestion));

    Open1 = make_action(this, "Open1", QStringLiteral("Add Video File ..."));
    Exit1 = make_action(this, "Exit1", QStringLiteral("Exit"));
    StartConverting1 = make_action(this, "StartConverting1", QStringLiteral("Start Encoding"),
                                   QStringLiteral("Start the video converting."));
    PauseConverting1 = make_action(this, "PauseConverting1", QStringLiteral("Pause"),
                                   QStringLiteral("Pause the converting"));
    StopConverting1 = make_action(this, "StopConverting1", QStringLiteral("Stop"),
                                  QStringLiteral("Stop the video converting"));
    Delete1 = make_action(this, "Delete1", QStringLiteral("Delete"));
    SelectAll1 = make_action(this, "SelectAll1", QStringLiteral("Select All"));
    UnselectAll1 = make_action(this, "UnselectAll1", QStringLiteral("Unselect All"));
    Skin1 = make_action(this, "Skin1", QStringLiteral("Change Skin ..."));
    Chooseoutputfilename1 = make_action(this, "Chooseoutputfilename1",
                                        QStringLiteral("Choose default output directory"));
    ViewCodecLogs1 = make_action(this, "ViewCodecLogs1", QStringLiteral("View Codec Logs ..."));
    PSPVideoTransfer1 =
        make_action(this, "PSPVideoTransfer1", QStringLiteral("PSP Video Transfer"));
    Help2 = make_action(this, "Help2", QStringLiteral("Help"));
    Support1 = make_action(this, "Support1", QStringLiteral("Support"));
    Home1 = make_action(this, "Home1", QStringLiteral("Home"));
    About1 = make_action(this, "About1", QStringLiteral("About"));

    Open1->setShortcut(QKeySequence::Open);
    Exit1->setShortcut(QKeySequence::Quit);
    Delete1->setShortcut(QKeySequence::Delete);
    SelectAll1->setShortcut(QKeySequence::SelectAll);
    Help2->setShortcut(QKeySequence::HelpContents);

    for (QAction* action : {NewBtn, Open1})
        connect(action, &QAction::triggered, this, &TKIVOVideoForm::NewBtnClick);
    for (QAction* action : {DeleteBtn, Delete1})
        connect(action, &QAction::triggered, this, &TKIVOVideoForm::DeleteBtnClick);
    for (QAction* action : {ConvertBtn, StartConverting1})
        connect(action, &QAction::triggered, this, &TKIVOVideoForm::ConvertBtnClick);
    for (QAction* action : {PauseConvertingBtn, PauseConverting1})
        connect(action, &QAction::triggered, this, &TKIVOVideoForm::PauseConvertingBtnClick);
    for (QAction* action : {ConvertStopBtn, StopConverting1})
        connect(action, &QAction::triggered, this, &TKIVOVideoForm::ConvertStopBtnClick);
    for (QAction* action : {HelpBtn, Help2})
        connect(action, &QAction::triggered, this, &TKIVOVideoForm::Help2Click);
    connect(Exit1, &QAction::triggered, this, &TKIVOVideoForm::Exit1Click);
    connect(SelectAll1, &QAction::triggered, this, &TKIVOVideoForm::SelectAll1Click);
    connect(UnselectAll1, &QAction::triggered, this, &TKIVOVideoForm::UnselectAll1Click);
    connect(Skin1, &QAction::triggered, this, &TKIVOVideoForm::Skin1Click);
    connect(Chooseoutputfilename1, &QAction::triggered, this,
            &TKIVOVideoForm::Chooseoutputfilename1Click);
    connect(ViewCodecLogs1, &QAction::triggered, this, &TKIVOVideoForm::ViewCodecLogs1Click);
    connect(PSPVideoTransfer1, &QAction::triggered, this, &TKIVOVideoForm::PSPVideoTransfer1Click);
    connect(Support1, &QAction::triggered, this, &TKIVOVideoForm::Support1Click);
    connect(Home1, &QAction::triggered, this, &TKIVOVideoForm::Home1Click);
    connect(About1, &QAction::triggered, this, &TKIVOVideoForm::About1Click);
}

void TKIVOVideoForm::create_menus() {
    QMenuBar* bar = menuBar();
    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    file->addActions({Open1, Exit1});
    file->insertSeparator(Exit1);

    QMenu* action = bar->addMenu(QStringLiteral("&Action"));
    action->addActions({StartConverting1, PauseConverting1, StopConverting1});
    action->addSeparator();
    action->addActions(
        {ControlPanel->PlayVideo1, ControlPanel->PauseVideo1, ControlPanel->StopVideo1});
    action->addSeparator();
    action->addAction(Delete1);
    action->addSeparator();
    action->addActions({SelectAll1, UnselectAll1});

    QMenu* option = bar->addMenu(QStringLiteral("&Option"));
    option->addAction(Skin1);
    option->addSeparator();
    option->addAction(Chooseoutputfilename1);

    QMenu* tools = bar->addMenu(QStringLiteral("&Tools"));
    tools->addAction(ViewCodecLogs1);
    tools->addSeparator();
    tools->addAction(PSPVideoTransfer1);

    QMenu* help = bar->addMenu(QStringLiteral("&Help"));
    help->addAction(Help2);
    help->addSeparator();
    help->addActions({Support1, Home1});
    help->addSeparator();
    help->addAction(About1);
}

void TKIVOVideoForm::create_tool_bar() {
    ToolBar = addToolBar(QStringLiteral("Tools"));
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    ToolBar->setMovable(false);
    ToolBar->setFloatable(false);
    ToolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    ToolBar->setIconSize(QSize(24, 24));
    ToolBar->addActions({NewBtn, DeleteBtn});
    ToolBar->addSeparator();
    ToolBar->addActions({ConvertStopBtn, PauseConvertingBtn, ConvertBtn});
    ToolBar->addSeparator();
    ToolBar->addAction(HelpBtn);
    for (QAction* button : ToolBar->actions())
        if (QWidget* widget = ToolBar->widgetForAction(button); widget && !button->isSeparator())
            widget->setObjectName(button->objectName());
    ConvertStopBtn->setEnabled(false);
    PauseConvertingBtn->setEnabled(false);
}

void TKIVOVideoForm::create_central_area() {
    auto* upper = new QSplitter(Qt::Horizontal);
    bsSkinSplitter2 = upper;
    upper->setObjectName(QStringLiteral("bsSkinSplitter2"));
    upper->setChildrenCollapsible(false);
    VideoListView = new kivo::TVideoListView;
    VideoListView->setItemDelegateForColumn(
        kivo::COLUMN_STATUS,
        new kivo::TStatusCellDelegate(VideoListView, [this] { return row_gauge_skin; }));
    VideoInfoRichEdit = new QTextEdit;
    VideoInfoRichEdit->setObjectName(QStringLiteral("VideoInfoRichEdit"));
    VideoInfoRichEdit->setReadOnly(true);
    VideoInfoRichEdit->setLineWrapMode(QTextEdit::NoWrap);
    VideoInfoRichEdit->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    VideoInfoRichEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // "Courier New" where it is installed, else the system's fixed-pitch font.
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setFamilies({QStringLiteral("Courier New"), fixed.family()});
    fixed.setPixelSize(12);
    VideoInfoRichEdit->setFont(fixed);
    upper->addWidget(VideoListView);
    upper->addWidget(VideoInfoRichEdit);
    upper->setStretchFactor(0, 3);
    upper->setStretchFactor(1, 1);
    upper->setSizes({520, 260});

    auto* player_column = new QWidget;
    auto* player_layout = new QVBoxLayout(player_column);
    player_layout->setContentsMargins(0, 0, 0, 0);
    player_layout->setSpacing(4);
    Panel1 = new TPlayerPanel;
    Panel1->setMinimumSize(240, 180);
    player_layout->addWidget(Panel1, 1);
    player_layout->addWidget(ControlPanel);

    auto* settings_column = new QWidget;
    auto* settings_layout = new QVBoxLayout(settings_column);
    settings_layout->setContentsMargins(0, 0, 0, 0);
    settings_layout->setSpacing(4);
    auto* profile_line = new QHBoxLayout;
    OutputProfileLabel = new QLabel(QStringLiteral("Output Profiles: "));
    OutputProfileLabel->setObjectName(QStringLiteral("OutputProfileLabel"));
    OutputProfileComboBox = new QComboBox;
    OutputProfileComboBox->setObjectName(QStringLiteral("OutputProfileComboBox"));
    OutputProfileComboBox->setMaxVisibleItems(16);
    OutputProfileComboBox->setEditable(false);
    OutputProfileComboBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    OutputProfileComboBox->setMinimumContentsLength(30);
    OutputProfileLabel->setBuddy(OutputProfileComboBox);
    profile_line->addWidget(OutputProfileLabel);
    profile_line->addWidget(OutputProfileComboBox, 1);
    // Only a line the user picks applies a profile: the window's own selections block this.
    connect(OutputProfileComboBox, &QComboBox::currentIndexChanged, this,
            &TKIVOVideoForm::OutputProfileComboBoxChange);
    OutputPageControl = new TOutputPageControl;
    connect(OutputPageControl, &TOutputPageControl::job_row_changed, this,
            &TKIVOVideoForm::fill_row);
    connect(OutputPageControl, &TOutputPageControl::job_profile_shown, this,
            [this](const OutputProfile* profile) {
                const QSignalBlocker quiet(OutputProfileComboBox);
                OutputProfileComboBox->setCurrentIndex(profile ? int(profile - output_profiles)
                                                               : -1);
            });
    connect(OutputPageControl->GotoFolderBtn, &QPushButton::clicked, this,
            &TKIVOVideoForm::GotoFolderBtnClick);
    settings_layout->addLayout(profile_line);
    settings_layout->addWidget(OutputPageControl, 1);

    bsSkinSplitter3 = new QSplitter(Qt::Horizontal);
    bsSkinSplitter3->setObjectName(QStringLiteral("bsSkinSplitter3"));
    bsSkinSplitter3->addWidget(player_column);
    bsSkinSplitter3->addWidget(settings_column);
    bsSkinSplitter3->setStretchFactor(0, 0);
    bsSkinSplitter3->setStretchFactor(1, 1);
    bsSkinSplitter3->setChildrenCollapsible(false);

    bsSkinSplitter1 = new QSplitter(Qt::Vertical);
    bsSkinSplitter1->setObjectName(QStringLiteral("bsSkinSplitter1"));
    bsSkinSplitter1->addWidget(upper);
    bsSkinSplitter1->addWidget(bsSkinSplitter3);
    bsSkinSplitter1->setStretchFactor(0, 1);
    bsSkinSplitter1->setStretchFactor(1, 0);
    bsSkinSplitter1->setChildrenCollapsible(false);
    // The two outer dividers are fixed; only the one between list and summary moves.
    for (QSplitter* fixed_splitter : {bsSkinSplitter1, bsSkinSplitter3})
        fixed_splitter->handle(1)->setEnabled(false);

    auto* central = new QWidget;
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(6, 6, 6, 2);
    layout->addWidget(bsSkinSplitter1);
    setCentralWidget(central);

    connect(VideoListView, &QTreeWidget::itemSelectionChanged, this,
            &TKIVOVideoForm::VideoListViewSelectItem);
    connect(VideoListView, &kivo::TVideoListView::files_dropped, this,
            [this](const QStringList& paths) {
                QApplication::setOverrideCursor(Qt::WaitCursor);
                add_files(paths);
                QApplication::restoreOverrideCursor();
            });
    connect(VideoListView, &QWidget::customContextMenuRequested, this, [this](const QPoint& where) {
        VideoPopupMenu->popup(VideoListView->viewport()->mapToGlobal(where));
    });
}

void TKIVOVideoForm::create_status_bar() {
    QStatusBar* bar = statusBar();
    bar->setSizeGripEnabled(true);
    TotalStatusPanel = new QLabel;
    TotalStatusPanel->setObjectName(QStringLiteral("TotalStatusPanel"));
    TotalStatusPanel->setMinimumWidth(200);
    CapacityText = new QLabel;
    CapacityText->setObjectName(QStringLiteral("CapacityText"));
    CapacityText->setAlignment(Qt::AlignCenter);
    CapacityText->setEnabled(false);
    CapacityText->setMinimumWidth(80);
    MainGauge = new QProgressBar;
    MainGauge->setObjectName(QStringLiteral("MainGauge"));
    MainGauge->setRange(0, 100);
    MainGauge->setValue(0);
    MainGauge->setTextVisible(true);
    MainGauge->setFormat(QString());
    MainGauge->setFixedWidth(200);
    bar->addWidget(TotalStatusPanel, 1);
    bar->addPermanentWidget(CapacityText);
    bar->addPermanentWidget(MainGauge);
}

void TKIVOVideoForm::create_popup_menu() {
    VideoPopupMenu = new QMenu(this);
    VideoPopupMenu->setObjectName(QStringLiteral("VideoPopupMenu"));
    AddVideoFiles1 =
        make_action(VideoPopupMenu, "AddVideoFiles1", QStringLiteral("Add Video Files ..."));
    ChooseVideoStream1 = new QMenu(QStringLiteral("Choose Video Stream"), VideoPopupMenu);
    ChooseVideoStream1->setObjectName(QStringLiteral("ChooseVideoStream1"));
    ChooseVideoStream1->menuAction()->setStatusTip(
        QStringLiteral("Choose which video stream should be outputted."));
    ChooseAudioStream1 = new QMenu(QStringLiteral("Choose Audio Stream"), VideoPopupMenu);
    ChooseAudioStream1->setObjectName(QStringLiteral("ChooseAudioStream1"));
    ChooseAudioStream1->menuAction()->setStatusTip(
        QStringLiteral("Choose which audio stream should be outputted."));
    StartEncoding1 = make_action(VideoPopupMenu, "StartEncoding1", QStringLiteral("Start Encoding"),
                                 QStringLiteral("Start the video converting."));
    Pause1 = make_action(VideoPopupMenu, "Pause1", QStringLiteral("Pause"),
                         QStringLiteral("Pause the converting"));
    Stop1 = make_action(VideoPopupMenu, "Stop1", QStringLiteral("Stop"),
                        QStringLiteral("Stop the video converting"));
    Delete2 = make_action(VideoPopupMenu, "Delete2", QStringLiteral("Delete"));
    SelectAll2 = make_action(VideoPopupMenu, "SelectAll2", QStringLiteral("Select All"));
    UnselectAll2 = make_action(VideoPopupMenu, "UnselectAll2", QStringLiteral("Unselect All"));

    VideoPopupMenu->addAction(AddVideoFiles1);
    VideoPopupMenu->addSeparator();
    VideoPopupMenu->addMenu(ChooseVideoStream1);
    VideoPopupMenu->addMenu(ChooseAudioStream1);
    VideoPopupMenu->addSeparator();
    VideoPopupMenu->addActions({StartEncoding1, Pause1, Stop1});
    VideoPopupMenu->addSeparator();
    VideoPopupMenu->addAction(Delete2);
    VideoPopupMenu->addSeparator();
    VideoPopupMenu->addActions({SelectAll2, UnselectAll2});

    connect(VideoPopupMenu, &QMenu::aboutToShow, this, &TKIVOVideoForm::VideoPopupMenuPopup);
    connect(AddVideoFiles1, &QAction::triggered, this, &TKIVOVideoForm::NewBtnClick);
    connect(StartEncoding1, &QAction::triggered, this, &TKIVOVideoForm::ConvertBtnClick);
    connect(Pause1, &QAction::triggered, this, &TKIVOVideoForm::PauseConvertingBtnClick);
    connect(Stop1, &QAction::triggered, this, &TKIVOVideoForm::ConvertStopBtnClick);
    connect(Delete2, &QAction::triggered, this, &TKIVOVideoForm::DeleteBtnClick);
    connect(SelectAll2, &QAction::triggered, this, &TKIVOVideoForm::SelectAll1Click);
    connect(UnselectAll2, &QAction::triggered, this, &TKIVOVideoForm::UnselectAll1Click);
}

void TKIVOVideoForm::FormCreate() {
    saved_log_handler = av_log_default_callback;
    setWindowTitle(QString::fromLatin1(KIVO_TITLE));
    setWindowIcon(program_icon());
    load_skin();
    load_default_output_dir();
    VideoListViewSelectItem();
    OpenVideoDialog = new QFileDialog(this, QStringLiteral("Add Video Files"));
    OpenVideoDialog->setObjectName(QStringLiteral("OpenVideoDialog"));
    OpenVideoDialog->setFileMode(QFileDialog::ExistingFiles);
    OpenVideoDialog->setAcceptMode(QFileDialog::AcceptOpen);
    OpenVideoDialog->setOption(QFileDialog::HideNameFilterDetails, true);
    OpenVideoDialog->setNameFilters(kivo::open_video_name_filters());
    OpenVideoDialog->setSizeGripEnabled(true);
    fill_profile_list();
    OutputPageControl->fill_initial_lists();
    OutputPageControl->MaxMQSSpinEdit->set_designed_range(1, 277);
    OutputPageControl->MinMQSSpinEdit->set_designed_range(1, 277);
    OutputPageControl->BFramesSpinEdit->set_designed_range(0, 8);
    update_command_buttons();
    resize(1000, 720);
}

bool TKIVOVideoForm::event(QEvent* event) {
    if (event->type() == QEvent::StatusTip) {
        show_status_text(long_hint(static_cast<QStatusTipEvent*>(event)->tip()));
        return true;
    }
    return QMainWindow::event(event);
}

void TKIVOVideoForm::closeEvent(QCloseEvent* event) {
    stop_conversion_and_wait();
    QMainWindow::closeEvent(event);
}

void TKIVOVideoForm::stop_conversion_and_wait() {
    if (!converter_thread)
        return;
    converter_thread->pause_request = 0;
    converter_thread->stop_request = 1;
    // The worker's synchronised steps need this thread's event loop until it has ended.
    while (converter_thread)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
}

void TKIVOVideoForm::show_status_text(const QString& text) {
    TotalStatusPanel->setText(text);
}

void TKIVOVideoForm::set_status_colour(const QColor& colour) {
    TotalStatusPanel->setStyleSheet(
        colour.isValid() ? QStringLiteral("color: %1;").arg(colour.name()) : QString());
}

// Persisted settings.

void TKIVOVideoForm::load_skin() {
    QString name = kivo::default_skin_for_tick(
        static_cast<std::uint64_t>(QDateTime::currentMSecsSinceEpoch()));
    const QString stored = program_settings().value(QStringLiteral("SkinName")).toString();
    if (const QString match = kivo::find_skin_name(stored.left(TEXT_SIZE)); !match.isEmpty())
        name = match;
    kivo::apply_skin(name);
    store_skin_name(name);
}

void TKIVOVideoForm::store_skin_name(const QString& name) {
    QSettings settings = program_settings();
    settings.setValue(QStringLiteral("SkinName"), name);
    settings.sync();
    skin_name = name;
    row_gauge_skin = kivo::row_gauge_skin_for(name);
    VideoListView->viewport()->update();
}

void TKIVOVideoForm::load_default_output_dir() {
    QString directory = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    if (!directory.isEmpty()) {
        const QFileInfo place(directory);
        if (!place.exists())
            QDir().mkpath(directory);
        else if (!place.isDir())
            directory.clear();
    }
    if (const QVariant stored = program_settings().value(QStringLiteral("outputing_path"));
        stored.isValid())
        directory = stored.toString();
    copy_text(default_output_dir, QFile::encodeName(directory).constData());
}

void TKIVOVideoForm::store_default_output_dir(const QString& directory) {
    QSettings settings = program_settings();
    settings.setValue(QStringLiteral("outputing_path"), directory);
    settings.sync();
}

void TKIVOVideoForm::Chooseoutputfilename1Click() {
    const QString chosen = QFileDialog::getExistingDirectory(this, QStringLiteral("Select folder"),
                                                             QFile::decodeName(default_output_dir));
    if (chosen.isEmpty())
        return;
    copy_text(default_output_dir, QFile::encodeName(chosen).constData());
    store_default_output_dir(chosen);
}

// Profiles.

void TKIVOVideoForm::fill_profile_list() {
    const QSignalBlocker quiet(OutputProfileComboBox);
    OutputProfileComboBox->clear();
    for (const OutputProfile* profile = output_profiles; profile->name; ++profile)
        OutputProfileComboBox->addItem(
            QStringLiteral("%1 (*.%2)")
                .arg(QString::fromUtf8(profile->name), QString::fromUtf8(profile->extension)),
            QVariant::fromValue(static_cast<int>(profile - output_profiles)));
    if (OutputProfileComboBox->count() > 0)
        OutputProfileComboBox->setCurrentIndex(0);
}

const OutputProfile* TKIVOVideoForm::current_profile() const {
    const QVariant entry = OutputProfileComboBox->currentData();
    return entry.isValid() ? &output_profiles[entry.toInt()] : &output_profiles[0];
}

void TKIVOVideoForm::OutputProfileComboBoxChange() {
    const OutputProfile* profile = current_profile();
    // A converting job keeps its settings: the profile serves the jobs created later.
    if (!current_job || current_job->state == JOB_CONVERTING)
        return;
    OutputPageControl->prepare_pages(profile);
    apply_profile(profile, current_job, default_output_dir);
    fill_row(current_job);
    show_job_settings(current_job);
}

// Jobs.

void TKIVOVideoForm::NewBtnClick() {
    if (OpenVideoDialog->exec() != QDialog::Accepted)
        return;
    add_files(OpenVideoDialog->selectedFiles());
}

int TKIVOVideoForm::add_files(const QStringList& paths) {
    std::unique_ptr<QProgressDialog> progress;
    if (paths.size() >= ADD_PROGRESS_MIN_FILES) {
        progress =
            std::make_unique<QProgressDialog>(QStringLiteral("Adding video files ..."),
                                              QStringLiteral("Cancel"), 0, int(paths.size()), this);
        progress->setObjectName(QStringLiteral("AddFilesProgress"));
        progress->setWindowModality(Qt::WindowModal);
        progress->setMinimumDuration(400);
        progress->setAutoClose(false);
        progress->setAutoReset(false);
    }
    int added = 0;
    for (qsizetype index = 0; index < paths.size(); ++index) {
        if (progress) {
            if (progress->wasCanceled())
                break;
            progress->setLabelText(
                QStringLiteral("Adding %1").arg(QFileInfo(paths[index]).fileName()));
            progress->setValue(int(index));
        }
        if (create_job(paths[index]))
            ++added;
        // Lets the window repaint and the converter's steps run between two files.
        QCoreApplication::processEvents();
    }
    return added;
}

bool TKIVOVideoForm::create_job(const QString& path) {
    _PROBE_RESULT made =
        ::create_job(QFile::encodeName(path).constData(), current_profile(), default_output_dir);
    if (!made.job) {
        kivo::show_message_box(this, QStringLiteral("ERROR"),
                               QString::fromUtf8(made.message.c_str()).trimmed());
        return false;
    }
    auto* row = new TJobItem(std::move(made.job));
    row->setIcon(kivo::COLUMN_NAME, kivo::video_image_list()[ROW_ICON_IDLE]);
    row->setCheckState(kivo::COLUMN_NAME, Qt::Checked);
    VideoListView->addTopLevelItem(row);
    fill_row(row->job());
    return true;
}

void TKIVOVideoForm::fill_row(_JOB_BLOCK* job) {
    TJobItem* row = kivo::job_row(job);
    if (!row)
        return;
    if (const AVFormatContext* source = job_source(job)) {
        row->setText(kivo::COLUMN_NAME, QString::fromUtf8(source->url ? source->url : ""));
        if (source->iformat)
            row->setText(kivo::COLUMN_TYPE, QString::fromUtf8(source->iformat->name));
        row->setText(kivo::COLUMN_DURATION,
                     source->duration == AV_NOPTS_VALUE
                         ? QStringLiteral("N/A")
                         : QString::fromStdString(summary_duration_text(source->duration)));
        for (unsigned index = 0; index < source->nb_streams; ++index) {
            const AVCodecParameters* stream = source->streams[index]->codecpar;
            if (stream->codec_type != AVMEDIA_TYPE_VIDEO)
                continue;
            row->setText(kivo::COLUMN_SIZE,
                         stream->width == 0
                             ? QStringLiteral("N/A")
                             : QStringLiteral("%1x%2").arg(stream->width).arg(stream->height));
        }
    }
    row->setText(kivo::COLUMN_TARGET, QString::fromUtf8(job->profile_name));
    row->setText(kivo::COLUMN_OUTPUT_FILE, QFile::decodeName(job->output_file_name));
    row->setText(kivo::COLUMN_STATUS, QString());
    row->setToolTip(kivo::COLUMN_NAME, row->text(kivo::COLUMN_NAME));
    row->setToolTip(kivo::COLUMN_OUTPUT_FILE, row->text(kivo::COLUMN_OUTPUT_FILE));
}

void TKIVOVideoForm::VideoListViewSelectItem() {
    _JOB_BLOCK* candidate = VideoListView->first_selected_job();
    set_pages_enabled(candidate != nullptr);
    if (candidate) {
        show_summary(candidate);
        show_job_settings(candidate);
    } else {
        current_job = nullptr;
        OutputPageControl->clear_current_job();
        clear_summary();
    }
    ControlPanel->set_job(current_job);
    update_player_controls();
}

void TKIVOVideoForm::clear_summary() {
    VideoInfoRichEdit->clear();
    show_status_text(QString());
}

void TKIVOVideoForm::show_summary(_JOB_BLOCK* job) {
    clear_summary();
    const std::vector<_SUMMARY_LINE> lines = summary_lines(job);
    if (lines.empty())
        return;
    QTextCharFormat plain;
    QTextCharFormat heading;
    heading.setFontWeight(QFont::Bold);
    heading.setFontUnderline(true);
    QTextCursor cursor(VideoInfoRichEdit->document());
    bool first = true;
    for (const _SUMMARY_LINE& line : lines) {
        if (!first)
            cursor.insertBlock();
        first = false;
        cursor.insertText(QString::fromUtf8(line.text.c_str()), line.heading ? heading : plain);
    }
    VideoInfoRichEdit->moveCursor(QTextCursor::Start);

    const _RESULT_LINE result = summary_result_line(job);
    if (result.shown) {
        set_status_colour(result.colour == status_colour::blue ? QColor(Qt::blue)
                                                               : QColor(Qt::red));
        show_status_text(QString::fromUtf8(result.text.c_str()));
    }
}

void TKIVOVideoForm::show_job_settings(_JOB_BLOCK* job) {
    if (!job)
        return;
    current_job = nullptr;
    // The pages select the job's profile line through `job_profile_shown`.
    OutputPageControl->show_job_settings(job);
    current_job = job;
    // The converter reads a converting job's block: its profile cannot change meanwhile.
    OutputProfileComboBox->setEnabled(job->state != JOB_CONVERTING);
}

void TKIVOVideoForm::set_pages_enabled(bool enabled) {
    OutputPageControl->set_pages_enabled(enabled);
}

void TKIVOVideoForm::update_player_controls() {
    ControlPanel->update_player_controls(converter_thread != nullptr);
    DeleteBtn->setEnabled(current_job && current_job->state != JOB_CONVERTING);
    Delete1->setEnabled(DeleteBtn->isEnabled());
    Delete2->setEnabled(DeleteBtn->isEnabled());
}

void TKIVOVideoForm::refresh_job(_JOB_BLOCK* job) {
    if (TJobItem* row = kivo::job_row(job)) {
        const QModelIndex first = VideoListView->indexFromItem(row, 0);
        VideoListView->update(first.siblingAtColumn(kivo::COLUMN_STATUS));
        VideoListView->viewport()->update(VideoListView->visualRect(first).united(
            VideoListView->visualRect(first.siblingAtColumn(kivo::COLUMN_STATUS))));
    }
    if (job == current_job) {
        const bool editable = job->state != JOB_CONVERTING;
        if (editable != OutputProfileComboBox->isEnabled()) {
            set_pages_enabled(true);
            show_job_settings(job);
            update_player_controls();
        }
    }
}

void TKIVOVideoForm::DeleteBtnClick() {
    if (!current_job)
        return;
    // The converter's job is refused from the moment it is picked: the worker holds it
    // between its steps, before `state` says that it converts.
    const bool held_by_converter =
        converter_thread && converter_thread->current_job() == current_job;
    if (current_job->state == JOB_CONVERTING || held_by_converter) {
        kivo::show_message_box(this, QStringLiteral("ERROR"),
                               QStringLiteral("You can't delete this video when it is converting"));
        return;
    }
    TJobItem* row = kivo::job_row(current_job);
    // Taking the row out runs the selection handler while the job still exists.
    std::unique_ptr<TJobItem> removed(static_cast<TJobItem*>(
        VideoListView->takeTopLevelItem(VideoListView->indexOfTopLevelItem(row))));
    if (current_job == removed->job())
        VideoListViewSelectItem();
}

void TKIVOVideoForm::SelectAll1Click() {
    for (int index = 0; index < VideoListView->row_count(); ++index)
        VideoListView->row(index)->setCheckState(kivo::COLUMN_NAME, Qt::Checked);
}

void TKIVOVideoForm::UnselectAll1Click() {
    for (int index = 0; index < VideoListView->row_count(); ++index)
        VideoListView->row(index)->setCheckState(kivo::COLUMN_NAME, Qt::Unchecked);
}

void TKIVOVideoForm::VideoPopupMenuPopup() {
    for (QMenu* menu : {ChooseVideoStream1, ChooseAudioStream1}) {
        menu->setEnabled(false);
        qDeleteAll(menu->actions());
        menu->clear();
    }
    if (!job_source(current_job) || current_job->state == JOB_CONVERTING)
        return;
    fill_stream_menu(ChooseVideoStream1, AVMEDIA_TYPE_VIDEO);
    fill_stream_menu(ChooseAudioStream1, AVMEDIA_TYPE_AUDIO);
}

void TKIVOVideoForm::fill_stream_menu(QMenu* menu, int media_type) {
    const AVFormatContext* source = job_source(current_job);
    const bool video = media_type == AVMEDIA_TYPE_VIDEO;
    int& choice = video ? current_job->video_stream_choice : current_job->audio_stream_choice;
    const bool show_ids = source->iformat && (source->iformat->flags & AVFMT_SHOW_IDS);
    int number = 0;
    for (unsigned index = 0; index < source->nb_streams; ++index) {
        const AVStream* stream = source->streams[index];
        if (stream->codecpar->codec_type != media_type)
            continue;
        menu->setEnabled(true);
        const _STREAM_CODEC_NAME codec = stream_codec_name(stream->codecpar);
        const char* kind = video ? "Video" : "Audio";
        const QString caption =
            show_ids ? QString::asprintf("%s #%d[0x%x]: %s", kind, number, stream->id, codec.name)
                     : QString::asprintf("%s #%d: %s", kind, number, codec.name);
        auto* item = new TKIVOMenuItem(caption, menu);
        item->setCheckable(true);
        if (choice == 0 && codec.known)
            choice = int(index) + 1;
        item->setChecked(choice == int(index) + 1);
        item->job = current_job;
        item->stream_index = int(index);
        connect(item, &QAction::triggered, this, [item] {
            const AVFormatContext* owner_source = job_source(item->job);
            if (!owner_source || item->stream_index >= int(owner_source->nb_streams))
                return;
            const AVMediaType type =
                owner_source->streams[item->stream_index]->codecpar->codec_type;
            if (type == AVMEDIA_TYPE_VIDEO)
                item->job->video_stream_choice = item->stream_index + 1;
            else if (type == AVMEDIA_TYPE_AUDIO)
                item->job->audio_stream_choice = item->stream_index + 1;
        });
        menu->addAction(item);
        ++number;
    }
}

// Conversion.

void TKIVOVideoForm::ConvertBtnClick() {
    if (converter_thread && converter_thread->pause_request) {
        converter_thread->pause_request = 0;
        update_command_buttons();
        return;
    }
    if (converter_thread || VideoListView->row_count() == 0)
        return;
    ControlPanel->stop();
    {
        std::lock_guard guard(codec_log.lock);
        codec_log.lines.clear();
    }
    if (log_window)
        log_window->Timer1Timer();
    _CONVERTER_OWNER owner;
    owner.job_list = converter_host_.get();
    owner.dispatcher = converter_host_.get();
    owner.progress_view = converter_host_.get();
    owner.codec_log = &codec_log;
    owner.saved_log_handler = saved_log_handler;
    owner.on_finished = [this] {
        QMetaObject::invokeMethod(this, &TKIVOVideoForm::converter_thread_ended,
                                  Qt::QueuedConnection);
    };
    converter_thread = std::make_unique<TVideoConverterThread>(owner);
    VideoListView->move_status_column(true);
    VideoListView->viewport()->update();
    update_command_buttons();
    update_player_controls();
}

void TKIVOVideoForm::PauseConvertingBtnClick() {
    if (!converter_thread)
        return;
    converter_thread->pause_request = 1;
    update_command_buttons();
}

void TKIVOVideoForm::ConvertStopBtnClick() {
    if (!converter_thread)
        return;
    converter_thread->stop_request = 1;
    update_command_buttons();
}

void TKIVOVideoForm::update_command_buttons() {
    if (converter_thread) {
        PauseConvertingBtn->setEnabled(!converter_thread->pause_request);
        ConvertStopBtn->setEnabled(!converter_thread->stop_request);
        ConvertBtn->setEnabled(converter_thread->pause_request != 0);
    } else {
        ConvertBtn->setEnabled(true);
        PauseConvertingBtn->setEnabled(false);
        ConvertStopBtn->setEnabled(false);
    }
    StartConverting1->setEnabled(ConvertBtn->isEnabled());
    StartEncoding1->setEnabled(ConvertBtn->isEnabled());
    PauseConverting1->setEnabled(PauseConvertingBtn->isEnabled());
    Pause1->setEnabled(PauseConvertingBtn->isEnabled());
    StopConverting1->setEnabled(ConvertStopBtn->isEnabled());
    Stop1->setEnabled(ConvertStopBtn->isEnabled());
}

void TKIVOVideoForm::converter_thread_ended() {
    conversion_finished();
}

void TKIVOVideoForm::conversion_finished() {
    VideoListView->move_status_column(false);
    MainGauge->setRange(0, 100);
    MainGauge->setValue(0);
    MainGauge->setFormat(QString());
    show_status_text(QString());
    ConvertBtn->setEnabled(true);
    ConvertStopBtn->setEnabled(false);
    // The worker has run its last action; joining it does not wait for long.
    converter_thread.reset();
    VideoListView->viewport()->update();
    update_player_controls();
    update_command_buttons();
}

// Folders, help and links.

void TKIVOVideoForm::GotoFolderBtnClick() {
    if (!current_job || current_job->output_file_name[0] == '\0')
        return;
    const QString name = QFile::decodeName(current_job->output_file_name);
    const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
    QString folder;
    if (slash < 0)
        folder = QDir::currentPath();
    else
        folder = slash == 0 ? QStringLiteral("/") : name.left(slash);
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

void TKIVOVideoForm::Help2Click() {
    // Beside the executable (the build tree), else in the installed program's data folder.
    const QDir program(QCoreApplication::applicationDirPath());
    QString help = program.filePath(QString::fromLatin1(KIVO_HELP_FILE));
    const QString installed = program.filePath(QStringLiteral("../share/kivo-video-converter/") +
                                               QString::fromLatin1(KIVO_HELP_FILE));
    if (!QFileInfo::exists(help) && QFileInfo::exists(installed))
        help = installed;
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(help).absoluteFilePath()));
}

void TKIVOVideoForm::Home1Click() {
    QDesktopServices::openUrl(QUrl(QString::fromLatin1(KIVO_HOME_PAGE)));
}

void TKIVOVideoForm::Support1Click() {
    QUrl mail(QStringLiteral("mailto:") + QString::fromLatin1(KIVO_SUPPORT_ADDRESS));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("subject"),
                       QStringLiteral("I need help for KIVO AVI WMV MOV VOB to WMA Converter!"));
    mail.setQuery(query);
    QDesktopServices::openUrl(mail);
}

void TKIVOVideoForm::Skin1Click() {
    TKIVOSelSkinForm chooser(this, kivo::skin_table(),
                             [this](const QString& name) { store_skin_name(name); });
    chooser.exec();
}

void TKIVOVideoForm::About1Click() {
    TAboutForm about(this);
    about.exec();
}

void TKIVOVideoForm::ViewCodecLogs1Click() {
    if (!log_window)
        log_window = std::make_unique<TKIVOVideoLogForm>(this, codec_log);
    log_window->show();
    log_window->raise();
    log_window->activateWindow();
}

void TKIVOVideoForm::PSPVideoTransfer1Click() {
    TPSPVideoForm transfer(this, QFile::decodeName(default_output_dir));
    transfer.exec();
}

void TKIVOVideoForm::Exit1Click() {
    close();
}
