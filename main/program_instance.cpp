#include "program_instance.h"

#include "job_list_store.h"
#include "source_files.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

namespace {

// The hand-over: the number of names, then each name's bytes with their length (a name may
// hold any byte but '\0', a newline too); the window answers with one byte once it has them.
constexpr char TAKEN = 'k';
constexpr int RETRY_MS = 100;

QByteArray hand_over_message(const QStringList& files) {
    QByteArray message;
    QDataStream out(&message, QIODevice::WriteOnly);
    out << quint32(files.size());
    for (const QString& file : files)
        out << path_bytes(file);
    return message;
}

// The names once the whole message is there; none before.
std::optional<QStringList> read_hand_over(const QByteArray& message) {
    QDataStream in(message);
    quint32 count = 0;
    in >> count;
    QStringList files;
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        QByteArray name;
        in >> name;
        files << path_from_bytes(name);
    }
    if (in.status() != QDataStream::Ok)
        return std::nullopt;
    return files;
}

bool hand_over(const QStringList& files, std::chrono::milliseconds answer_wait) {
    const QDeadlineTimer deadline(answer_wait);
    QLocalSocket socket;
    // The running window may have taken the lock but not be listening yet.
    for (;;) {
        socket.connectToServer(TProgramInstance::socket_name());
        if (socket.waitForConnected(int(std::max<qint64>(1, deadline.remainingTime()))))
            break;
        if (deadline.hasExpired())
            return false;
        QThread::msleep(RETRY_MS);
    }
    socket.write(hand_over_message(files));
    while (socket.bytesAvailable() == 0)
        if (deadline.hasExpired() ||
            !socket.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime()))))
            return false;
    return socket.read(1) == QByteArray(1, TAKEN);
}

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

QString TProgramInstance::lock_file_name() {
    return TJobListStore::default_file() + QStringLiteral(".lock");
}

TProgramInstance::TProgramInstance() : lock_(lock_file_name()) {
    // A holder that runs, however slowly, holds the list; one that has ended does not.
    lock_.setStaleLockTime(0);
    connect(&server_, &QLocalServer::newConnection, this, &TProgramInstance::take_connection);
    server_.setSocketOptions(QLocalServer::UserAccessOption);
}

TProgramInstance::start TProgramInstance::begin(const QStringList& files,
                                                std::chrono::milliseconds answer_wait) {
    QDir().mkpath(QFileInfo(lock_file_name()).absolutePath());
    if (!lock_.tryLock(0))
        return hand_over(files, answer_wait) ? start::handed_over : start::without_list;
    // No program holds the list: a socket there is what a killed one left behind.
    QLocalServer::removeServer(socket_name());
    server_.listen(socket_name());
    return start::list_owner;
}

void TProgramInstance::take_connection() {
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            const std::optional<QStringList> files =
                read_hand_over(socket->peek(socket->bytesAvailable()));
            if (!files)
                return;
            socket->readAll();
            // A start that has given up waiting has gone: its files are no longer ours.
            socket->write(QByteArray(1, TAKEN));
            if (!socket->flush())
                return;
            socket->disconnectFromServer();
            emit files_received(*files);
        });
    }
}
