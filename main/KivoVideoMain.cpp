/*
 * Builds the main window and ties its commands, video list, player and settings pages together.
 * Tool bar buttons, menu entries and the list's own menu share handlers, and signals carry changes
 * between the list, the settings pages and the profile box. The constructor makes the widgets
 * first and then lets FormCreate load the stored state into them. Conversion runs on a worker that
 * needs this thread's event loop, so closing and destroying the window both go through
 * stop_conversion_and_wait before jobs are saved or freed.
 */
#include "KivoVideoMain.h"

#include "KIVOCodecLogForm.h"
#include "converter_thread.h"
#include "job_list_store.h"
#include "open_video_filters.h"
#include "player_console.h"
#include "player_panel.h"
#include "program_icon.h"
#include "settings_pages.h"
#include "settings_pages_controls.h"
#include "source_files.h"
#include "source_prober.h"
#include "status_cell_delegate.h"
#include "tool_bar_glyphs.h"
#include "video_list_view.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QStyle>
#include <QTextEdit>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// The owner becomes the action's parent and deletes it. The whole hint goes into both tips, even
// with a "|" in it; the status panel's part is cut out later, in event(). Without a hint the
// status tip stays empty and Qt uses the caption as the tool tip.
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

// An entry of the list's menu that repeats a main-menu command, in the same words and with
// the same effect.
QAction* make_repeat_action(QObject* owner, const char* name, QAction* main_entry) {
    // Text and hint are copied once, so a later change of the main entry's words does not reach
    // this one. The signal is passed on to the main entry's signal, which runs its handlers even
    // while that entry is disabled: this entry's own enabled state has to be kept in step.
    QAction* entry = make_action(owner, name, main_entry->text(), main_entry->statusTip());
    QObject::connect(entry, &QAction::triggered, main_entry, &QAction::triggered);
    return entry;
}

// A fixed divider between two panes; the stretched one takes the room the window gains.
QSplitter* make_fixed_splitter(Qt::Orientation orientation, const char* name, QWidget* first,
                               QWidget* second, int stretched) {
    // stretched is 0 or 1, the index of the pane that grows, so 1 - stretched is the other. Handle
    // 1 is the divider between the panes and exists once both have been added; disabling it is
    // what stops the user from dragging it.
    auto* splitter = new QSplitter(orientation);
    splitter->setObjectName(QString::fromLatin1(name));
    splitter->addWidget(first);
    splitter->addWidget(second);
    splitter->setStretchFactor(stretched, 1);
    splitter->setStretchFactor(1 - stretched, 0);
    splitter->setChildrenCollapsible(false);
    splitter->handle(1)->setEnabled(false);
    return splitter;
}

// The part of a hint shown in the status panel: after a "|", or all of it.
QString long_hint(const QString& hint) {
    // "Add|Add a video" gives "Add a video". Without a bar indexOf returns -1 and the hint is used
    // whole.
    const qsizetype bar = hint.indexOf(QLatin1Char('|'));
    return bar < 0 ? hint : hint.mid(bar + 1);
}

} // namespace

// The order of the calls matters. The menus take actions from ControlPanel and from
// create_actions, so both come first; the tool bar and the list's menu use those actions too.
// FormCreate comes last because it fills and measures widgets that the steps before it make.
TKIVOVideoForm::TKIVOVideoForm(QWidget* parent, saved_list list)
    : QMainWindow(parent), saved_list_(list) {
    setObjectName(QStringLiteral("KIVOVideoForm"));
    row_gauge_skin = QStringLiteral("gauge");
    ControlPanel = new TPlayerConsole;
    create_actions();
    create_menus();
    create_tool_bar();
    create_central_area();
    create_status_bar();
    create_popup_menu();
    converter_owner_ = std::make_unique<TMainWindowConverterOwner>(this);
    FormCreate();
}

TKIVOVideoForm::~TKIVOVideoForm() {
    // The worker has to end first, as it uses this window's state and event loop. If closeEvent
    // has already stopped it, this returns at once.
    stop_conversion_and_wait();
    log_window.reset();
    // The rows own the jobs; nothing may refer to them while they go. Their going is no
    // change of the saved list.
    job_list_save_timer_ = nullptr;
    current_job = nullptr;
    // Clearing the list would otherwise emit itemSelectionChanged and run VideoListViewSelectItem
    // while the rows are being destroyed.
    VideoListView->blockSignals(true);
    VideoListView->clear();
}

// The values are matched by position, so their order has to follow _MAIN_WINDOW_STATE. The thread
// pointer is borrowed from converter_thread and is null while no conversion runs; the caller must
// not delete it or keep it past the worker's end.
_MAIN_WINDOW_STATE TKIVOVideoForm::state() const {
    return {converter_thread.get(),
            current_job,
            current_profile(),
            jobs_at_once,
            skin_name,
            row_gauge_skin,
            QString::fromUtf8(default_output_dir),
            restoring_job_list()};
}

void TKIVOVideoForm::create_actions() {
    using Form = TKIVOVideoForm;
    // The tool bar's buttons, then the main menu's entries, in the order they are made.
    const struct {
        // A reference to the form's member: the loop below sets NewBtn, Open1 and the rest through
        // it, although the table itself is const.
        QAction*& action;
        const char* name;
        const char* caption;
        // May be null: fromLatin1 then gives a null string and make_action sets no tips.
        const char* hint;
        void (TKIVOVideoForm::*handler)();
        // Left empty for the tool bar's buttons. Their commands have keys on the menu entries
        // instead; the same key on two actions of one window would be ambiguous to Qt, which then
        // triggers neither.
        QKeySequence keys = {};
    } entries[] = {
        {NewBtn, "NewBtn", "Add", "Add Video Files ...", &Form::NewBtnClick},
        {DeleteBtn, "DeleteBtn", "Delete", "Delete the selected  video conversion",
         &Form::DeleteBtnClick},
        {ConvertStopBtn, "ConvertStopBtn", "Stop", "Stop converting", &Form::ConvertStopBtnClick},
        {PauseConvertingBtn, "PauseConvertingBtn", "Pause", "Pause converting",
         &Form::PauseConvertingBtnClick},
        {ConvertBtn, "ConvertBtn", "Convert", "Quick Convert !", &Form::ConvertBtnClick},
        {HelpBtn, "HelpBtn", "Help", "Clip and Convert Video ...", &Form::Help2Click},
        {Open1, "Open1", "Add Video File ...", nullptr, &Form::NewBtnClick, QKeySequence::Open},
        {Exit1, "Exit1", "Exit", nullptr, &Form::Exit1Click, QKeySequence::Quit},
        {StartConverting1, "StartConverting1", "Start Encoding", "Start the video converting.",
         &Form::ConvertBtnClick, QKeySequence(Qt::CTRL | Qt::Key_Return)},
        {PauseConverting1, "PauseConverting1", "Pause", "Pause the converting",
         &Form::PauseConvertingBtnClick, QKeySequence(Qt::CTRL | Qt::Key_P)},
        {StopConverting1, "StopConverting1", "Stop", "Stop the video converting",
         &Form::ConvertStopBtnClick, QKeySequence(Qt::CTRL | Qt::Key_Period)},
        {Delete1, "Delete1", "Delete", nullptr, &Form::DeleteBtnClick, QKeySequence::Delete},
        {ClearFinished1, "ClearFinished1", "Clear Finished",
         "Remove the converted videos from the list", &Form::ClearFinished1Click},
        {ClearList1, "ClearList1", "Clear List", "Remove every video from the list",
         &Form::ClearList1Click},
        {SelectAll1, "SelectAll1", "Select All", nullptr, &Form::SelectAll1Click,
         QKeySequence::SelectAll},
        {UnselectAll1, "UnselectAll1", "Unselect All", nullptr, &Form::UnselectAll1Click},
        {Skin1, "Skin1", "Change Skin ...", nullptr, &Form::Skin1Click},
        {Chooseoutputfilename1, "Chooseoutputfilename1", "Choose default output directory", nullptr,
         &Form::Chooseoutputfilename1Click},
        {ViewCodecLogs1, "ViewCodecLogs1", "View Codec Logs ...", nullptr,
         &Form::ViewCodecLogs1Click},
        {PSPVideoTransfer1, "PSPVideoTransfer1", "PSP Video Transfer", nullptr,
         &Form::PSPVideoTransfer1Click},
        {Help2, "Help2", "Help", nullptr, &Form::Help2Click, QKeySequence::HelpContents},
        {Support1, "Support1", "Support", nullptr, &Form::Support1Click},
        {Home1, "Home1", "Home", nullptr, &Form::Home1Click},
        {About1, "About1", "About", nullptr, &Form::About1Click},
    };
    for (const auto& entry : entries) {
        entry.action = make_action(this, entry.name, QString::fromLatin1(entry.caption),
                                   QString::fromLatin1(entry.hint));
        entry.action->setShortcut(entry.keys);
        connect(entry.action, &QAction::triggered, this, entry.handler);
    }

    QStyle* look = style();
    // The stop, pause and convert buttons get their icons in create_tool_bar, since those are made
    // for the tool button widgets, which do not exist yet.
    NewBtn->setIcon(look->standardIcon(QStyle::SP_DialogOpenButton));
    DeleteBtn->setIcon(look->standardIcon(QStyle::SP_TrashIcon));
    HelpBtn->setIcon(look->standardIcon(QStyle::SP_MessageBoxQuestion));
}

void TKIVOVideoForm::create_menus() {
    QMenuBar* bar = menuBar();
    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    file->addActions({Open1, Exit1});
    // Goes in before Exit1, so it parts the two entries already added.
    file->insertSeparator(Exit1);

    QMenu* action = bar->addMenu(QStringLiteral("&Action"));
    action->addActions({StartConverting1, PauseConverting1, StopConverting1});
    action->addSeparator();
    // These three belong to the player console; the menu shows the same action objects, so their
    // enabled state and handlers are shared with it.
    action->addActions(
        {ControlPanel->PlayVideo1, ControlPanel->PauseVideo1, ControlPanel->StopVideo1});
    action->addSeparator();
    action->addActions({Delete1, ClearFinished1, ClearList1});
    action->addSeparator();
    action->addActions({SelectAll1, UnselectAll1});

    QMenu* option = bar->addMenu(QStringLiteral("&Option"));
    option->addAction(Skin1);
    option->addSeparator();
    option->addAction(Chooseoutputfilename1);
    create_jobs_at_once_menu(option);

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
    // Qt makes a tool button for each action added. Giving it the action's name lets a style sheet
    // or findChild reach the button itself; separators keep no name.
    for (QAction* button : ToolBar->actions())
        if (QWidget* widget = ToolBar->widgetForAction(button); widget && !button->isSeparator())
            widget->setObjectName(button->objectName());
    // Done after addActions, because widgetForAction returns null for an action that is not on the
    // bar.
    const std::pair<QAction*, tool_glyph> glyphs[] = {{ConvertStopBtn, tool_glyph::stop},
                                                      {PauseConvertingBtn, tool_glyph::pause},
                                                      {ConvertBtn, tool_glyph::play}};
    for (const auto& [button, glyph] : glyphs)
        button->setIcon(tool_glyph_icon(glyph, ToolBar->widgetForAction(button)));
    // No conversion runs while the window is being built, so there is nothing to stop or pause
    // yet.
    ConvertStopBtn->setEnabled(false);
    PauseConvertingBtn->setEnabled(false);
}

void TKIVOVideoForm::create_central_area() {
    auto* upper = new QSplitter(Qt::Horizontal);
    bsSkinSplitter2 = upper;
    upper->setObjectName(QStringLiteral("bsSkinSplitter2"));
    upper->setChildrenCollapsible(false);
    VideoListView = new TVideoListView;
    // The delegate asks for the skin through the function, so a later change of row_gauge_skin is
    // seen without a new delegate. The view does not take ownership of a column's delegate, hence
    // the list is passed in as its parent.
    VideoListView->setItemDelegateForColumn(
        COLUMN_STATUS, new TStatusCellDelegate(VideoListView, [this] { return row_gauge_skin; }));
    VideoInfoRichEdit = new QTextEdit;
    VideoInfoRichEdit->setObjectName(QStringLiteral("VideoInfoRichEdit"));
    VideoInfoRichEdit->setReadOnly(true);
    VideoInfoRichEdit->setLineWrapMode(QTextEdit::NoWrap);
    VideoInfoRichEdit->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    VideoInfoRichEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // "Courier New" where it is installed, else the system's fixed-pitch font.
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // The families are tried in order, and fixed.family() is read before the list replaces it, so
    // the system font remains as the second choice.
    fixed.setFamilies({QStringLiteral("Courier New"), fixed.family()});
    fixed.setPixelSize(12);
    VideoInfoRichEdit->setFont(fixed);
    upper->addWidget(VideoListView);
    upper->addWidget(VideoInfoRichEdit);
    upper->setStretchFactor(0, 3);
    upper->setStretchFactor(1, 1);
    // Relative weights rather than final widths: QSplitter shares out the width it has, about two
    // thirds to the list and one third to the summary.
    upper->setSizes({520, 260});

    auto* player_column = new QWidget;
    auto* player_layout = new QVBoxLayout(player_column);
    player_layout->setContentsMargins(0, 0, 0, 0);
    player_layout->setSpacing(4);
    Panel1 = new TPlayerPanel;
    Panel1->setMinimumSize(240, 180);
    // The video area takes the spare height and the console below keeps its own. Adding
    // ControlPanel here also gives the console, made without a parent in the constructor, its
    // owner.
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
    // The width follows from 30 characters and not from the longest profile name, so filling the
    // list cannot widen the window.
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
                // Without the blocker, showing a job's profile would run
                // OutputProfileComboBoxChange, as if the user had picked that line.
                const QSignalBlocker quiet(OutputProfileComboBox);
                OutputProfileComboBox->setCurrentIndex(profile ? int(profile - output_profiles)
                                                               : -1);
            });
    connect(OutputPageControl->GotoFolderBtn, &QPushButton::clicked, this,
            &TKIVOVideoForm::GotoFolderBtnClick);
    settings_layout->addLayout(profile_line);
    settings_layout->addWidget(OutputPageControl, 1);

    // The two outer dividers are fixed; only the one between list and summary moves.
    bsSkinSplitter3 =
        make_fixed_splitter(Qt::Horizontal, "bsSkinSplitter3", player_column, settings_column, 1);
    // The list and summary are pane 0 and take the height the window gains. bsSkinSplitter3 goes
    // in as the lower pane and so has to be made before this.
    bsSkinSplitter1 =
        make_fixed_splitter(Qt::Vertical, "bsSkinSplitter1", upper, bsSkinSplitter3, 0);

    auto* central = new QWidget;
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(6, 6, 6, 2);
    layout->addWidget(bsSkinSplitter1);
    setCentralWidget(central);

    connect(VideoListView, &QTreeWidget::itemSelectionChanged, this,
            &TKIVOVideoForm::VideoListViewSelectItem);
    connect(VideoListView, &TVideoListView::files_dropped, this, [this](const QStringList& paths) {
        // Override cursors are kept on a stack, so each set needs its restore; a return added
        // between the two would leave the wait cursor on.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        add_files(expand_source_paths(paths));
        QApplication::restoreOverrideCursor();
    });
    connect(VideoListView, &QWidget::customContextMenuRequested, this, [this](const QPoint& where) {
        // For a scroll area Qt gives the position in the viewport's coordinates, not the widget's,
        // so the viewport maps it. The signal comes just while the list's context menu policy is
        // CustomContextMenu.
        VideoPopupMenu->popup(VideoListView->viewport()->mapToGlobal(where));
    });
}

void TKIVOVideoForm::create_status_bar() {
    QStatusBar* bar = statusBar();
    bar->setSizeGripEnabled(true);
    TotalStatusPanel = new QLabel;
    TotalStatusPanel->setObjectName(QStringLiteral("TotalStatusPanel"));
    TotalStatusPanel->setMinimumWidth(200);
    QueueStatusPanel = new QLabel;
    QueueStatusPanel->setObjectName(QStringLiteral("QueueStatusPanel"));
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
    // An empty format replaces the default "%p%", so the gauge draws no text until a format is
    // set, although its text is visible.
    MainGauge->setFormat(QString());
    MainGauge->setFixedWidth(200);
    // Takes the spare width on the left; the permanent widgets stay at the right. A temporary
    // message of the status bar would cover this panel, which is why event() writes hints into the
    // panel instead.
    bar->addWidget(TotalStatusPanel, 1);
    bar->addPermanentWidget(QueueStatusPanel);
    bar->addPermanentWidget(CapacityText);
    bar->addPermanentWidget(MainGauge);
}

void TKIVOVideoForm::create_popup_menu() {
    VideoPopupMenu = new QMenu(this);
    VideoPopupMenu->setObjectName(QStringLiteral("VideoPopupMenu"));
    AddVideoFiles1 =
        make_action(VideoPopupMenu, "AddVideoFiles1", QStringLiteral("Add Video Files ..."));
    // Made without entries here. The status tip is set on menuAction(), the action that stands for
    // the submenu in its parent menu.
    ChooseVideoStream1 = new QMenu(QStringLiteral("Choose Video Stream"), VideoPopupMenu);
    ChooseVideoStream1->setObjectName(QStringLiteral("ChooseVideoStream1"));
    ChooseVideoStream1->menuAction()->setStatusTip(
        QStringLiteral("Choose which video stream should be outputted."));
    ChooseAudioStream1 = new QMenu(QStringLiteral("Choose Audio Stream"), VideoPopupMenu);
    ChooseAudioStream1->setObjectName(QStringLiteral("ChooseAudioStream1"));
    ChooseAudioStream1->menuAction()->setStatusTip(
        QStringLiteral("Choose which audio stream should be outputted."));
    StartEncoding1 = make_repeat_action(VideoPopupMenu, "StartEncoding1", StartConverting1);
    Pause1 = make_repeat_action(VideoPopupMenu, "Pause1", PauseConverting1);
    Stop1 = make_repeat_action(VideoPopupMenu, "Stop1", StopConverting1);
    Delete2 = make_repeat_action(VideoPopupMenu, "Delete2", Delete1);
    ClearFinished2 = make_repeat_action(VideoPopupMenu, "ClearFinished2", ClearFinished1);
    ClearList2 = make_repeat_action(VideoPopupMenu, "ClearList2", ClearList1);
    // The list's menu shows the keys of the commands it repeats; they act through the main
    // menu's entries.
    for (const auto& [entry, main_entry] :
         {std::pair{StartEncoding1, StartConverting1}, std::pair{Pause1, PauseConverting1},
          std::pair{Stop1, StopConverting1}, std::pair{Delete2, Delete1}}) {
        entry->setShortcut(main_entry->shortcut());
        // Limits the key to the menu widget. With the default window-wide context it would clash
        // with the same key on the main entry, and Qt would trigger neither.
        entry->setShortcutContext(Qt::WidgetShortcut);
    }
    SelectAll2 = make_repeat_action(VideoPopupMenu, "SelectAll2", SelectAll1);
    UnselectAll2 = make_repeat_action(VideoPopupMenu, "UnselectAll2", UnselectAll1);

    VideoPopupMenu->addAction(AddVideoFiles1);
    VideoPopupMenu->addSeparator();
    VideoPopupMenu->addMenu(ChooseVideoStream1);
    VideoPopupMenu->addMenu(ChooseAudioStream1);
    VideoPopupMenu->addSeparator();
    VideoPopupMenu->addActions({StartEncoding1, Pause1, Stop1});
    VideoPopupMenu->addSeparator();
    VideoPopupMenu->addActions({Delete2, ClearFinished2, ClearList2});
    VideoPopupMenu->addSeparator();
    VideoPopupMenu->addActions({SelectAll2, UnselectAll2});

    // aboutToShow comes before each display, so the handler can bring the entries up to date with
    // the list and the conversion.
    connect(VideoPopupMenu, &QMenu::aboutToShow, this, &TKIVOVideoForm::VideoPopupMenuPopup);
    connect(AddVideoFiles1, &QAction::triggered, this, &TKIVOVideoForm::NewBtnClick);
}

// Loads the stored state in a fixed order. The skin comes before the measuring, since it changes
// sizes; the profile list is filled before the last profile is looked for; and the window layout
// is loaded after resize_to_fit_pages, whose size would otherwise overwrite it.
void TKIVOVideoForm::FormCreate() {
    saved_log_handler = av_log_default_callback;
    setWindowTitle(QString::fromLatin1(KIVO_TITLE));
    setWindowIcon(program_icon());
    load_skin();
    load_default_output_dir();
    load_jobs_at_once();
    // Called directly because an empty list emits no selection signal: the handler runs once for
    // the state in which nothing is selected.
    VideoListViewSelectItem();
    OpenVideoDialog = new QFileDialog(this, QStringLiteral("Add Video Files"));
    OpenVideoDialog->setObjectName(QStringLiteral("OpenVideoDialog"));
    OpenVideoDialog->setFileMode(QFileDialog::ExistingFiles);
    OpenVideoDialog->setAcceptMode(QFileDialog::AcceptOpen);
    OpenVideoDialog->setOption(QFileDialog::HideNameFilterDetails, true);
    OpenVideoDialog->setNameFilters(open_video_name_filters());
    OpenVideoDialog->setSizeGripEnabled(true);
    VideoSelectDirectoryDialog = new QFileDialog(this, QStringLiteral("Select folder"));
    VideoSelectDirectoryDialog->setObjectName(QStringLiteral("VideoSelectDirectoryDialog"));
    VideoSelectDirectoryDialog->setFileMode(QFileDialog::Directory);
    VideoSelectDirectoryDialog->setOption(QFileDialog::ShowDirsOnly, true);
    fill_profile_list();
    OutputPageControl->fill_initial_lists();
    OutputPageControl->MaxMQSSpinEdit->set_designed_range(1, 277);
    OutputPageControl->MinMQSSpinEdit->set_designed_range(1, 277);
    // The same 0 to 8 that settings_fuzz.cpp demands of max_b_frames.
    OutputPageControl->BFramesSpinEdit->set_designed_range(0, 8);
    update_command_buttons();
    resize_to_fit_pages();
    load_window_layout();
    load_last_profile();
    load_preview_volume();
    connect(ControlPanel, &TPlayerConsole::volume_changed, this,
            &TKIVOVideoForm::store_preview_volume);
    // A window that keeps the saved list restores it and is done. The return matters: the notice
    // below is meant for a window whose jobs are not saved.
    if (saved_list_ == saved_list::kept) {
        restore_job_list();
        return;
    }
    auto* no_list = new QLabel(QStringLiteral("Another window holds the saved job list: the "
                                              "jobs of this one are not saved"));
    no_list->setObjectName(QStringLiteral("NoSavedListPanel"));
    statusBar()->addPermanentWidget(no_list);
}

void TKIVOVideoForm::resize_to_fit_pages() {
    // Sized under the skin before the first show; the hidden pages' nested layouts would
    // still hold sizes from before the skin and the lists.
    const QList<QWidget*> widgets = findChildren<QWidget*>();
    // The steps build on each other: polishing applies the skin, invalidating drops the sizes the
    // layouts had cached, and updateGeometry tells the parents to ask again. A size hint read
    // earlier could still be the old one.
    for (QWidget* widget : widgets)
        widget->ensurePolished();
    for (QLayout* layout : findChildren<QLayout*>())
        layout->invalidate();
    for (QWidget* widget : widgets)
        widget->updateGeometry();
    // Each page's size hint is its content's: the window's is the size at which none scrolls,
    // with the handle between player and settings, which the splitter's hint leaves out.
    const int wanted = sizeHint().width() + bsSkinSplitter3->handleWidth();
    // Gives both panes the widths they ask for; otherwise the splitter would divide the room by
    // itself and a page could scroll although the window is wide enough.
    bsSkinSplitter3->setSizes({bsSkinSplitter3->widget(0)->sizeHint().width(),
                               bsSkinSplitter3->widget(1)->sizeHint().width()});
    const QRect room = screen()->availableGeometry();
    // Kept within the screen's free area: a wanted width of 1400 on a screen with 1280 free gives
    // 1280. The height is 720 or the free height, whichever is less.
    resize(std::min(wanted, room.width()), std::min(720, room.height()));
}

// Returning true keeps the tip from QMainWindow, which would show it as a temporary status bar
// message. Qt sends an empty tip when the pointer leaves an entry, and that empties the panel.
bool TKIVOVideoForm::event(QEvent* event) {
    if (event->type() == QEvent::StatusTip) {
        show_status_text(long_hint(static_cast<QStatusTipEvent*>(event)->tip()));
        return true;
    }
    return QMainWindow::event(event);
}

void TKIVOVideoForm::end_without_asking() {
    // Set before close(), which calls closeEvent directly and there skips the question. It stays
    // set, so a further close event does not ask either.
    ending_without_asking_ = true;
    close();
    // A message box or dialog open over the window ends too.
    QCoreApplication::quit();
}

void TKIVOVideoForm::closeEvent(QCloseEvent* event) {
    if (!ending_without_asking_ && !may_close()) {
        event->ignore();
        return;
    }
    // The worker is stopped before the list is saved, so the jobs no longer change while they are
    // written. Saving also has to happen here, as the destructor clears the rows. A refused close
    // returns above and leaves the conversion running.
    stop_conversion_and_wait();
    save_job_list();
    store_window_layout();
    QMainWindow::closeEvent(event);
}

void TKIVOVideoForm::stop_conversion_and_wait() {
    if (!converter_thread)
        return;
    // The pause is lifted before the stop is requested, so that the worker is not held by a pause
    // while this thread waits for it. Nothing here resets converter_thread: the loop ends when an
    // event handled inside it does. User input is handled there too, so other handlers can run
    // during the wait.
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
    // An invalid colour, such as a default QColor, clears the style sheet and the skin's own
    // colour returns. Red gives "color: #ff0000;".
    TotalStatusPanel->setStyleSheet(
        colour.isValid() ? QStringLiteral("color: %1;").arg(colour.name()) : QString());
}
