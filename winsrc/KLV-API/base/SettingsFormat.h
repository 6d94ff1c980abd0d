#pragma once

#include <QString>

// The form in which the per-user settings files have always been written (that of QSettings'
// INI format), so that files written before, and programs that still read them that way, read
// the same: a key's path ("Settings/Operating/VerwMode") is stored as a section, its first
// level ("[Settings]"), and a key, the rest with "\" between the levels ("Operating\VerwMode");
// names and values are escaped as below. Keys outside any section live in "[General]".
namespace SettingsFormat {

// A path's stored form: "/" between levels becomes "\", every character but ASCII letters,
// digits, "_", "-" and "." becomes %XX (%UXXXX beyond Latin-1). And back: "\" is a level's
// end, %XX and %UXXXX are read, a "%" without hex digits stays.
QString StoredKey(const QString& path);
QString Key(const QString& stored);

// A section's stored name: the first level's stored form; "" is "General", and a level named
// "general" in any case is "%General". And back.
QString StoredSection(const QString& level);
QString Section(const QString& stored);

// A value's stored form: line breaks, tabs and other controls, quotes and backslashes
// escaped (\n, \x1, \", \\ ...), the whole in quotes when it holds ";", "," or "=" or begins
// or ends with a blank, and a leading "@" doubled.
QString StoredValue(const QString& value);
// And back, from what stands behind the "=": blanks around an unquoted value dropped, quoted
// parts and escapes read, an unquoted ";" beginning a comment. A comma is part of the text
// (QSettings read unquoted commas as a list, which the stores joined again).
QString Value(const QString& stored);

} // namespace SettingsFormat
