#pragma once

#include "settings/settings.h"

#include <QDialog>

class SettingsStore;
class WindowStateStore;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QPushButton;

// "Search Text", the grid's search dialog: the field to search ("All" or
// one field), the search text with its history and the case option.
//
// With a store (setSettingsStore before it is shown) it restores the case
// option, the history, the text and its placement from the section
// "TextSearchDialog" when shown and writes them back when it closes. When it
// closes with OK and a text, the text moves to the top of its history (no
// duplicates, no length limit) before the store writes it.
class SearchDialog : public QDialog
{
    Q_OBJECT
public:
    explicit SearchDialog(QWidget *parent = nullptr);
    ~SearchDialog() override;

    void setSettingsStore(SettingsStore *store);
    WindowStateStore *windowStateStore() const { return mWindowState; }

    QString searchText() const;
    void setSearchText(const QString &text);
    bool caseSensitive() const;
    void setCaseSensitive(bool on);

    // The field box: "All", then the names. Selected: item `currentItem`
    // when its text is `current` (names may repeat, and a field may be
    // named "All"), else the first item whose text is `current`, else "All".
    void setFieldNames(const QStringList &names, const QString &current, int currentItem = -1);
    // The item chosen: 0 for "All", k for the k-th name. A typed text picks
    // the item it names exactly (case counts); -1 when it names none, and
    // OK is then refused.
    int fieldIndex() const;
    QString fieldText() const;

    QComboBox *fieldBox() const { return mFieldName; }
    QComboBox *searchTextBox() const { return mSearchText; }
    QCheckBox *caseSensitiveBox() const { return mCaseSensitive; }
    QPushButton *okButton() const { return mOK; }
    QPushButton *cancelButton() const { return mCancel; }

    void done(int result) override;

    static QString allFieldsText() { return QStringLiteral("All"); }

protected:
    // For the replace dialog: its caption and store section, with one more
    // text row below the search text.
    SearchDialog(QWidget *parent, const QString &caption, const QString &prefix);
    // A row of the text grid: the label's text (with its & key) and a
    // combo box, placed after the rows there are.
    void addTextRow(const QString &label, const QString &labelName, QComboBox *box);
    // Sets the tab order: search text, the boxes given, options, OK,
    // Cancel, field box.
    void orderTabs(std::initializer_list<QWidget *> afterSearchText);
    // The history upkeep when the dialog closes with OK (runs before the
    // store saves).
    virtual void formCloseQuery();
    // A text moves to the top of a box's list, unless it is empty.
    static void addToHistory(QComboBox *box);
    // An editable box of texts with its history.
    static QComboBox *makeTextBox(QWidget *parent, const QString &name);
    // An editable box keeps the text as typed (its case counts), and one
    // Enter in it runs the dialog with that text.
    static void keepTypedText(QComboBox *box);
    // Fixes the size after the rows are complete.
    void fixSize();
    // Stored properties: a text box's list, its selected item and its text
    // (restored in this order), and the case option.
    void storeItems(QComboBox *box, const Setting<QStringList> &setting);
    void storeItemIndex(QComboBox *box, const Setting<int> &setting);
    void storeText(QComboBox *box, const Setting<QString> &setting);
    void storeCaseOption(const Setting<bool> &setting);

    void showEvent(QShowEvent *event) override;

private:
    void build(const QString &caption);
    // The first item whose text is exactly `text`; -1 when none is.
    int findField(const QString &text) const;

    WindowStateStore *mWindowState;
    QGridLayout *mGrid = nullptr;
    QComboBox *mFieldName = nullptr;
    QComboBox *mSearchText = nullptr;
    QGroupBox *mOptions = nullptr;
    QCheckBox *mCaseSensitive = nullptr;
    QPushButton *mOK = nullptr;
    QPushButton *mCancel = nullptr;
};
