#pragma once

#include "settings/settingsstore.h"

#include <QFile>
#include <QObject>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// Points every settings store at a fresh temporary folder for one test.
class StoreFixture
{
public:
    StoreFixture() { storelocations::setOverrideFolder(mDir.path()); }
    ~StoreFixture() { storelocations::setOverrideFolder({}); }

    bool isValid() const { return mDir.isValid(); }
    QString path() const { return mDir.path(); }
    QString filePath(const QString &name) const { return mDir.filePath(name); }

private:
    QTemporaryDir mDir;
};

inline QString iniName()
{
    return storelocations::iniFileName();
}

inline QString readText(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

inline bool writeText(const QString &fileName, const QByteArray &text)
{
    QFile file(fileName);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

// Base of test classes whose every test gets its own store folder
// (Qt Test runs the inherited init() and cleanup()).
class StoreTest : public QObject
{
    Q_OBJECT
protected:
    std::unique_ptr<StoreFixture> mDir;

private slots:
    void init()
    {
        mDir = std::make_unique<StoreFixture>();
        QVERIFY(mDir->isValid());
    }
    void cleanup() { mDir.reset(); }
};
