// The desktop program: the main window over the conversion engine.

#include "KivoVideoMain.h"
#include "open_file_limit.h"

#include <QApplication>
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
    try {
        TKIVOVideoForm form;
        form.show();
        // Files and folders given to the program (a file manager's "Open with") become jobs
        // once the window is up.
        if (const QStringList given = QApplication::arguments().mid(1); !given.isEmpty())
            QTimer::singleShot(0, &form, [&form, given] { form.open_files(given); });
        return QApplication::exec();
    } catch (const std::exception& error) {
        QMessageBox::critical(nullptr, QStringLiteral("ERROR"), QString::fromUtf8(error.what()));
        return 1;
    }
}
