#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QWidget>

#include "common/filedialog.h"
#include "toolkit/types.h"

#include <functional>

class CompletionProposal;
class QAction;
class QMenu;
class QsciScintilla;
class QToolBar;

// A toolbar over a text editor with line numbers, a popup menu, open and
// save, printing, search and replace, and a completion list. A host places
// it, may give the editor a lexer, and hides the commands it does not want
// (action(name)->setVisible(false)).
//
// Toolbar buttons and separators and popup items are QActions named as the
// commands ("tbOpen", "s2", "miOpen", ...). Search, replace, printing and
// print preview go through the text editors' shared commands
// (TextEditorCommands); without them they do nothing. The menu's shortcuts work while the focus is in the editor.
//
// Lines end with CR LF. The text as lines (linesText) is every line followed
// by CR LF, so a text set with setLinesText comes back byte for byte.
class TextEditorFrame : public QWidget
{
    Q_OBJECT
public:
    // The program-wide default of useLargeIcons.
    static constexpr bool LargeIconsDefault = false;

    explicit TextEditorFrame(QWidget *parent = nullptr);
    ~TextEditorFrame() override;

    QsciScintilla *editor() const { return mEditor; }
    QAction *action(const QString &name) const { return mActions.value(name); }
    QToolBar *toolBar() const { return mToolBar; }
    QMenu *popupMenu() const { return mPopupMenu; }
    QWidget *dockPanel() const { return mDockPanel; }
    // Toolbar actions (buttons and separators) in toolbar order.
    QList<QAction *> toolBarActions() const { return mToolOrder; }
    CompletionProposal *completionProposal() const { return mCompletion; }

    // Buttons with captions and their pictures above (63 by 52), separators
    // and the dock panel to match; else pictures only (24 by 24).
    bool useLargeIcons() const { return mUseLargeIcons; }
    void setUseLargeIcons(bool on);

    // The text; setting it replaces the whole text (one line break at its
    // end starts no further line) with CR LF line ends.
    QString linesText() const;
    void setLinesText(const QString &text);

    // The title of printouts: the caption of the tab page the frame sits on,
    // else empty.
    QString printTitle() const;

    // The file names the open and save dialogs propose.
    QString openFileName() const { return mOpenName; }
    QString saveFileName() const { return mSaveName; }
    // Loads a file into the editor (the text stays as it was when that
    // fails); writes the text to a file through a temporary file renamed
    // over it. False after a failure, which the user is told about, or when
    // the user cancels.
    //
    // A file is read in the encoding its byte-order mark names, else as
    // UTF-8, else (bytes that are no UTF-8) as Windows-1252, and saved back
    // in that encoding, with its mark when it had one; new text is UTF-8.
    // A character Windows-1252 has no byte for makes the save ask whether
    // to write UTF-8 instead.
    bool loadFromFile(const QString &fileName);
    bool saveToFile(const QString &fileName);

    // The commands.
    void open();
    void saveAs();
    void print();
    void printPreview();
    void cut();
    void copy();
    void paste();
    void undo();
    void redo();
    void clear();
    void find();
    void findNext();
    void findPrevious();
    void replace();
    void switchAutoComplete();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildEditor();
    void buildToolbar();
    void buildMenu();
    void fixToolbarSizes();
    // The open or save dialog (default extension "txt", no filter): a file
    // name, or empty when cancelled.
    QString askFileName(filedialog::Purpose purpose, const QString &proposed);

    QWidget *mDockPanel;
    QToolBar *mToolBar;
    QsciScintilla *mEditor;
    QMenu *mPopupMenu;
    CompletionProposal *mCompletion;
    QHash<QString, QAction *> mActions;
    QList<QAction *> mToolOrder;
    QString mOpenName, mSaveName;
    bool mUseLargeIcons = false;
    // how the file loaded last was written (ftAsci: Windows-1252)
    orvo::TextEncoding mEncoding = orvo::TextEncoding::ftUTF8;
    bool mWriteBom = false;
    // an empty editor holds no lines (an empty file), else one empty line
    bool mNoLines = true;
};
