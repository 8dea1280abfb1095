#pragma once

#include "questionfixture.h"
#include "storefixture.h"
#include "common/weblinks.h"

#include <QDir>
#include <QStringList>
#include <QUrl>

inline QString fixture(const QString &relative)
{
    return QDir(QStringLiteral(ORVO_FIXTURES_DIR)).absoluteFilePath(relative);
}

inline bool haveFixtures()
{
    return QDir(QStringLiteral(ORVO_FIXTURES_DIR)).exists();
}

// Records the boxes and web pages of one test instead of showing them.
struct MessageCatcher : MessageBoxes
{
    QList<QUrl> pages;

    MessageCatcher()
    {
        weblinks::setOpener([this](const QUrl &url) {
            pages.append(url);
            return true;
        });
    }
    ~MessageCatcher()
    {
        weblinks::setOpener([](const QUrl &) { return false; });
    }
    MessageCatcher(const MessageCatcher &) = delete;
    MessageCatcher &operator=(const MessageCatcher &) = delete;
};
