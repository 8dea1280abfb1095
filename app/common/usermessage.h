#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>

class QWidget;

// Messages for the user in a modal box. Every box of the program comes
// through here, so all of them carry one title per kind of box. The boxes
// can be replaced (tests record the messages and answer the questions
// instead of blocking on a box).
namespace usermessage {

enum class Kind { Error, Warning, Confirmation, Information };

// The box's title: "Error", "Warning", "Confirm", "Information".
QString title(Kind kind);

// A modal box of `kind` with `buttons`; returns the button pressed (Esc
// gives the Cancel, No or only button the box has).
QMessageBox::StandardButton ask(QWidget *parent, Kind kind, const QString &text,
                                QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

// An error box with OK: ask(parent, Kind::Error, text, Ok, Ok).
void error(QWidget *parent, const QString &text);

// Replaces every box, the errors' too (the one way tests stand in for the
// boxes). An empty asker restores the boxes.
using Asker = std::function<QMessageBox::StandardButton(QWidget *parent, Kind kind, const QString &text,
                                                        QMessageBox::StandardButtons buttons,
                                                        QMessageBox::StandardButton defaultButton)>;
void setAsker(Asker asker);

} // namespace usermessage
