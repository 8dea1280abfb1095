#include "common/weblinks.h"

#include <QDesktopServices>

namespace weblinks {

namespace {

Opener &opener()
{
    static Opener current = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
    return current;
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

void setOpener(Opener newOpener)
{
    opener() = std::move(newOpener);
}

} // namespace weblinks
