#pragma once

#include <functional>

class QDialog;

// Every modal dialog of the program runs here (the message boxes go
// through usermessage), so tests answer them in one place instead of
// blocking on them.
namespace modaldialog {

// Runs `dialog` modally and returns its result (QDialog::exec()).
int run(QDialog &dialog);

// Runs every dialog instead (tests fill in and answer them). An empty
// runner restores exec().
using Runner = std::function<int(QDialog &dialog)>;
void setRunner(Runner runner);

} // namespace modaldialog
