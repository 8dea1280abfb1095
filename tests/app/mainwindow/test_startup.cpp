#include "mainwindow/application.h"
#include "questionfixture.h"

#include "toolkit/odbcloader.h"

#include <QtTest>

// The toolkit's start-up work: the ODBC driver manager is loaded before the
// program goes on, and one that cannot be loaded stops the start.
class TestStartup : public QObject
{
    Q_OBJECT
private slots:
    void cleanup()
    {
        qunsetenv("ORVO_ODBC_LIBRARY");
        orvo::SetOdbcLibraryName("libodbc.so.2");
    }

    void driverManagerLoads()
    {
        QCOMPARE(initialiseToolkit(), QString());
        QCOMPARE(orvo::DetectedSqlServerDriver().Provider, std::string("Provider=SQLOLEDB.1"));
    }

    void missingDriverManagerStopsTheStart()
    {
        qputenv("ORVO_ODBC_LIBRARY", "libodbc-missing.so.2");
        const QString message = initialiseToolkit();
        QCOMPARE(message,
                 QStringLiteral("libodbc-missing.so.2: cannot open shared object file: No such file or directory"));
        MessageBoxes boxes;
        QCOMPARE(stopStart(message), 1);
        QCOMPARE(boxes.errors(), QStringList{message});
    }
};

QTEST_MAIN(TestStartup)
#include "test_startup.moc"
