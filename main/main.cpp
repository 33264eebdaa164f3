// The desktop program: the main window over the conversion engine.

#include "KivoVideoMain.h"
#include "open_file_limit.h"
#include "program_instance.h"
#include "source_files.h"
#include "termination_signal.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QTimer>
#include <csignal>
#include <exception>
#include <filesystem>

namespace {

// A name as the system gave it, made absolute: the saved list, or a window already running,
// is elsewhere. Its bytes are kept whatever they are (see source_files.h).
QString absolute_name(const char* argument) {
    QString name = path_from_bytes(QByteArray(argument));
    if (!name.startsWith(QLatin1Char('/'))) {
        std::error_code error;
        const std::string here = std::filesystem::current_path(error).native();
        name = path_from_bytes(QByteArray::fromStdString(here)) + QLatin1Char('/') + name;
    }
    return QDir::cleanPath(name);
}

} // namespace

int main(int argc, char* argv[]) {
    raise_open_file_limit();
    // A file that may not grow any more, or a pipe whose reader has gone, fails the job with
    // its reason instead of ending the program.
    std::signal(SIGXFSZ, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);
    QApplication application(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(KIVO_TITLE));
    QApplication::setApplicationDisplayName(QString::fromLatin1(KIVO_TITLE));
    QApplication::setDesktopFileName(QStringLiteral("kivo-video-converter"));
    // Files and folders given to the program (a file manager's "Open with") become jobs.
    QStringList given;
    for (int index = 1; index < argc; ++index)
        given << absolute_name(argv[index]);
    // Told to end from the moment a later start may find this one.
    TKIVOVideoForm* window = nullptr;
    on_termination_signal([&window] {
        if (window)
            window->end_without_asking();
        else
            QCoreApplication::quit();
    });
    try {
        TProgramInstance instance;
        const TProgramInstance::start start = instance.begin(given);
        if (start == TProgramInstance::start::handed_over)
            return 0;
        TKIVOVideoForm form(nullptr, start == TProgramInstance::start::list_owner
                                         ? TKIVOVideoForm::saved_list::kept
                                         : TKIVOVideoForm::saved_list::none);
        form.show();
        window = &form;
        if (!given.isEmpty())
            QTimer::singleShot(0, &form, [&form, given] { form.open_files(given); });
        QObject::connect(&instance, &TProgramInstance::files_received, &form,
                         [&form](const QStringList& files) {
                             form.open_files(files);
                             form.setWindowState(form.windowState() & ~Qt::WindowMinimized);
                             form.raise();
                             form.activateWindow();
                         });
        const int status = QApplication::exec();
        window = nullptr;
        return status;
    } catch (const std::exception& error) {
        QMessageBox::critical(nullptr, QStringLiteral("ERROR"), QString::fromUtf8(error.what()));
        return 1;
    }
}
