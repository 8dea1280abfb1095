/*
 * Runs one step of the text editor's search or replace on a QsciScintilla through its Scintilla
 * messages, working in byte positions throughout. The scope is the selection or the whole text,
 * and the start point is the scope's edge or the caret. A single find selects the occurrence it
 * reaches. A replace loops over the occurrences as one undo action.
 */
#include "texteditor/textsearch.h"

#include <Qsci/qsciscintilla.h>

namespace {

QByteArray bytesOf(const QsciScintilla *editor, const QString &s)
{
    // Scintilla matches bytes, so the text is encoded the way the editor stores its document:
    // UTF-8 in UTF-8 mode, else Latin-1.
    return editor->isUtf8() ? s.toUtf8() : s.toLatin1();
}

} // namespace

int searchReplace(QsciScintilla *editor, const QString &search, const QString &replacement, const TextSearchOptions &o)
{
    if (!editor || search.isEmpty())
        return 0;
    using Sci = QsciScintillaBase;
    const QByteArray what = bytesOf(editor, search);
    const QByteArray with = bytesOf(editor, replacement);
    const long length = editor->SendScintilla(Sci::SCI_GETLENGTH);
    const long selStart = editor->SendScintilla(Sci::SCI_GETSELECTIONSTART);
    const long selEnd = editor->SendScintilla(Sci::SCI_GETSELECTIONEND);
    // An empty selection (start equal to end) falls back to the whole text even when selectedOnly
    // is set.
    const bool inSelection = o.selectedOnly && selStart < selEnd;
    const long scopeStart = inSelection ? selStart : 0;
    long scopeEnd = inSelection ? selEnd : length;
    long pos;
    if (o.entireScope)
        pos = o.backwards ? scopeEnd : scopeStart;
    else
        pos = std::clamp(o.backwards ? selStart : selEnd, scopeStart, scopeEnd);

    editor->SendScintilla(Sci::SCI_SETSEARCHFLAGS,
                          (o.matchCase ? Sci::SCFIND_MATCHCASE : 0) | (o.wholeWord ? Sci::SCFIND_WHOLEWORD : 0));
    // one occurrence from `from` towards `to`; its start, or -1
    auto find = [&](long from, long to) {
        editor->SendScintilla(Sci::SCI_SETTARGETSTART, from);
        editor->SendScintilla(Sci::SCI_SETTARGETEND, to);
        // A target whose start lies after its end searches backwards; on a match Scintilla moves
        // the target onto the occurrence.
        return long(editor->SendScintilla(Sci::SCI_SEARCHINTARGET, what.size(), what.constData()));
    };

    if (!o.replace) {
        const long at = find(pos, o.backwards ? scopeStart : scopeEnd);
        if (at < 0)
            return 0;
        // After a match the target end is the occurrence's end.
        const long end = editor->SendScintilla(Sci::SCI_GETTARGETEND);
        // backwards the caret stays at the occurrence's start, so the next step goes on before it
        if (o.backwards)
            editor->SendScintilla(Sci::SCI_SETSEL, end, at);
        else
            editor->SendScintilla(Sci::SCI_SETSEL, at, end);
        editor->SendScintilla(Sci::SCI_SCROLLCARET);
        return 1;
    }

    int count = 0;
    long caret = -1;
    // Grouped so that one undo reverts every replacement made by this call.
    editor->SendScintilla(Sci::SCI_BEGINUNDOACTION);
    for (;;) {
        const long at = find(pos, o.backwards ? scopeStart : scopeEnd);
        if (at < 0)
            break;
        // The byte length of the occurrence, needed to shift the scope's end after replacing it.
        const long found = editor->SendScintilla(Sci::SCI_GETTARGETEND) - at;
        // REPLACETARGET returns the byte length of what it wrote.
        const long written = editor->SendScintilla(Sci::SCI_REPLACETARGET, with.size(), with.constData());
        ++count;
        if (o.backwards) {
            pos = at; // what lies before the replacement is searched next
            caret = at;
        } else {
            // The scope's end moves by the change in length; for a scope end of 100 with 3 bytes
            // replaced by 5, it becomes 102.
            scopeEnd += written - found;
            pos = at + written; // never inside what was just written
            caret = pos;
        }
    }
    editor->SendScintilla(Sci::SCI_ENDUNDOACTION);
    // The caret is moved only when something was replaced; otherwise the selection stays as it
    // was.
    if (count) {
        editor->SendScintilla(Sci::SCI_SETEMPTYSELECTION, caret);
        editor->SendScintilla(Sci::SCI_SCROLLCARET);
    }
    return count;
}
