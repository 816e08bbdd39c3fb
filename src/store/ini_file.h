#pragma once

#include <QString>

// The settings file: an INI text of sections and key=value lines. Reading a key
// gives a default when the file, the section or the key is absent; writing a key
// creates the file and the section as needed and leaves every other line as it is.
class IniFile {
  public:
    explicit IniFile(QString path) : m_path(std::move(path)) {}

    QString read(const QString& section, const QString& key, const QString& fallback) const;
    void write(const QString& section, const QString& key,
               const QString& value);  // AppError on failure

    const QString& path() const { return m_path; }

  private:
    QString m_path;
};
