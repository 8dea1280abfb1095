#pragma once

#include "dialogs/dialogbase.h"

class TextEditorFrame;

// "Generate Load Statement": the LOAD statement in an editor the user may
// change; OK ("Copy to Clipboard") leaves the text for the caller to take.
// Enter in the editor starts a new line. Keeps its position with the other
// dialogs of the dialog base.
class LoadStatementDialog : public DialogBase
{
    Q_OBJECT
public:
    explicit LoadStatementDialog(QWidget *parent = nullptr);

    TextEditorFrame *editor() const { return mEditor; }

private:
    TextEditorFrame *mEditor;
};
