#pragma once

#include "questionfixture.h"
#include "storefixture.h"

#include <QDir>
#include <QStringList>

inline QString fixture(const QString &relative)
{
    return QDir(QStringLiteral(ORVO_FIXTURES_DIR)).absoluteFilePath(relative);
}

inline bool haveFixtures()
{
    return QDir(QStringLiteral(ORVO_FIXTURES_DIR)).exists();
}

// Records the boxes and web pages of one test instead of showing them.
struct MessageCatcher : MessageBoxes, WebPages
{
};
