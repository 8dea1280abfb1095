#pragma once

#include "common/filedialog.h"
#include "common/modaldialog.h"
#include "common/usermessage.h"
#include "common/weblinks.h"

#include <QList>
#include <QStringList>
#include <QUrl>

// Stands in for every message box while it lives (usermessage's one hook):
// records each box and answers it without showing it. A question gets Yes
// or OK when `yes` is set, otherwise No or Cancel; an error box gets its OK.
// The errors are kept apart from the questions: `asked` holds every box but
// the errors, errors() the errors' texts.
struct MessageBoxes
{
    struct Box
    {
        usermessage::Kind kind;
        QString text;
        QMessageBox::StandardButtons buttons;
    };
    QList<Box> shown; // every box, in order
    QList<Box> asked; // the questions, warnings and notes
    bool yes = false;

    MessageBoxes()
    {
        usermessage::setAsker([this](QWidget *, usermessage::Kind kind, const QString &text,
                                     QMessageBox::StandardButtons buttons, QMessageBox::StandardButton) {
            shown.append({kind, text, buttons});
            if (kind == usermessage::Kind::Error)
                return QMessageBox::Ok;
            asked.append({kind, text, buttons});
            if (yes)
                return buttons.testFlag(QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok;
            return buttons.testFlag(QMessageBox::No) ? QMessageBox::No : QMessageBox::Cancel;
        });
    }
    ~MessageBoxes() { usermessage::setAsker({}); }
    MessageBoxes(const MessageBoxes &) = delete;
    MessageBoxes &operator=(const MessageBoxes &) = delete;

    // The texts of the questions (`asked`).
    QStringList texts() const
    {
        QStringList out;
        for (const Box &b : asked)
            out << b.text;
        return out;
    }
    // The texts of the error boxes.
    QStringList errors() const
    {
        QStringList out;
        for (const Box &b : shown)
            if (b.kind == usermessage::Kind::Error)
                out << b.text;
        return out;
    }
    // Every question was a Confirm box with exactly `buttons`.
    bool allAskedWith(QMessageBox::StandardButtons buttons) const
    {
        for (const Box &b : asked)
            if (b.kind != usermessage::Kind::Confirmation || b.buttons != buttons)
                return false;
        return true;
    }
};

// Runs every modal dialog through `run` while it lives (modaldialog's one
// hook): the test fills in and answers the dialogs instead of the user.
struct ModalDialogs
{
    explicit ModalDialogs(modaldialog::Runner run) { modaldialog::setRunner(std::move(run)); }
    ~ModalDialogs() { modaldialog::setRunner({}); }
    ModalDialogs(const ModalDialogs &) = delete;
    ModalDialogs &operator=(const ModalDialogs &) = delete;
};

// Answers every file dialog while it lives (filedialog's one hook) with
// `choose`, which the test may replace at any time; without one, every
// dialog is cancelled.
struct FileDialogs
{
    filedialog::Chooser choose;

    FileDialogs()
    {
        filedialog::setChooser([this](filedialog::Request &request) { return choose ? choose(request) : QString(); });
    }
    explicit FileDialogs(filedialog::Chooser chooser)
        : FileDialogs()
    {
        choose = std::move(chooser);
    }
    ~FileDialogs() { filedialog::setChooser({}); }
    FileDialogs(const FileDialogs &) = delete;
    FileDialogs &operator=(const FileDialogs &) = delete;
};

// Takes every page and file handed to the desktop while it lives (weblinks'
// one hook): records it in `pages` and answers `opens`, so a test can play a
// desktop without a program for it.
struct WebPages
{
    QList<QUrl> pages;
    bool opens = true;

    WebPages()
    {
        weblinks::setOpener([this](const QUrl &url) {
            pages.append(url);
            return opens;
        });
    }
    ~WebPages() { weblinks::setOpener({}); }
    WebPages(const WebPages &) = delete;
    WebPages &operator=(const WebPages &) = delete;
};
