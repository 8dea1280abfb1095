/*
 * Fills the options form inside DialogBase's content area and binds each control to a setting
 * through the window-state store. It points that store at the caller's INI store instead of the
 * base's registry store. restoreSettings() and saveSettings() only forward to the store. After a
 * restore, the store's restored signal applies the chosen theme. The getters read the controls
 * live, and OK saves first and then accepts.
 */
#include "dialogs/optionsdialog.h"
#include "ui_optionsdialog.h"

#include "settings/windowstorage.h"
#include "common/themes.h"

namespace {

// Binds one check box to a bool setting: the getter reads the box when saving, and the setter
// ticks it when restoring.
void storeCheckBox(WindowStateStore *fs, const Setting<bool> &setting, QCheckBox *box)
{
    fs->addProperty<bool>(
        setting, [box] { return box->isChecked(); }, [box](const bool &on) { box->setChecked(on); });
}

} // namespace

OptionsDialog::OptionsDialog(SettingsStore *iniStore, ThemeStyler *styler, QWidget *parent)
    : DialogBase(parent)
    , ui(new Ui::OptionsDialog)
    , mStyler(styler)
{
    ui->setupUi(content());
    setWindowTitle(QStringLiteral("Options"));
    resize(335, 310);

    for (const ThemeItem &item : themeItems())
        ui->cbStyle->addItem(item.name);
    // No theme is selected until one is restored or picked.
    ui->cbStyle->setCurrentIndex(-1);
    // Picking an item applies it, also when it is the one already chosen.
    connect(ui->cbStyle, &QComboBox::activated, this, [this] { applySelectedTheme(); });

    WindowStateStore *fs = windowStateStore();
    fs->setSettingsStore(iniStore);
    storeCheckBox(fs, settings::options::makeBackup, ui->cbBackup);
    QComboBox *style = ui->cbStyle;
    fs->addProperty<int>(
        settings::options::theme, [style] { return style->currentIndex(); },
        [style](const int &index) { style->setCurrentIndex(index >= 0 && index < style->count() ? index : -1); });
    storeCheckBox(fs, settings::options::singleCopy, ui->cbSingleCopy);
    storeCheckBox(fs, settings::options::autoFormatGrid, ui->cbAutoFormatGrid);
    storeCheckBox(fs, settings::options::partialLoad, ui->cbPartilalLoad);
    QSpinBox *history = ui->seUndoHistory;
    fs->addProperty<int>(
        settings::options::undoHistoryMiB, [history] { return history->value(); },
        [history](const int &mib) { history->setValue(mib); });
    // Connected last, after every property is registered.
    connect(fs, &WindowStateStore::restored, this, [this] { applySelectedTheme(); });
}

OptionsDialog::~OptionsDialog()
{
    // The store is told before the form is deleted, while its bound widgets still exist.
    windowStateStore()->ownerDestroying();
    delete ui;
}

bool OptionsDialog::makeBackup() const
{
    return ui->cbBackup->isChecked();
}

bool OptionsDialog::singleCopy() const
{
    return ui->cbSingleCopy->isChecked();
}

bool OptionsDialog::autoFormatGrid() const
{
    return ui->cbAutoFormatGrid->isChecked();
}

bool OptionsDialog::partialLoadByDefault() const
{
    return ui->cbPartilalLoad->isChecked();
}

qint64 OptionsDialog::undoHistoryBytes() const
{
    // The spin box holds MiB. Shifting left by 20 multiplies by 1048576, so 64 gives 67108864
    // bytes. The shift is done in qint64 so that large values do not overflow an int.
    return qint64(ui->seUndoHistory->value()) << 20;
}

int OptionsDialog::themeIndex() const
{
    return ui->cbStyle->currentIndex();
}

void OptionsDialog::restoreSettings()
{
    windowStateStore()->restoreWindowPlacement();
}

void OptionsDialog::saveSettings()
{
    windowStateStore()->saveWindowPlacement();
}

void OptionsDialog::applySelectedTheme()
{
    // With nothing selected the first theme is chosen, so a theme is applied whenever the list is
    // not empty.
    if (ui->cbStyle->currentIndex() < 0)
        ui->cbStyle->setCurrentIndex(0);
    const int index = ui->cbStyle->currentIndex();
    // The styler may be null; then only the selection changes.
    if (mStyler && index >= 0 && index < themeItems().size())
        mStyler->setStyle(themeItems().at(index).style);
}

void OptionsDialog::confirm()
{
    saveSettings();
    accept();
}
