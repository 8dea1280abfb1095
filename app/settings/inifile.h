#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// An INI file in the Windows profile style: "[Section]" lines and "Key=Value"
// lines, sections and keys matched without regard to case, values kept as
// given (no escaping, no folding of names). A value with blanks at either end,
// or itself in double quotes, is written in double quotes, which a profile
// reader strips as this one does; a line break in a value becomes a blank.
//
// Changes are kept in memory and remembered; save() reads the file again,
// replays the remembered changes on top and writes the result, so two stores
// on one file (or two running programs) do not undo each other's writes.
class IniFile
{
public:
    explicit IniFile(QString fileName = {});

    const QString &fileName() const { return mFileName; }

    // Replaces the content by the file's, then replays unsaved changes.
    // A missing or unreadable file reads as empty; returns whether it was read.
    bool reload();
    // Writes the file (creating its folder); false when it cannot be written.
    // Unsaved changes stay pending after a failure.
    bool save();

    std::optional<QString> value(const QString &section, const QString &key) const;
    void setValue(const QString &section, const QString &key, const QString &value);
    void removeSection(const QString &section);

    QStringList sections() const;
    QStringList keys(const QString &section) const;
    bool hasPendingChanges() const { return !mPending.isEmpty(); }

    // The text form of the file as save() writes it.
    QByteArray toText() const;

private:
    struct Entry
    {
        QString key;
        QString value;
    };
    struct Section
    {
        QString name;
        QList<Entry> entries;
    };
    struct Change
    {
        bool removesSection = false;
        QString section;
        QString key;
        QString value;
    };

    void parse(const QByteArray &text);
    void apply(const Change &change);
    Section *findSection(const QString &name);
    const Section *findSection(const QString &name) const;

    QString mFileName;
    QList<Section> mSections;
    QList<Change> mPending;
};
