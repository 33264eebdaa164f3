// The desktop program: the main window over the conversion engine.

#include "KivoVideoMain.h"
#include "open_file_limit.h"
#include "program_instance.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QTimer>
#include <csignal>
#include <exception>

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
    // Files and folders given to the program (a file manager's "Open with") become jobs. Their
    // names are made absolute: the saved list, or a window already running, is elsewhere.
    QStringList given;
    for (const QString& argument : QApplication::arguments().mid(1))
        given << QFileInfo(argument).absoluteFilePath();
    if (TProgramInstance::hand_over(given))
        return 0;
    try {
        TProgramInstance instance;
        instance.listen();
        TKIVOVideoForm form;
        form.show();
        if (!given.isEmpty())
            QTimer::singleShot(0, &form, [&form, given] { form.open_files(given); });
        QObject::connect(&instance, &TProgramInstance::files_received, &form,
                         [&form](const QStringList& files) {
                             form.open_files(files);
                             form.setWindowState(form.windowState() & ~Qt::WindowMinimized);
                             form.raise();
                             form.activateWindow();
                         });
        return QApplication::exec();
    } catch (const std::exception& error) {
        QMessageBox::critical(nullptr, QStringLiteral("ERROR"), QString::fromUtf8(error.what()));
        return 1;
    }
}
