#pragma once

#include "dialogs/dialogbase.h"

class SettingsStore;
class ThemeStyler;

namespace Ui {
class OptionsDialog;
}

// "Options". Made once by the main window and shown again and again; the
// program reads the check boxes at the moment it needs them, so a change
// counts at once, also when the dialog is left with Cancel. The values and
// the position live in the INI store under "DlgFrm"; they are written when OK
// is pressed and whenever the dialog closes. Choosing a theme applies it.
class OptionsDialog : public DialogBase
{
    Q_OBJECT
public:
    // iniStore: the main window's INI store; styler: the application styler.
    OptionsDialog(SettingsStore *iniStore, ThemeStyler *styler, QWidget *parent = nullptr);
    ~OptionsDialog() override;

    bool makeBackup() const;
    bool singleCopy() const;
    bool autoFormatGrid() const;
    bool partialLoadByDefault() const;
    // The most a table's undo history keeps.
    qint64 undoHistoryBytes() const;
    int themeIndex() const;

    // Reads the stored values and applies the stored theme.
    void restoreSettings();
    void saveSettings();

    // Applies the theme selected in the list, selecting the first when none is.
    void applySelectedTheme();

protected:
    void confirm() override;

private:
    Ui::OptionsDialog *ui;
    ThemeStyler *mStyler;
};
