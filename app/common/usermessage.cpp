/*
 * Sends every user message through ask(). When an asker is installed, ask() calls it. Otherwise
 * ask() builds a modal QMessageBox whose icon and title both follow the kind. The asker lives in a
 * function-local static, so setAsker() replaces it for all later calls. Storing an empty function
 * brings the real boxes back, because ask() tests the asker before calling it.
 */
#include "common/usermessage.h"

namespace usermessage {

namespace {

Asker &asker()
{
    static Asker current;
    return current;
}

QMessageBox::Icon icon(Kind kind)
{
    switch (kind) {
    case Kind::Error: return QMessageBox::Critical;
    case Kind::Warning: return QMessageBox::Warning;
    case Kind::Confirmation: return QMessageBox::Question;
    // Information breaks out to the return after the switch, so a value outside the enum also gets
    // the information icon.
    case Kind::Information: break;
    }
    return QMessageBox::Information;
}

QMessageBox::StandardButton showBox(QWidget *parent, Kind kind, const QString &text,
                                    QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton)
{
    QMessageBox box(icon(kind), title(kind), text, buttons, parent);
    // With NoButton the choice of default button is left to QMessageBox.
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    // exec() gives the pressed standard button as an int, which is cast back to the enum.
    return QMessageBox::StandardButton(box.exec());
}

} // namespace

QString title(Kind kind)
{
    switch (kind) {
    case Kind::Error: return QStringLiteral("Error");
    case Kind::Warning: return QStringLiteral("Warning");
    case Kind::Confirmation: return QStringLiteral("Confirm");
    case Kind::Information: break;
    }
    return QStringLiteral("Information");
}

QMessageBox::StandardButton ask(QWidget *parent, Kind kind, const QString &text, QMessageBox::StandardButtons buttons,
                                QMessageBox::StandardButton defaultButton)
{
    if (asker())
        return asker()(parent, kind, text, buttons, defaultButton);
    return showBox(parent, kind, text, buttons, defaultButton);
}

void error(QWidget *parent, const QString &text)
{
    ask(parent, Kind::Error, text, QMessageBox::Ok, QMessageBox::Ok);
}

void setAsker(Asker newAsker)
{
    asker() = std::move(newAsker);
}

} // namespace usermessage
