#pragma once

#include <QUrl>

#include <functional>

class QWidget;

// The web pages the program opens in the default browser, kept in one place.
// Every page, mail address and file the program hands to the desktop goes
// through open() or openOrTell().
namespace weblinks {

QUrl supportForum(); // the application's help target; the frame's web button
QUrl donationPage(); // the donation banner
QUrl otherProduct(); // the makers' other product

// Opens a page without waiting for the browser; false when nothing could open it.
bool open(const QUrl &url);
// The same, telling the user (in an error box over `parent`: "No program to
// open "<page or file>" was found.") when nothing could open it.
bool openOrTell(QWidget *parent, const QUrl &url);

// How pages and files are opened (QDesktopServices by default, also after an
// empty opener); tests swap it, and nothing else opens links.
using Opener = std::function<bool(const QUrl &)>;
void setOpener(Opener opener);

} // namespace weblinks
