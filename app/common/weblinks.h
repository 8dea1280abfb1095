#pragma once

#include <QUrl>

#include <functional>

// The web pages the program opens in the default browser, kept in one place.
namespace weblinks {

QUrl supportForum();   // the application's help target; the frame's web button
QUrl donationPage();   // the donation banner
QUrl otherProduct();   // the makers' other product

// Opens a page without waiting for the browser; false when nothing could open it.
bool open(const QUrl &url);

// How pages are opened (QDesktopServices by default); tests swap it.
using Opener = std::function<bool(const QUrl &)>;
void setOpener(Opener opener);

} // namespace weblinks
