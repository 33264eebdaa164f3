#include "program_instance.h"

#include "job_list_store.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>

namespace {

constexpr int CONNECT_WAIT_MS = 1000;
constexpr int SEND_WAIT_MS = 5000;

} // namespace

QString TProgramInstance::socket_name() {
    const QByteArray list = QFile::encodeName(TJobListStore::default_file());
    const QString tag = QString::fromLatin1(
        QCryptographicHash::hash(list, QCryptographicHash::Sha1).toHex().left(16));
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return folder + QStringLiteral("/kivo-video-converter-") + tag;
}

bool TProgramInstance::hand_over(const QStringList& files) {
    QLocalSocket socket;
    socket.connectToServer(socket_name());
    if (!socket.waitForConnected(CONNECT_WAIT_MS))
        return false;
    // One name a line; an empty list only asks the running window to show itself.
    socket.write(files.join(QLatin1Char('\n')).toUtf8());
    socket.write("\n");
    if (!socket.waitForBytesWritten(SEND_WAIT_MS))
        return false;
    socket.disconnectFromServer();
    return socket.state() == QLocalSocket::UnconnectedState ||
           socket.waitForDisconnected(SEND_WAIT_MS);
}

bool TProgramInstance::listen() {
    connect(&server_, &QLocalServer::newConnection, this, &TProgramInstance::take_connection,
            Qt::UniqueConnection);
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    if (server_.listen(socket_name()))
        return true;
    // What a program that was killed left behind; no program answered on it.
    QLocalServer::removeServer(socket_name());
    return server_.listen(socket_name());
}

void TProgramInstance::take_connection() {
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
            QStringList files;
            for (const QByteArray& line : socket->readAll().split('\n'))
                if (!line.isEmpty())
                    files << QString::fromUtf8(line);
            socket->deleteLater();
            emit files_received(files);
        });
    }
}
