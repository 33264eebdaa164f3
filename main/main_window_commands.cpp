// The main window's commands: converting with pause and stop, the output folder, help, the
// product's links and the auxiliary windows.

#include "KIVOAboutForm.h"
#include "KIVOCodecLogForm.h"
#include "KIVOPSPVideoForm.h"
#include "KIVOVideoSelSkinForm.h"
#include "KivoVideoMain.h"
#include "converter_thread.h"
#include "desktop_notification.h"
#include "io_interrupt.h"
#include "job_record.h"
#include "message_box.h"
#include "player_console.h"
#include "settings_pages.h"
#include "skin_table.h"
#include "video_list_view.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QScrollBar>
#include <QUrl>
#include <QUrlQuery>

// Conversion.

void TKIVOVideoForm::ConvertBtnClick() {
    if (converter_thread && converter_thread->pause_request) {
        converter_thread->pause_request = 0;
        update_command_buttons();
        return;
    }
    if (converter_thread || VideoListView->row_count() == 0)
        return;
    // The tool bar and the menus take no focus: a setting still being typed is stored now,
    // while its job can change, not after the converter has taken the job.
    if (QWidget* focused = QApplication::focusWidget();
        focused && OutputPageControl->isAncestorOf(focused))
        focused->clearFocus();
    ControlPanel->stop();
    clear_codec_log(codec_log);
    if (log_window)
        log_window->Timer1Timer();
    _CONVERTER_OWNER owner;
    owner.job_list = converter_owner_.get();
    owner.dispatcher = converter_owner_.get();
    owner.progress_view = converter_owner_.get();
    owner.codec_log = &codec_log;
    owner.jobs_at_once = jobs_at_once;
    owner.share_cores = true;
    // Each job converts in a worker process, so that one job's crash ends that job alone.
    owner.worker.program = find_worker_program();
    owner.worker.describe_job = [](const _JOB_BLOCK& job) { return job_record(job).fields; };
    owner.saved_log_handler = saved_log_handler;
    // Stop also ends a job blocked on a pipe or device.
    owner.wake_signal = install_wake_signal();
    owner.on_finished = [this] {
        QMetaObject::invokeMethod(this, &TKIVOVideoForm::conversion_finished, Qt::QueuedConnection);
    };
    queue_figures_ = {};
    run_jobs_.clear();
    QueueStatusPanel->clear();
    followed_scroll_ = VideoListView->verticalScrollBar()->value();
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
    run_jobs_.clear();
    VideoListView->viewport()->update();
    update_player_controls();
    update_command_buttons();
    // The panel emptied above would hide the result of the selected job that has just ended.
    if (current_job && current_job->state == JOB_FINISHED)
        show_summary(current_job);
    // How the queue went stays in view until the next start; a user working elsewhere
    // hears of it from the desktop.
    QueueStatusPanel->setText(queue_end_text());
    if (!isActiveWindow())
        notify_desktop(QStringLiteral("Conversion finished"), queue_end_text());
    emit queue_ended();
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
    open_on_desktop(QUrl::fromLocalFile(folder), folder);
}

void TKIVOVideoForm::Help2Click() {
    // Beside the executable (the build tree), else in the installed program's data folder.
    const QDir program(QCoreApplication::applicationDirPath());
    QString help = program.filePath(QString::fromLatin1(KIVO_HELP_FILE));
    const QString installed = program.filePath(QStringLiteral("../share/kivo-video-converter/") +
                                               QString::fromLatin1(KIVO_HELP_FILE));
    if (!QFileInfo::exists(help) && QFileInfo::exists(installed))
        help = installed;
    help = QFileInfo(help).absoluteFilePath();
    open_on_desktop(QUrl::fromLocalFile(help), help);
}

void TKIVOVideoForm::Home1Click() {
    open_on_desktop(QUrl(QString::fromLatin1(KIVO_HOME_PAGE)), QString::fromLatin1(KIVO_HOME_PAGE));
}

void TKIVOVideoForm::Support1Click() {
    QUrl mail(QStringLiteral("mailto:") + QString::fromLatin1(KIVO_SUPPORT_ADDRESS));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("subject"),
                       QStringLiteral("I need help for KIVO AVI WMV MOV VOB to WMA Converter!"));
    mail.setQuery(query);
    open_on_desktop(mail, QString::fromLatin1(KIVO_SUPPORT_ADDRESS));
}

void TKIVOVideoForm::open_on_desktop(const QUrl& url, const QString& shown) {
    // A desktop without a handler for the kind would otherwise leave the click unanswered.
    if (!QDesktopServices::openUrl(url))
        show_message_box(this, QStringLiteral("ERROR"),
                         QStringLiteral("No program of the desktop opens %1").arg(shown));
}

void TKIVOVideoForm::Skin1Click() {
    TKIVOSelSkinForm chooser(this, skin_table(),
                             [this](const QString& name) { store_skin_name(name); });
    chooser.exec();
}

void TKIVOVideoForm::About1Click() {
    TAboutForm about(this);
    about.exec();
}

void TKIVOVideoForm::ViewCodecLogs1Click() {
    // Opened again, it shows the lines come since at once, not at its next refresh.
    if (!log_window)
        log_window = std::make_unique<TKIVOVideoLogForm>(this, codec_log);
    else
        log_window->Timer1Timer();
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
