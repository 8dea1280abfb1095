/*
 * Keeps the fixed pages and one replaceable opener function. open() calls whatever opener() holds,
 * and openOrTell() adds an error box through usermessage when that call returns false. setOpener()
 * puts the desktop opener back for an empty function, so the opener is never empty.
 */
#include "common/weblinks.h"

#include "common/usermessage.h"

#include <QDesktopServices>
#include <QDir>

namespace weblinks {

namespace {

bool openOnDesktop(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

Opener &opener()
{
    static Opener current = openOnDesktop;
    return current;
}

QString notOpenedMessage(const QUrl &url)
{
    // A local file is shown as a native path; anything else is shown as its full URL text.
    const QString shown = url.isLocalFile() ? QDir::toNativeSeparators(url.toLocalFile()) : url.toString();
    return QStringLiteral("No program to open \"%1\" was found.").arg(shown);
}

} // namespace

QUrl supportForum()
{
    return QUrl(QStringLiteral("https://www.tarvell.com/forum"));
}

QUrl donationPage()
{
    return QUrl(QStringLiteral("https://www.tarvell.com/donate"));
}

QUrl otherProduct()
{
    return QUrl(QStringLiteral("https://www.tarvell.com/products"));
}

bool open(const QUrl &url)
{
    return opener()(url);
}

bool openOrTell(QWidget *parent, const QUrl &url)
{
    if (open(url))
        return true;
    usermessage::error(parent, notOpenedMessage(url));
    return false;
}

void setOpener(Opener newOpener)
{
    opener() = newOpener ? std::move(newOpener) : Opener(openOnDesktop);
}

} // namespace weblinks
