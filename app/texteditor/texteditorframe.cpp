/*
 * A text editing pane built on QScintilla, with a docked toolbar, a context menu and an optional
 * completion list. The constructor builds the editor, then the toolbar and menu from static tables
 * whose handlers are member pointers; both register their actions by name in mActions. Text goes
 * in and out through setLinesText and linesText, which turn every break into CR LF and use
 * mNoLines to tell no lines from one empty line. Loading picks the encoding and mark from the
 * bytes, and saving writes them back, offering UTF-8 when Windows-1252 cannot hold a character.
 * Search and printing go through the shared TextEditorCommands, and do nothing without it.
 */
#include "texteditor/texteditorframe.h"

#include "common/filedialog.h"
#include "common/stdtext.h"
#include "texteditor/completionproposal.h"
#include "texteditor/texteditorcommands.h"
#include "common/icons.h"
#include "common/themes.h"
#include "common/usermessage.h"
#include "common/toolbarsizing.h"

#include "toolkit/filereader.h"
#include "toolkit/savefile.h"
#include "toolkit/utf8.h"

#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>
#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QStackedWidget>
#include <QStringConverter>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>

namespace {

using Handler = void (TextEditorFrame::*)();
using Sci = QsciScintillaBase;

const QString CrLf = QStringLiteral("\r\n");

// Every line break as CR LF.
QString withCrLf(QString text)
{
    // The order matters. CR LF is first reduced to LF so it is not doubled, then lone CRs become
    // LF, then every LF becomes CR LF. For example, "a\r\nb\rc\n" becomes "a\nb\nc\n" and then
    // "a\r\nb\r\nc\r\n".
    text.replace(CrLf, QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text.replace(QLatin1Char('\n'), CrLf);
    return text;
}

using orvo::TextEncoding;

QString encodingName(TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::ftAsci: return QStringLiteral("Windows-1252");
    case TextEncoding::ftUTF16LSB: return QStringLiteral("UTF-16 LE");
    case TextEncoding::ftUTF16MSB: return QStringLiteral("UTF-16 BE");
    case TextEncoding::ftUTF32LSB: return QStringLiteral("UTF-32 LE");
    case TextEncoding::ftUTF32MSB: return QStringLiteral("UTF-32 BE");
    // Any other value, UTF-8 included, is named UTF-8.
    default: return QStringLiteral("UTF-8");
    }
}

QStringConverter::Encoding unicodeEncoding(TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::ftUTF16LSB: return QStringConverter::Utf16LE;
    case TextEncoding::ftUTF16MSB: return QStringConverter::Utf16BE;
    case TextEncoding::ftUTF32LSB: return QStringConverter::Utf32LE;
    case TextEncoding::ftUTF32MSB: return QStringConverter::Utf32BE;
    // ftAsci also falls through to UTF-8 here; saveToFile calls this only for encodings other than
    // ftAsci.
    default: return QStringConverter::Utf8;
    }
}

// QString::fromUtf8 drops a U+FEFF at the start; this keeps it.
QString fromUtf8(QByteArrayView bytes)
{
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    return utf8.decode(bytes);
}

// A file's text in the encoding its byte-order mark names, decoded as the
// line reader decodes; without a mark UTF-8, else Windows-1252, which reads
// every byte. `replaced`: bytes behind a mark that were no characters.
QString decodeText(const QByteArray &bytes, TextEncoding &encoding, bool &bom, bool &replaced)
{
    const std::string_view all(bytes.constData(), size_t(bytes.size()));
    size_t mark = 0;
    // `mark` receives the byte length of the mark, zero when there is none. The returned encoding
    // is kept only when a mark was found; otherwise the code below decides.
    encoding = orvo::FindByteOrderMark(reinterpret_cast<const uint8_t *>(all.data()), all.size(), mark);
    bom = mark > 0;
    std::string text = orvo::DecodeText(all.substr(mark), bom ? encoding : TextEncoding::ftUTF8, replaced);
    // Without a mark, UTF-8 is tried first. If that replaced any bytes, the whole buffer is
    // decoded again from the start as Windows-1252 and the encoding is recorded as such.
    if (!bom && replaced) {
        text = orvo::DecodeText(all, TextEncoding::ftAsci, replaced);
        encoding = TextEncoding::ftAsci;
    } else if (!bom) {
        encoding = TextEncoding::ftUTF8;
    }
    // DecodeText yields UTF-8 in a std::string, which is turned into a QString here without losing
    // a leading U+FEFF.
    return fromUtf8(QByteArrayView(text.data(), qsizetype(text.size())));
}

// The editor's text; its own text() drops a U+FEFF at the start and ends
// the text at a U+0000.
QString editorText(const QsciScintilla *editor)
{
    const long length = editor->SendScintilla(Sci::SCI_GETTEXTLENGTH);
    // One extra byte for the NUL that SCI_GETTEXT writes after the text; chop removes it. The
    // length counts UTF-8 bytes, not characters.
    QByteArray bytes(qsizetype(length) + 1, Qt::Uninitialized);
    editor->SendScintilla(Sci::SCI_GETTEXT, static_cast<unsigned long>(length + 1), static_cast<void *>(bytes.data()));
    bytes.chop(1);
    return fromUtf8(bytes);
}

// The question for the character at byte `at` of the UTF-8 text, which
// Windows-1252 cannot hold.
QString noWindows1252Question(const QString &fileName, const std::string &utf8, size_t at)
{
    size_t next = at;
    const char32_t c = orvo::DecodeUtf8Char(utf8, next);
    const auto line = std::count(utf8.begin(), utf8.begin() + std::ptrdiff_t(at), '\n') + 1;
    // Upper-case hex padded to four digits: "é" gives "E9" and then "00E9".
    const QString code = QString::number(uint(c), 16).toUpper().rightJustified(4, QLatin1Char('0'));
    return QStringLiteral("File \"%1\" is written in Windows-1252, which has no character \"%2\" (U+%3, line %4). "
                          "Save it in UTF-8 instead?")
        .arg(fileName, QString::fromUcs4(&c, 1), code, QString::number(line));
}

} // namespace

TextEditorFrame::TextEditorFrame(QWidget *parent)
    : QWidget(parent)
    , mDockPanel(new QWidget(this))
    , mToolBar(new QToolBar(mDockPanel))
    , mEditor(new QsciScintilla(this))
    , mPopupMenu(new QMenu(this))
    , mCompletion(new CompletionProposal(this))
{
    themeIconsFallback();
    setObjectName(QStringLiteral("TextEditorFrame"));
    layOutDockedToolbar(this, mDockPanel, mToolBar, mEditor);
    mPopupMenu->setObjectName(QStringLiteral("pmSe"));

    buildEditor();
    buildToolbar();
    buildMenu();

    // Once auto complete is on, any lower-case letter, period, comma or equals sign restarts the
    // completion timer. The completion stays detached from the editor until switchAutoComplete
    // attaches it.
    mCompletion->setTriggerChars(QStringLiteral(".,=qwertyuiopasdfghjklzxcvbnm"));
    mCompletion->setDelimiter(QLatin1Char(','));
    setUseLargeIcons(LargeIconsDefault);
}

TextEditorFrame::~TextEditorFrame()
{
    // The body runs before the child widgets are deleted, so the completion lets go of the editor
    // while both still exist.
    mCompletion->setEditor(nullptr);
}

void TextEditorFrame::buildEditor()
{
    QsciScintilla *e = mEditor;
    e->setObjectName(QStringLiteral("smEditor"));
    e->setUtf8(true);
    // New lines typed in the editor get CR LF, the same break that linesText produces.
    e->setEolMode(QsciScintilla::EolWindows);
    e->setMarginType(0, QsciScintilla::NumberMargin);
    e->setMarginLineNumbers(0, true);
    QFont gutter(QStringLiteral("Terminal"));
    gutter.setStyleHint(QFont::Monospace);
    gutter.setPointSizeF(e->font().pointSizeF());
    e->setMarginsFont(gutter);
    // The number margin is sized to five digits; margin 1 is hidden.
    e->setMarginWidth(0, QStringLiteral("00000"));
    e->setMarginWidth(1, 0);
    e->setEdgeMode(QsciScintilla::EdgeLine);
    // The edge line is drawn at column 500.
    e->setEdgeColumn(500);
    e->setAutoIndent(true);
    e->setIndentationsUseTabs(false);
    e->setTabIndents(true);
    e->setBackspaceUnindents(true);
    // the caret may go past the end of a line
    e->SendScintilla(Sci::SCI_SETVIRTUALSPACEOPTIONS, Sci::SCVS_USERACCESSIBLE);
    e->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(e, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { mPopupMenu->popup(mEditor->mapToGlobal(pos)); });
}

void TextEditorFrame::buildToolbar()
{
    // ToggleUp starts unchecked and ToggleDown checked; a Button is not checkable.
    enum Kind { Button, ToggleUp, ToggleDown, Separator };
    struct Item
    {
        const char *name, *caption, *hint, *icon;
        Handler handler;
        Kind kind;
        bool shown;
    };
    // Entries with a null handler are made but left unconnected. Those with `shown` false are
    // hidden, the auto-complete toggle among them.
    static const Item items[] = {
        {"tbOpen", "Open", "Open File", "document-open", &TextEditorFrame::open, Button, true},
        {"tbsave", "Save", "Save File", "document-save", &TextEditorFrame::saveAs, Button, true},
        {"s2", nullptr, nullptr, nullptr, nullptr, Separator, true},
        {"tbPrint", "Print", "Print File", "document-print", &TextEditorFrame::print, Button, true},
        {"tbPrintPreview", "Preview", "Print Preview", "document-print-preview", &TextEditorFrame::printPreview, Button,
         true},
        {"s3", nullptr, nullptr, nullptr, nullptr, Separator, true},
        {"tbCut", "Cut", "Cut", "edit-cut", &TextEditorFrame::cut, Button, true},
        {"tbCopy", "Copy", "Copy", "edit-copy", &TextEditorFrame::copy, Button, true},
        {"tbPaste", "Paste", "Paste", "edit-paste", &TextEditorFrame::paste, Button, true},
        {"tbUndo", "Undo", "Undo", "edit-undo", &TextEditorFrame::undo, Button, true},
        {"rbRedo", "Redo", "Redo", "edit-redo", &TextEditorFrame::redo, Button, true},
        {"tbClear", "Clear", "Clear", "edit-clear", &TextEditorFrame::clear, Button, true},
        {"tbAutoComplete", "Auto Compl...", "Enable Auto Complete", "code-context",
         &TextEditorFrame::switchAutoComplete, ToggleUp, false},
        {"s4", nullptr, nullptr, nullptr, nullptr, Separator, true},
        {"tbFind", "Search", "Search", "edit-find", &TextEditorFrame::find, Button, true},
        {"tbFindNext", "Repeat", "Repeat Search", "go-down", &TextEditorFrame::findNext, Button, true},
        {"tbFindPrevios", "Previous", "Find Previous", "go-up", &TextEditorFrame::findPrevious, Button, true},
        {"tbReplace", "Replace", "Replace", "edit-find-replace", &TextEditorFrame::replace, Button, true},
        {"sb5", nullptr, nullptr, nullptr, nullptr, Separator, true},
        {"tbRun", "Run", "Run Script", "system-run", nullptr, Button, false},
        {"tbBuildSQL", "SQL", "SQL Builder", "x-office-spreadsheet", nullptr, Button, false},
        {"tbCalc", "", "", "accessories-calculator", nullptr, Button, false},
        {"tbStopOnError", "Stop", "Stop on Error", "process-stop", nullptr, ToggleDown, false},
        {"tbShowLog", "Show Log", "Show Log", "text-x-generic", nullptr, ToggleDown, false},
        {"tbEmail", "Email", "Email", "mail-send", nullptr, Button, false},
        {"tbEdit", "Edit", "Edit", "accessories-text-editor", nullptr, Button, false},
    };
    for (const Item &it : items) {
        QAction *a = nullptr;
        if (it.kind == Separator) {
            a = mToolBar->addSeparator();
        } else {
            const QString caption = QString::fromLatin1(it.caption);
            const QString hint = QString::fromLatin1(it.hint);
            // When the caption is empty, the name without its first two characters stands in for
            // the icon text: "tbCalc" gives "Calc".
            a = new QAction(
                withFadedDisabledState(commandIcon(QString::fromLatin1(it.icon),
                                                   caption.isEmpty() ? QString::fromLatin1(it.name).mid(2) : caption)),
                caption, this);
            a->setToolTip(hint);
            if (it.kind != Button) {
                a->setCheckable(true);
                a->setChecked(it.kind == ToggleDown);
            }
            if (it.handler)
                connect(a, &QAction::triggered, this, it.handler);
            mToolBar->addAction(a);
        }
        // Separators are named too and go into mActions and mToolOrder, so fixToolbarSizes can
        // size them with the buttons.
        a->setObjectName(QString::fromLatin1(it.name));
        a->setVisible(it.shown);
        // The button the toolbar made for the action takes the action's name.
        if (QWidget *w = mToolBar->widgetForAction(a))
            w->setObjectName(a->objectName());
        mActions.insert(a->objectName(), a);
        mToolOrder.append(a);
    }
}

void TextEditorFrame::buildMenu()
{
    struct Item
    {
        const char *name, *caption; // caption null: a separator
        QKeySequence key;
        Handler handler;
    };
    // The Open and Save As menu items share their handlers with the toolbar's Open and Save
    // buttons.
    const Item items[] = {
        {"miOpen", "Open", {}, &TextEditorFrame::open},
        {"miSaveAs", "Save As", {}, &TextEditorFrame::saveAs},
        {"N3", nullptr, {}, nullptr},
        {"miPrint", "Print", {}, &TextEditorFrame::print},
        {"miPrintPreview", "Print Preview", {}, &TextEditorFrame::printPreview},
        {"MenuItem3", nullptr, {}, nullptr},
        {"miCut", "Cut", QKeySequence(Qt::CTRL | Qt::Key_X), &TextEditorFrame::cut},
        {"miCopy", "Copy", QKeySequence(Qt::CTRL | Qt::Key_C), &TextEditorFrame::copy},
        {"miPaste", "Paste", QKeySequence(Qt::CTRL | Qt::Key_V), &TextEditorFrame::paste},
        {"miUndo", "Undo", QKeySequence(Qt::CTRL | Qt::Key_Z), &TextEditorFrame::undo},
        {"Redo1", "Redo", QKeySequence(Qt::CTRL | Qt::Key_Y), &TextEditorFrame::redo},
        {"MenuItem7", nullptr, {}, nullptr},
        {"miSearch", "Search", QKeySequence(Qt::CTRL | Qt::Key_F), &TextEditorFrame::find},
        {"miRepeatSearch", "Repeat Search", QKeySequence(Qt::Key_F3), &TextEditorFrame::findNext},
        {"miReplace", "Replace", QKeySequence(Qt::CTRL | Qt::Key_R), &TextEditorFrame::replace},
    };
    for (const Item &it : items) {
        QAction *a = nullptr;
        if (!it.caption) {
            a = mPopupMenu->addSeparator();
        } else {
            a = mPopupMenu->addAction(QString::fromLatin1(it.caption));
            connect(a, &QAction::triggered, this, it.handler);
            // Keyed actions are also added to the frame itself, so their shortcuts work without
            // the menu open. WidgetWithChildrenShortcut limits them to when the focus is inside
            // this frame.
            if (!it.key.isEmpty()) {
                a->setShortcut(it.key);
                a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
                addAction(a);
            }
        }
        a->setObjectName(QString::fromLatin1(it.name));
        mActions.insert(a->objectName(), a);
    }
    // The editor's own keys for these commands would shadow the menu's.
    for (const int key : {(Qt::CTRL | Qt::Key_F).toCombined(), (Qt::CTRL | Qt::Key_R).toCombined(), int(Qt::Key_F3)}) {
        // boundTo finds the command on that key; whichever of its primary or alternate key matches
        // is cleared.
        if (QsciCommand *command = mEditor->standardCommands()->boundTo(key)) {
            if (command->key() == key)
                command->setKey(0);
            else
                command->setAlternateKey(0);
        }
    }
}

// ---- looks ----

void TextEditorFrame::setUseLargeIcons(bool on)
{
    // The flag is stored first because fixToolbarSizes reads it, and resizeEvent reads it later.
    mUseLargeIcons = on;
    fixToolbarSizes();
}

void TextEditorFrame::fixToolbarSizes()
{
    const bool on = mUseLargeIcons;
    for (QAction *a : std::as_const(mToolOrder)) {
        QWidget *w = mToolBar->widgetForAction(a);
        if (auto *b = qobject_cast<QToolButton *>(w)) {
            b->setToolButtonStyle(on ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
            // Large icons give 63×52 buttons with the text under the icon; small icons give 24×24
            // buttons with the icon only. Separators follow the height.
            b->setFixedSize(on ? QSize(63, 52) : QSize(24, 24));
        } else if (w && a->isSeparator()) {
            w->setFixedHeight(on ? 52 : 24);
        }
    }
    mToolBar->setIconSize(on ? QSize(24, 24) : QSize(16, 16));
    mDockPanel->setFixedHeight(on ? 60 : 30);
    mToolBar->setFixedHeight(mDockPanel->height() - 2);
}

void TextEditorFrame::resizeEvent(QResizeEvent *event)
{
    // the shared toolbar rule; a frame with large icons keeps their sizes
    if (mUseLargeIcons)
        fixToolbarSizes();
    else
        fixFrameToolbars(this);
    QWidget::resizeEvent(event);
}

// ---- text ----

QString TextEditorFrame::linesText() const
{
    // every line ends with CR LF, the last one too
    const QString text = withCrLf(editorText(mEditor));
    // An empty editor returns "" when mNoLines is set and one empty line, "\r\n", otherwise. Any
    // other text gets a closing CR LF, so "a\nb" comes back as "a\r\nb\r\n".
    if (text.isEmpty())
        return mNoLines ? text : CrLf;
    return text + CrLf;
}

void TextEditorFrame::setLinesText(const QString &text)
{
    QString t = withCrLf(text);
    // the editor shows no lines and one empty line alike
    mNoLines = t.isEmpty();
    // One closing CR LF is removed, since linesText adds it back. "a\r\n" shows as "a", while
    // "a\r\n\r\n" shows as "a" and an empty line.
    if (t.endsWith(CrLf))
        t.chop(2);
    // as the editor's own setText, which ends the text at a U+0000
    const QByteArray bytes = t.toUtf8();
    const bool readOnly = mEditor->isReadOnly();
    // Read-only is lifted for the load and restored afterwards, so a read-only editor still takes
    // new text.
    mEditor->setReadOnly(false);
    mEditor->SendScintilla(Sci::SCI_CLEARALL);
    // Appending with an explicit byte length carries U+0000 characters into the editor.
    mEditor->SendScintilla(Sci::SCI_APPENDTEXT, static_cast<uintptr_t>(bytes.size()), bytes.constData());
    // The undo history is cleared, so undo cannot go back to the text that was replaced.
    mEditor->SendScintilla(Sci::SCI_EMPTYUNDOBUFFER);
    mEditor->setReadOnly(readOnly);
}

QString TextEditorFrame::printTitle() const
{
    // a tab page sits in the tab widget's stack
    QWidget *page = parentWidget();
    auto *stack = page ? qobject_cast<QStackedWidget *>(page->parentWidget()) : nullptr;
    auto *tabs = stack ? qobject_cast<QTabWidget *>(stack->parentWidget()) : nullptr;
    const int i = tabs ? tabs->indexOf(page) : -1;
    // Outside a tab page the title is empty.
    return i >= 0 ? tabs->tabText(i) : QString();
}

bool TextEditorFrame::loadFromFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        usermessage::error(this, QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, file.errorString()));
        return false;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        usermessage::error(this, QStringLiteral("Cannot read file \"%1\". %2").arg(fileName, file.errorString()));
        return false;
    }
    bool invalid = false;
    // mEncoding and mWriteBom are set from the file here, before the text is shown, and decide how
    // saveToFile writes it back.
    const QString text = decodeText(bytes, mEncoding, mWriteBom, invalid);
    setLinesText(text);
    // The load still succeeds; the warning only follows it.
    if (invalid)
        usermessage::ask(this, usermessage::Kind::Warning,
                         QStringLiteral("File \"%1\" holds bytes that are no %2 characters. They are shown, and "
                                        "will be saved, as the replacement character U+FFFD.")
                             .arg(fileName, encodingName(mEncoding)));
    return true;
}

bool TextEditorFrame::saveToFile(const QString &fileName)
{
    const QString text = linesText();
    TextEncoding encoding = mEncoding;
    bool bom = mWriteBom;
    QByteArray bytes;
    if (encoding == TextEncoding::ftAsci) {
        const std::string utf8 = toStd(text);
        std::string out;
        size_t at = 0;
        // On failure, `at` is the byte offset in the UTF-8 text of the first character
        // Windows-1252 cannot hold.
        if (orvo::Utf8ToCp1252(utf8, out, at)) {
            bytes = QByteArray::fromStdString(out);
        } else {
            if (usermessage::ask(this, usermessage::Kind::Confirmation, noWindows1252Question(fileName, utf8, at),
                                 QMessageBox::Yes | QMessageBox::Cancel, QMessageBox::Cancel) != QMessageBox::Yes)
                return false;
            // Yes switches only this save to UTF-8 without a mark; the members follow only once
            // the write succeeds.
            encoding = TextEncoding::ftUTF8;
            bom = false;
        }
    }
    if (encoding != TextEncoding::ftAsci) {
        // the encoder's own mark is left out before an empty text
        QString marked = text;
        // The mark is added as a character, so the encoder writes it in the target encoding's own
        // byte form.
        if (bom)
            marked.prepend(QChar(0xFEFF));
        QStringEncoder encoder(unicodeEncoding(encoding));
        bytes = encoder.encode(marked);
    }
    // a failed write leaves the old file as it was
    std::string notice;
    try {
        orvo::SaveFile out(pathToStd(fileName));
        out.Write(bytes.constData(), size_t(bytes.size()));
        out.Commit();
        // The notice is read only after a successful commit and is shown after the members are
        // updated.
        notice = out.Notice();
    } catch (const orvo::SinkError &e) {
        usermessage::error(this, QStringLiteral("Cannot write file \"%1\". %2").arg(fileName, fromStd(e.Reason())));
        return false;
    }
    // Reached only after a successful write. A failed UTF-8 fallback save leaves Windows-1252 in
    // force, so the next save asks again.
    mEncoding = encoding;
    mWriteBom = bom;
    if (!notice.empty())
        usermessage::ask(this, usermessage::Kind::Warning, fromStd(notice));
    return true;
}

// ---- commands ----

QString TextEditorFrame::askFileName(filedialog::Purpose purpose, const QString &proposed)
{
    return filedialog::choose(
        {.purpose = purpose, .parent = this, .fileName = proposed, .defaultSuffix = QStringLiteral("txt")});
}

void TextEditorFrame::open()
{
    const QString name = askFileName(filedialog::Purpose::Open, mOpenName);
    if (name.isEmpty())
        return;
    // The name is kept even if the load fails. A successful load makes it the proposal for Save As
    // too, just as a successful save becomes the proposal for Open.
    mOpenName = name;
    if (loadFromFile(name))
        mSaveName = name;
}

void TextEditorFrame::saveAs()
{
    const QString name = askFileName(filedialog::Purpose::Save, mSaveName);
    if (name.isEmpty())
        return;
    mSaveName = name;
    if (saveToFile(name))
        mOpenName = name;
}

void TextEditorFrame::print()
{
    if (TextEditorCommands *commands = TextEditorCommands::instance())
        commands->print(mEditor, printTitle());
}

void TextEditorFrame::printPreview()
{
    if (TextEditorCommands *commands = TextEditorCommands::instance())
        commands->printPreview(mEditor, printTitle());
}

void TextEditorFrame::cut()
{
    mEditor->cut();
}

void TextEditorFrame::copy()
{
    mEditor->copy();
}

void TextEditorFrame::paste()
{
    mEditor->paste();
}

void TextEditorFrame::undo()
{
    mEditor->undo();
}

void TextEditorFrame::redo()
{
    mEditor->redo();
}

void TextEditorFrame::clear()
{
    mEditor->clear();
    // With mNoLines set, linesText returns an empty text rather than one empty line.
    mNoLines = true;
}

void TextEditorFrame::find()
{
    if (TextEditorCommands *commands = TextEditorCommands::instance())
        commands->showSearchDialog(false, mEditor);
}

void TextEditorFrame::findNext()
{
    // Repeats the last search forward with the stored values, without a dialog; it beeps when
    // nothing is found.
    if (TextEditorCommands *commands = TextEditorCommands::instance())
        commands->search(false, false, mEditor);
}

void TextEditorFrame::findPrevious()
{
    if (TextEditorCommands *commands = TextEditorCommands::instance())
        commands->search(false, true, mEditor);
}

void TextEditorFrame::replace()
{
    if (TextEditorCommands *commands = TextEditorCommands::instance())
        commands->showSearchDialog(true, mEditor);
}

void TextEditorFrame::switchAutoComplete()
{
    // The toggle's checked state decides whether the completion is attached to this editor or
    // detached.
    mCompletion->setEditor(action(QStringLiteral("tbAutoComplete"))->isChecked() ? mEditor : nullptr);
}
