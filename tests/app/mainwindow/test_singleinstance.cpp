/*
 * Exercises SingleInstance, through which a new start hands its command line to the instances
 * already running, each of which listens on a local socket in a shared folder. The cases cover a
 * first start, hand-over to every registered instance, one refusing instance, deleting leftover
 * socket files, servers that never answer or cannot accept, a folder owned by another user, a
 * malformed message, and two runs of the real program with Single Copy on and off. socketCount()
 * counts the entries in the folder, which is how registered instances are seen from outside.
 */
#include "mainwindow/singleinstance.h"
#include "storefixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

namespace {

int socketCount(const QString &folder)
{
    // QDir::System is needed because local sockets are not regular files; every entry counts,
    // whatever its name.
    return int(QDir(folder).entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot).size());
}

} // namespace

class TestSingleInstance : public QObject
{
    Q_OBJECT
private slots:
    void firstStartGoesOn()
    {
        QTemporaryDir dir;
        SingleInstance alone(dir.path());
        // With no instance registered, handOver() returns false, so the start goes on by itself
        // and then registers one socket under the folder.
        QVERIFY(!alone.handOver({QStringLiteral("x.qvd")}));
        QVERIFY(alone.registerInstance());
        QCOMPARE(socketCount(dir.path()), 1);
        QVERIFY(alone.serverName().startsWith(dir.path()));
    }

    void handsOverToEveryRunningInstance()
    {
        QTemporaryDir dir;
        SingleInstance a(dir.path()), b(dir.path());
        QVERIFY(a.registerInstance());
        // The short wait makes a register before b; only the older instance gets
        // activateRequested.
        QTest::qWait(2); // a is the older one
        QVERIFY(b.registerInstance());
        QSignalSpy aArgs(&a, &SingleInstance::cmdLineReceived), bArgs(&b, &SingleInstance::cmdLineReceived);
        QSignalSpy aFront(&a, &SingleInstance::activateRequested), bFront(&b, &SingleInstance::activateRequested);

        SingleInstance start(dir.path());
        const QStringList args{QStringLiteral("/data/one.qvd"), QStringLiteral("two")};
        // Both instances get the same argument list, and handOver() returns true.
        QVERIFY(start.handOver(args));
        QTRY_COMPARE(aArgs.size(), 1);
        QTRY_COMPARE(bArgs.size(), 1);
        QCOMPARE(aArgs.first().first().toStringList(), args);
        QCOMPARE(bArgs.first().first().toStringList(), args);
        QTRY_COMPARE(aFront.size(), 1); // only the first comes to the front
        QCOMPARE(bFront.size(), 0);

        // Empty arguments travel too.
        QVERIFY(start.handOver({}));
        QTRY_COMPARE(aArgs.size(), 2);
        QVERIFY(aArgs.at(1).first().toStringList().isEmpty());
    }

    // One inactive instance makes the whole hand-over fail, and the active one then receives
    // nothing either.
    void oneNoKeepsTheStart()
    {
        QTemporaryDir dir;
        SingleInstance a(dir.path()), b(dir.path());
        QVERIFY(a.registerInstance());
        QVERIFY(b.registerInstance());
        b.setActive(false);
        QSignalSpy aArgs(&a, &SingleInstance::cmdLineReceived);
        SingleInstance start(dir.path());
        QVERIFY(!start.handOver({QStringLiteral("x")}));
        QTest::qWait(20);
        QCOMPARE(aArgs.size(), 0);
    }

    void leftoversOfEndedInstancesAreSwept()
    {
        QTemporaryDir dir;
        // A file named like an instance's socket, with nothing listening on it, is deleted by the
        // next hand-over, while the file named "unrelated" is kept.
        const QString stale = dir.filePath(QStringLiteral("0000000000000001-1-1"));
        QVERIFY(writeText(stale, ""));
        QVERIFY(writeText(dir.filePath(QStringLiteral("unrelated")), "x"));
        SingleInstance start(dir.path());
        QVERIFY(!start.handOver({}));
        QVERIFY(!QFile::exists(stale));
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("unrelated"))));
    }

    void silentInstanceCountsAsNo()
    {
        // A running instance that never answers (hung, or busy in a long load).
        QTemporaryDir dir;
        // This server listens but never reads or answers, so the hand-over must give up after its
        // 100 ms timeout.
        QLocalServer silent;
        const QString name = dir.filePath(QStringLiteral("0000000000000001-1-1"));
        QVERIFY(silent.listen(name));
        SingleInstance start(dir.path());
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!start.handOver({QStringLiteral("x")}, 100));
        QVERIFY(clock.elapsed() < 5000); // gave up instead of hanging
        // A socket file with a live server behind it is not treated as a leftover, and the new
        // start can still register beside it.
        QVERIFY(QFile::exists(name));    // still alive: not swept as a leftover
        QVERIFY(start.registerInstance());
    }

    void instanceTooBusyToConnectIsKept()
    {
        // Connections the instance never takes fill its queue, so a further
        // connect times out; the instance lives and its socket must stay.
        QTemporaryDir dir;
        QLocalServer silent;
        const QString name = dir.filePath(QStringLiteral("0000000000000001-1-1"));
        QVERIFY(silent.listen(name));
        std::vector<std::unique_ptr<QLocalSocket>> queue;
        // 200 connections that are never accepted fill the server's queue, so the next connect
        // times out.
        for (int i = 0; i < 200; ++i) {
            queue.push_back(std::make_unique<QLocalSocket>());
            queue.back()->connectToServer(name);
        }
        SingleInstance start(dir.path());
        QVERIFY(!start.handOver({QStringLiteral("x")}, 100));
        QVERIFY(QFile::exists(name));
    }

    void folderOfAnotherUserIsNotUsed()
    {
        // Changing the folder's owner needs root, so other users skip this case.
        if (::getuid() != 0)
            QSKIP("needs to hand a folder to another user");
        QTemporaryDir dir;
        SingleInstance foreign(dir.path());
        QVERIFY(foreign.registerInstance());
        QSignalSpy received(&foreign, &SingleInstance::cmdLineReceived);
        // Once the folder belongs to another user, the start neither hands over nor registers, and
        // the registered instance receives nothing.
        QVERIFY(::chown(QFile::encodeName(dir.path()).constData(), 65534, 65534) == 0);
        SingleInstance start(dir.path());
        QVERIFY(!start.handOver({QStringLiteral("/home/me/secret.qvd")}, 200));
        QVERIFY(!start.registerInstance());
        QTest::qWait(20);
        QCOMPARE(received.size(), 0);
        // The folder is handed back to root before the temporary folder is removed.
        QVERIFY(::chown(QFile::encodeName(dir.path()).constData(), 0, 0) == 0);
    }

    void garbageIsRefused()
    {
        QTemporaryDir dir;
        SingleInstance a(dir.path());
        QVERIFY(a.registerInstance());
        QSignalSpy aArgs(&a, &SingleInstance::cmdLineReceived);
        QLocalSocket socket;
        socket.connectToServer(a.serverName());
        QVERIFY(socket.waitForConnected(1000));
        // Bytes that do not form a valid message: the instance drops the connection and emits
        // nothing.
        socket.write(QByteArray("\x00\x00\x00\x08garbage!", 12));
        socket.flush();
        QTRY_VERIFY(socket.state() == QLocalSocket::UnconnectedState);
        QCOMPARE(aArgs.size(), 0);
        // Still answers properly afterwards.
        SingleInstance start(dir.path());
        // A well-formed hand-over after the refused message is still delivered.
        QVERIFY(start.handOver({QStringLiteral("y")}));
        QTRY_COMPARE(aArgs.size(), 1);
    }

    // Two runs of the real program.
    void secondProgramStart_data()
    {
        QTest::addColumn<bool>("singleCopy");
        QTest::newRow("Single Copy on") << true;
        QTest::newRow("Single Copy off") << false;
    }
    // Starts the real program twice on the offscreen platform, with its instance and settings
    // folders moved to temporary ones through environment variables.
    void secondProgramStart()
    {
        QFETCH(bool, singleCopy);
        QTemporaryDir sockets, store;
        if (!singleCopy)
            QVERIFY(writeText(store.filePath(QStringLiteral("orvo.ini")), "[DlgFrm]\ncbSingleCopy_Checked=FALSE\n"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("ORVO_INSTANCE_DIR"), sockets.path());
        env.insert(QStringLiteral("ORVO_SETTINGS_DIR"), store.path());
        const QString program = QStringLiteral(ORVO_PROGRAM);

        QProcess first, second;
        first.setProcessEnvironment(env);
        second.setProcessEnvironment(env);
        first.start(program, {});
        QVERIFY(first.waitForStarted());
        // The second start waits until the first has registered its socket, for up to 10 seconds.
        QTRY_COMPARE_WITH_TIMEOUT(socketCount(sockets.path()), 1, 10000);
        const QString file = store.filePath(QStringLiteral("a.qvd"));
        second.start(program, {file});
        QVERIFY(second.waitForStarted());
        // With Single Copy on, the second program hands its file over and exits normally with code
        // 0, while the first keeps running.
        if (singleCopy) {
            QVERIFY(second.waitForFinished(10000));
            QCOMPARE(second.exitStatus(), QProcess::NormalExit);
            QCOMPARE(second.exitCode(), 0);
            QCOMPARE(first.state(), QProcess::Running);
        } else {
            // An instance of its own: it registers and keeps running.
            QTRY_COMPARE_WITH_TIMEOUT(socketCount(sockets.path()), 2, 10000);
            QCOMPARE(second.state(), QProcess::Running);
            second.kill();
            second.waitForFinished();
        }
        first.kill();
        first.waitForFinished();
    }
};

QTEST_MAIN(TestSingleInstance)
#include "test_singleinstance.moc"
