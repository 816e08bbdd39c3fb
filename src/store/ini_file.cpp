#include "store/ini_file.h"

#include <QFile>
#include <QObject>
#include <QSaveFile>
#include <QStringList>

#include "store/app_error.h"

namespace {

QStringList readLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
    QString text = QString::fromUtf8(file.readAll());
    if (text.endsWith('\n')) text.chop(1);
    return text.isEmpty() ? QStringList() : text.split('\n');
}

bool isSection(const QString& line, QString* name = nullptr) {
    const QString t = line.trimmed();
    if (!t.startsWith('[') || !t.endsWith(']')) return false;
    if (name) *name = t.mid(1, t.size() - 2).trimmed();
    return true;
}

// Key and value of a key=value line; false for anything else.
bool splitEntry(const QString& line, QString& key, QString& value) {
    const int eq = line.indexOf('=');
    if (eq < 0 || line.trimmed().startsWith(';') || line.trimmed().startsWith('#')) return false;
    key = line.left(eq).trimmed();
    value = line.mid(eq + 1).trimmed();
    return true;
}

}  // namespace

QString IniFile::read(const QString& section, const QString& key, const QString& fallback) const {
    QString current;
    for (const QString& line : readLines(m_path)) {
        if (isSection(line, &current)) continue;
        QString k, v;
        if (current.compare(section, Qt::CaseInsensitive) == 0 && splitEntry(line, k, v) &&
            k.compare(key, Qt::CaseInsensitive) == 0)
            return v;
    }
    return fallback;
}

void IniFile::write(const QString& section, const QString& key, const QString& value) {
    QStringList lines = readLines(m_path);
    const QString entry = key + '=' + value;
    QString current;
    int sectionEnd = -1;  // where a new key of the section goes
    bool done = false;
    for (int i = 0; i < lines.size() && !done; ++i) {
        if (isSection(lines[i], &current)) {
            if (current.compare(section, Qt::CaseInsensitive) == 0) sectionEnd = i + 1;
            continue;
        }
        if (current.compare(section, Qt::CaseInsensitive) != 0) continue;
        QString k, v;
        if (splitEntry(lines[i], k, v) && k.compare(key, Qt::CaseInsensitive) == 0) {
            lines[i] = entry;
            done = true;
        } else if (!lines[i].trimmed().isEmpty()) {
            sectionEnd = i + 1;
        }
    }
    if (!done) {
        if (sectionEnd < 0) {
            if (!lines.isEmpty() && !lines.last().trimmed().isEmpty()) lines << QString();
            lines << '[' + section + ']';
            sectionEnd = int(lines.size());
        }
        lines.insert(sectionEnd, entry);
    }
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text) ||
        file.write((lines.join('\n') + '\n').toUtf8()) < 0 || !file.commit())
        throw AppError(QObject::tr("Не удалось записать файл настроек %1: %2")
                           .arg(m_path, file.errorString()));
}
