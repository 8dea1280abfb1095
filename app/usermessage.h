#pragma once

#include <QString>

#include <functional>

class QWidget;

// Messages for the user in a modal box. The box can be replaced (tests
// record the messages instead of blocking on a box).
namespace usermessage {

void error(QWidget *parent, const QString &text);

using Shower = std::function<void(QWidget *parent, const QString &text)>;
// An empty shower restores the message box.
void setErrorShower(Shower shower);

} // namespace usermessage
