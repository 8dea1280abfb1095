/*
 * Keeps an INI file's sections and entries in memory as ordered lists, and records every setValue
 * and removeSection as a Change that is applied at once and also queued. reload rebuilds the lists
 * from disk with parse and then replays the queue. save calls reload first, writes toText through
 * QSaveFile and empties the queue only after the write succeeds. Names are matched without regard
 * to case everywhere through sameName. Values go out through writtenValue and come back through
 * readValue, so outer blanks and quotes survive a round trip.
 */
#include "settings/inifile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// A line break inside a value would split it into two lines of the file.
QString singleLine(const QString &text)
{
    QString line = text;
    line.replace(QLatin1Char('\r'), QLatin1Char(' '));
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return line;
}

bool inQuotes(const QString &v)
{
    // At least two characters are required, so a lone quote is not taken as a quoted empty value.
    return v.size() >= 2 && v.front() == QLatin1Char('"') && v.back() == QLatin1Char('"');
}

// A value whose outer blanks a reader would trim, or whose outer quotes a
// profile reader would strip, is written in one more pair of quotes.
bool needsQuotes(const QString &v)
{
    // For example, " a" is written as "" a"", and "x" in quotes is written in a second pair of
    // quotes.
    return (!v.isEmpty() && (v.front().isSpace() || v.back().isSpace())) || inQuotes(v);
}

QString writtenValue(const QString &v)
{
    return needsQuotes(v) ? QLatin1Char('"') + v + QLatin1Char('"') : v;
}

// Only quotes the writer added are taken off: a value written plain in
// quotes ("x") reads as it always did.
QString readValue(const QString &written)
{
    QString v = written.trimmed();
    // For example, a quoted " a" loses its quotes because the inner " a" needs them, while a plain
    // "x" in quotes stays as it is because x alone needs none.
    if (inQuotes(v) && needsQuotes(v.mid(1, v.size() - 2)))
        return v.mid(1, v.size() - 2);
    return v;
}

} // namespace

IniFile::IniFile(QString fileName)
    : mFileName(std::move(fileName))
{
}

bool IniFile::reload()
{
    mSections.clear();
    bool read = false;
    if (!mFileName.isEmpty()) {
        QFile file(mFileName);
        if (file.open(QIODevice::ReadOnly)) {
            parse(file.readAll());
            read = true;
        }
    }
    // Replaying after the read puts this store's unsaved changes on top of whatever another writer
    // has saved since.
    for (const Change &change : std::as_const(mPending))
        apply(change);
    return read;
}

bool IniFile::save()
{
    if (mFileName.isEmpty())
        return false;
    // The result of reload is ignored, because a missing file only means that the pending changes
    // are written on their own.
    reload();
    if (!QDir().mkpath(QFileInfo(mFileName).absolutePath()))
        return false;
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the old file in place.
    QSaveFile file(mFileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray text = toText();
    if (file.write(text) != text.size() || !file.commit())
        return false;
    // The queue is emptied only after commit succeeds, so a failed save keeps every change for the
    // next attempt.
    mPending.clear();
    return true;
}

std::optional<QString> IniFile::value(const QString &section, const QString &key) const
{
    if (const Section *s = findSection(section)) {
        for (const Entry &entry : s->entries) {
            if (sameName(entry.key, key))
                return entry.value;
        }
    }
    return std::nullopt;
}

void IniFile::setValue(const QString &section, const QString &key, const QString &value)
{
    // Line breaks become blanks as soon as a value is set, so memory already holds what will be
    // saved.
    Change change{false, section, key, singleLine(value)};
    apply(change);
    mPending.append(std::move(change));
}

void IniFile::removeSection(const QString &section)
{
    Change change{true, section, {}, {}};
    apply(change);
    mPending.append(std::move(change));
}

QStringList IniFile::sections() const
{
    QStringList names;
    for (const Section &s : mSections)
        names.append(s.name);
    return names;
}

QStringList IniFile::keys(const QString &section) const
{
    QStringList names;
    if (const Section *s = findSection(section)) {
        for (const Entry &entry : s->entries)
            names.append(entry.key);
    }
    return names;
}

QByteArray IniFile::toText() const
{
    QString text;
    for (const Section &s : mSections) {
        // An empty line separates sections, but none comes before the first one.
        if (!text.isEmpty())
            text += QLatin1Char('\n');
        text += QLatin1Char('[') + s.name + QLatin1String("]\n");
        for (const Entry &entry : s.entries)
            text += entry.key + QLatin1Char('=') + writtenValue(entry.value) + QLatin1Char('\n');
    }
    return text.toUtf8();
}

void IniFile::parse(const QByteArray &text)
{
    Section *current = nullptr;
    const QList<QByteArray> lines = text.split('\n');
    for (const QByteArray &raw : lines) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            const QString name = line.mid(1, line.size() - 2).trimmed();
            // A section header that repeats continues the earlier section rather than starting a
            // second one.
            current = findSection(name);
            if (!current) {
                mSections.append(Section{name, {}});
                current = &mSections.last();
            }
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // A value of eq <= 0 covers both a line with no '=' (-1) and a line that starts with '='
        // (0), which would have an empty key.
        if (!current || eq <= 0)
            continue; // lines outside a section, or without a key, mean nothing
        const QString key = line.left(eq).trimmed();
        const QString value = readValue(line.mid(eq + 1));
        bool replaced = false;
        for (Entry &entry : current->entries) {
            if (sameName(entry.key, key)) {
                replaced = true; // the first one wins, as with the profile API
                break;
            }
        }
        if (!replaced)
            current->entries.append(Entry{key, value});
    }
}

void IniFile::apply(const Change &change)
{
    if (change.removesSection) {
        // Every section with a matching name in any case is removed; the queued change removes it
        // again after each reload.
        mSections.removeIf([&](const Section &s) { return sameName(s.name, change.section); });
        return;
    }
    Section *s = findSection(change.section);
    if (!s) {
        mSections.append(Section{change.section, {}});
        s = &mSections.last();
    }
    for (Entry &entry : s->entries) {
        if (sameName(entry.key, change.key)) {
            entry.value = change.value;
            return;
        }
    }
    // A new key goes to the end of its section, which is where toText writes it.
    s->entries.append(Entry{change.key, change.value});
}

IniFile::Section *IniFile::findSection(const QString &name)
{
    for (Section &s : mSections) {
        if (sameName(s.name, name))
            return &s;
    }
    return nullptr;
}

const IniFile::Section *IniFile::findSection(const QString &name) const
{
    // The non-const search returns a pointer into mSections, and this overload reuses it and hands
    // the pointer back as const.
    return const_cast<IniFile *>(this)->findSection(name);
}
