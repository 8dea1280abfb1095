#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;
class QLocalSocket;

// Folds a second start of the program into the running ones. Every running
// instance listens on a local socket of its own in a folder per user; the
// sockets' names sort in the order the instances started. A new start asks
// each of them whether it takes further starts (its "Single Copy" state);
// when all do, it brings the first to the front, hands its arguments to
// every one of them and ends before it shows a window.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    // folder: where the instances' sockets live; empty means defaultFolder().
    explicit SingleInstance(const QString &folder = QString(), QObject *parent = nullptr);
    ~SingleInstance() override;

    // The environment variable ORVO_INSTANCE_DIR when set (tests isolate
    // themselves with it), else "orvo-instances" in the user's runtime folder.
    static QString defaultFolder();
    const QString &folder() const { return mFolder; }

    // The second start: true when every other running instance takes it and
    // there is at least one; they have then been given `args` (the command
    // line after the program path) and the caller ends with exit code 0.
    // False: the caller goes on as an instance of its own. A running
    // instance that does not answer within timeoutMs counts as a "no"; every
    // wait is that short, so a hung instance holds up the start for seconds
    // at most, while a running one that is busy starting up still answers.
    bool handOver(const QStringList &args, int timeoutMs = 3000);

    // Joins the list of running instances; false when no socket could be made
    // or the folder belongs to another user.
    bool registerInstance();
    bool isRegistered() const;
    QString serverName() const;

    // Whether this instance takes further starts; true until set.
    bool isActive() const { return mActive; }
    void setActive(bool on) { mActive = on; }

signals:
    // The command line of a second start (after its program path).
    void cmdLineReceived(const QStringList &args);
    // A second start wants this instance's window in front.
    void activateRequested();

private:
    enum Command : quint8 { Query = 1, Activate = 2, CmdLine = 3 };

    bool folderIsOurs() const;
    QStringList runningInstances() const;
    void onNewConnection();
    void readRequest(QLocalSocket *socket);

    QString mFolder;
    QString mId;
    QLocalServer *mServer = nullptr;
    bool mActive = true;
};
