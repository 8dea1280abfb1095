#pragma once

#include "common/usermessage.h"

#include <QList>
#include <QStringList>

// Answers the question boxes instead of showing them and records what each
// asked: `yes` answers Yes or OK, otherwise No or Cancel.
struct Questions
{
    struct Asked
    {
        usermessage::Kind kind;
        QString text;
        QMessageBox::StandardButtons buttons;
    };
    QList<Asked> asked;
    bool yes = false;

    Questions()
    {
        usermessage::setAsker([this](QWidget *, usermessage::Kind kind, const QString &text,
                                     QMessageBox::StandardButtons buttons, QMessageBox::StandardButton) {
            asked.append({kind, text, buttons});
            if (yes)
                return buttons.testFlag(QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok;
            return buttons.testFlag(QMessageBox::No) ? QMessageBox::No : QMessageBox::Cancel;
        });
    }
    ~Questions() { usermessage::setAsker({}); }
    Questions(const Questions &) = delete;
    Questions &operator=(const Questions &) = delete;

    QStringList texts() const
    {
        QStringList out;
        for (const Asked &a : asked)
            out << a.text;
        return out;
    }
    // Every question was a Confirm box with exactly `buttons`.
    bool allAskedWith(QMessageBox::StandardButtons buttons) const
    {
        for (const Asked &a : asked)
            if (a.kind != usermessage::Kind::Confirmation || a.buttons != buttons)
                return false;
        return true;
    }
};

// Collects the error messages instead of showing boxes.
struct Messages
{
    QStringList texts;
    Messages()
    {
        usermessage::setErrorShower([this](QWidget *, const QString &t) { texts << t; });
    }
    ~Messages() { usermessage::setErrorShower({}); }
};
