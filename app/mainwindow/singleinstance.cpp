/*
 * Lets a new start find the instances already running and hand its command line to them over local
 * sockets. Each instance gets an id built from its start time, process id and a per-process
 * counter, and listens on a socket of that name in the instances folder once registerInstance
 * succeeds. handOver lists those socket files, sends each a Query, removes stale ones, and only
 * when every live one says yes sends Activate to the first and CmdLine to all. Each request is one
 * QDataStream-framed byte array of magic, command, sender id and arguments, and the listener
 * answers with one byte before it emits a signal.
 */
#include "mainwindow/singleinstance.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>

#include <unistd.h>

namespace {

constexpr quint32 Magic = 0x4F52564F; // "ORVO"
constexpr auto StreamVersion = QDataStream::Qt_6_4;

// A socket's path must fit a sockaddr_un (108 bytes); a long runtime
// folder gives way to the temporary folder.
constexpr int MaxFolderLength = 80;

QString fallbackFolder()
{
    // The user id in the name keeps different users' fallback folders apart inside the shared
    // temporary folder.
    return QDir::tempPath() + QStringLiteral("/orvo-instances-") + QString::number(::getuid());
}

bool isInstanceName(const QString &name)
{
    // <start time, 16 digits>-<process id>-<number within the process>
    const QStringList parts = name.split(QLatin1Char('-'));
    // The 16-digit field matches the zero-padded time the constructor writes, so any other file in
    // the folder is ignored.
    if (parts.size() != 3 || parts.at(0).size() != 16)
        return false;
    for (const QString &p : parts) {
        bool ok = false;
        p.toULongLong(&ok);
        if (!ok)
            return false;
    }
    return true;
}

QByteArray request(quint8 command, const QString &sender, const QStringList &args = {})
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(StreamVersion);
    // The caller writes these bytes as a single QByteArray, which lets the receiver read it in a
    // transaction until it is complete.
    out << Magic << command << sender << args;
    return bytes;
}

// Waits for the first byte of an answer while the event loop runs, so that an
// instance in the same process (tests) can answer too.
bool waitForAnswer(QLocalSocket &socket, int timeoutMs)
{
    if (socket.bytesAvailable() > 0)
        return true;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&socket, &QLocalSocket::readyRead, &loop, &QEventLoop::quit);
    QObject::connect(&socket, &QLocalSocket::disconnected, &loop, &QEventLoop::quit);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(timeoutMs);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    return socket.bytesAvailable() > 0;
}

enum class Reply { Yes, No, Gone };

// Sends one request and reads the one-byte answer.
Reply ask(const QString &serverPath, const QByteArray &message, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(serverPath);
    if (!socket.waitForConnected(timeoutMs)) {
        // Refused or missing: nobody listens. A timeout is a living but busy
        // instance, whose socket must stay.
        const auto error = socket.error();
        return error == QLocalSocket::ConnectionRefusedError || error == QLocalSocket::ServerNotFoundError ? Reply::Gone
                                                                                                           : Reply::No;
    }
    QDataStream out(&socket);
    out.setVersion(StreamVersion);
    out << message;
    socket.flush();
    // An instance that accepts the connection but sends nothing in time counts as a no.
    if (!waitForAnswer(socket, timeoutMs))
        return Reply::No;
    char answer = 0;
    socket.getChar(&answer);
    socket.disconnectFromServer();
    // Any byte other than 1 is a no.
    return answer == 1 ? Reply::Yes : Reply::No;
}

} // namespace

SingleInstance::SingleInstance(const QString &folder, QObject *parent)
    : QObject(parent)
    , mFolder(folder.isEmpty() ? defaultFolder() : folder)
{
    // The counter keeps ids distinct for several instances in one process, whose time and process
    // id can match.
    static int counter = 0;
    // Zero-padding to width 16 makes names sort by start time; 123456789 ms becomes
    // "0000000123456789".
    mId = QStringLiteral("%1-%2-%3")
              .arg(QDateTime::currentMSecsSinceEpoch(), 16, 10, QLatin1Char('0'))
              .arg(QCoreApplication::applicationPid())
              .arg(++counter);
}

SingleInstance::~SingleInstance()
{
    if (mServer)
        mServer->close(); // removes the socket file
}

QString SingleInstance::defaultFolder()
{
    const QString fromEnv = qEnvironmentVariable("ORVO_INSTANCE_DIR");
    if (!fromEnv.isEmpty())
        return fromEnv;
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    const QString folder = runtime.isEmpty() ? QString() : runtime + QStringLiteral("/orvo-instances");
    // A missing runtime folder, or a path over MaxFolderLength characters, gives way to the
    // temporary folder.
    if (folder.isEmpty() || folder.size() > MaxFolderLength)
        return fallbackFolder();
    return folder;
}

QString SingleInstance::serverName() const
{
    return QDir(mFolder).filePath(mId);
}

bool SingleInstance::isRegistered() const
{
    return mServer && mServer->isListening();
}

QStringList SingleInstance::runningInstances() const
{
    // QDir::System is needed because socket files are not regular files; sorting by name gives the
    // start order.
    QStringList names = QDir(mFolder).entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    names.erase(
        std::remove_if(names.begin(), names.end(), [this](const QString &n) { return !isInstanceName(n) || n == mId; }),
        names.end());
    return names;
}

bool SingleInstance::folderIsOurs() const
{
    // A folder another user made (in the shared temporary folder) could hold
    // sockets that take our command lines: neither ask nor listen there.
    const QFileInfo info(mFolder);
    // A folder that does not exist yet counts as ours, because registerInstance creates it.
    return !info.exists() || (info.isDir() && info.ownerId() == ::getuid());
}

bool SingleInstance::handOver(const QStringList &args, int timeoutMs)
{
    if (!folderIsOurs())
        return false;
    QStringList others;
    for (const QString &name : runningInstances()) {
        const QString path = QDir(mFolder).filePath(name);
        switch (ask(path, request(Query, mId), timeoutMs)) {
        case Reply::Yes: others.append(path); break;
        // A single no ends the hand-over at once, and the caller runs on its own; the instances
        // asked before it have only received a Query.
        case Reply::No: return false;
        case Reply::Gone: // left behind by an instance that ended abnormally
            QLocalServer::removeServer(path);
            break;
        }
    }
    if (others.isEmpty())
        return false;
    // Only the oldest instance is brought to the front, and its answer is not used.
    ask(others.first(), request(Activate, mId), timeoutMs);
    for (const QString &path : std::as_const(others))
        ask(path, request(CmdLine, mId, args), timeoutMs);
    return true;
}

bool SingleInstance::registerInstance()
{
    if (isRegistered())
        return true;
    // The folder is created before the ownership check, so a folder that already belongs to
    // another user makes registration fail.
    QDir().mkpath(mFolder);
    if (!folderIsOurs())
        return false;
    // Only the owner may list or enter the folder.
    QFile::setPermissions(mFolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    mServer = new QLocalServer(this);
    mServer->setSocketOptions(QLocalServer::UserAccessOption);
    connect(mServer, &QLocalServer::newConnection, this, &SingleInstance::onNewConnection);
    // Clears a leftover socket file of the same name, which would otherwise make listen fail.
    QLocalServer::removeServer(serverName());
    return mServer->listen(serverName());
}

void SingleInstance::onNewConnection()
{
    // One newConnection signal can cover several clients, so every pending one is taken.
    while (QLocalSocket *socket = mServer->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readRequest(socket); });
        // Bytes that arrived before readyRead was connected would raise no signal, so they are
        // read here.
        if (socket->bytesAvailable() > 0)
            readRequest(socket);
    }
}

void SingleInstance::readRequest(QLocalSocket *socket)
{
    QDataStream in(socket);
    in.setVersion(StreamVersion);
    // On partial data the transaction rolls back, and the next readyRead reads again from the
    // start.
    in.startTransaction();
    QByteArray message;
    in >> message;
    if (!in.commitTransaction())
        return; // not complete yet

    QDataStream body(message);
    body.setVersion(StreamVersion);
    quint32 magic = 0;
    quint8 command = 0;
    QString sender;
    QStringList args;
    body >> magic >> command >> sender >> args;
    if (body.status() != QDataStream::Ok || magic != Magic) {
        // Malformed data or a wrong magic value drops the connection without an answer, so the
        // asking side sees a no.
        socket->abort();
        return;
    }

    // The answer goes out before anything is acted on: the asking start waits.
    const bool fromSelf = sender == mId;
    // A Query is answered with this instance's active state; Activate and CmdLine always get a 1.
    socket->putChar(command == Query ? char(mActive ? 1 : 0) : char(1));
    socket->flush();
    // A request that carries this instance's own id is answered but emits nothing.
    if (fromSelf)
        return;
    if (command == Activate)
        emit activateRequested();
    else if (command == CmdLine)
        emit cmdLineReceived(args);
}
