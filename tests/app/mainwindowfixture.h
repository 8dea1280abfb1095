#pragma once

#include "storefixture.h"
#include "common/usermessage.h"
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

// Records the error messages and web pages of one test instead of showing them.
struct MessageCatcher
{
    QStringList messages;
    QList<QUrl> pages;

    MessageCatcher()
    {
        usermessage::setErrorShower([this](QWidget *, const QString &text) { messages.append(text); });
        weblinks::setOpener([this](const QUrl &url) {
            pages.append(url);
            return true;
        });
    }
    ~MessageCatcher()
    {
        usermessage::setErrorShower({});
        weblinks::setOpener([](const QUrl &) { return false; });
    }
    MessageCatcher(const MessageCatcher &) = delete;
    MessageCatcher &operator=(const MessageCatcher &) = delete;
};
