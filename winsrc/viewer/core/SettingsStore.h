#pragma once

#include <QString>
#include <QStringList>

// The per-user settings store: one INI file per application name under the organisation
// "KLV" (UserSettings). Sections are paths with "\" between the levels; sections and keys are
// found without regard to case, and a value written to a key that exists in another case goes
// to that key. A write changes the lines of its key only: comments, the order and the sections
// of other programs stay as they were, whatever their encoding.
//
// A file that cannot be read reads as empty (every key its default) and is never written: what
// the program knows of it is less than it holds. A file that cannot be read or written is noted
// (FileTrouble) with the reason, for the main window to tell; the store itself shows nothing.
//
// Each save and delete reads the file once under its lock and writes it once (none when the
// file holds the value already). A save of several keys (a dialog's settings, a window's
// layout) gathers them in a Batch: the file is then read and written once for all of them.
class SettingsStore
{
public:
    static QString GetSetting(const QString& appName, const QString& section, const QString& key,
                              const QString& Default = QString());
    static void SaveSetting(const QString& appName, const QString& section, const QString& key, const QString& value);
    // Removes one key, or the whole section when key is empty.
    static void DeleteSetting(const QString& appName, const QString& section, const QString& key = QString());
    // The keys of a section, as stored.
    static QStringList GetAllKeys(const QString& appName, const QString& section);
    // The file that holds an application's settings.
    static QString FileName(const QString& appName);
    // False when the application's settings file is there but cannot be read (noted then).
    static bool Readable(const QString& appName);

    // While a batch lives, saves and deletes are gathered instead of written; reads see them.
    // When the outermost batch ends, each file they concern is changed in one update (one
    // read under the lock, one write), and a failure is noted as a single save's would be.
    class Batch
    {
    public:
        Batch();
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;
    };
};
