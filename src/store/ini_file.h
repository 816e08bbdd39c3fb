#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// The settings file: an INI text of sections and key=value lines. It is read
// once when the object is made, and every key is read from that text (a large
// file is not read again per key). Reading a key gives a default when the file,
// the section or the key is absent. Writing a key reads the file afresh, creates
// the file and the section as needed, replaces the key's first line in the
// section, leaves every other line as it is, and saves the file at once.
//
// A file that exists but could not be read reads as empty, and writing to it is
// refused (AppError): saving over it would lose every line it holds.
class IniFile {
  public:
    explicit IniFile(QString path);

    QString read(const QString& section, const QString& key, const QString& fallback) const;
    void write(const QString& section, const QString& key,
               const QString& value);  // AppError on failure

    const QString& path() const { return m_path; }
    // Why the existing file could not be read, in Russian; empty when it was read
    // or does not exist.
    QString readFailure() const { return m_readFailure.value_or(QString()); }

  private:
    void load();

    QString m_path;
    QString m_text;  // the whole file, lines ending in a line feed
    std::optional<QString> m_readFailure;
};
