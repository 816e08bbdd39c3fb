/*
 * Keeps the settings file as one text. load reads it as UTF-8 into m_text or records why it could
 * not. read scans that text line by line, tracking the current section. write reloads the file,
 * edits a list of lines and saves through QSaveFile. Section and key names compare
 * case-insensitively, and lines before any header belong to the section with an empty name.
 */
#include "store/ini_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>
#include <QStringTokenizer>

#include "store/app_error.h"
#include "store/file_error.h"

namespace {

// Drops one trailing line feed, because saving appends one; without this, each save would add a
// blank line. An empty text gives no lines rather than one empty line.
QStringList splitLines(QString text) {
    if (text.endsWith('\n')) text.chop(1);
    return text.isEmpty() ? QStringList() : text.split('\n');
}

QString shownPath(const QString& path) {
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

// A header is a trimmed line in brackets, and its name is trimmed too: "[ db ]" names db.
bool isSection(QStringView line, QStringView* name = nullptr) {
    const QStringView t = line.trimmed();
    if (!t.startsWith(u'[') || !t.endsWith(u']')) return false;
    if (name) *name = t.sliced(1, t.size() - 2).trimmed();
    return true;
}

// Key and value of a key=value line; false for anything else.
bool splitEntry(QStringView line, QStringView& key, QStringView& value) {
    // The equals sign is found in the untrimmed line, and key and value are cut from that line.
    // Lines starting with ; or # are not entries even when they hold an equals sign.
    const qsizetype eq = line.indexOf(u'=');
    const QStringView t = line.trimmed();
    if (eq < 0 || t.startsWith(u';') || t.startsWith(u'#')) return false;
    key = line.left(eq).trimmed();
    value = line.sliced(eq + 1).trimmed();
    return true;
}

bool sameName(QStringView a, QStringView b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

}  // namespace

IniFile::IniFile(QString path) : m_path(std::move(path)) { load(); }

void IniFile::load() {
    m_text.clear();
    m_readFailure.reset();
    QFile file(m_path);
    // A missing file is not a failure: it reads as empty, and write creates it.
    if (!file.exists()) return;
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        m_readFailure = fileErrorText(file, FileAccess::Read);
        return;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        m_readFailure = fileErrorText(file, FileAccess::Read);
        return;
    }
    m_text = QString::fromUtf8(bytes);
}

QString IniFile::read(const QString& section, const QString& key, const QString& fallback) const {
    QStringView current;
    for (const QStringView line : QStringTokenizer(m_text, u'\n')) {
        if (isSection(line, &current)) continue;
        QStringView k, v;
        if (sameName(current, section) && splitEntry(line, k, v) && sameName(k, key))
            return v.toString();
    }
    return fallback;
}

void IniFile::write(const QString& section, const QString& key, const QString& value) {
    load();  // what another program wrote since is kept too
    if (m_readFailure)
        throw AppError(QStringLiteral("Файл настроек «%1» не удалось прочитать (%2), поэтому "
                                      "настройки в него не записаны: иначе пропало бы всё, "
                                      "что в нём хранится.")
                           .arg(shownPath(m_path), *m_readFailure));
    QStringList lines = splitLines(m_text);
    const QString entry = key + '=' + value;
    QStringView current;
    // Ends just after the section's last non-blank line, so a new key goes before the blank lines
    // that separate it from the next section. For example, "[a]", "x=1", "", "[b]" puts a new key
    // of a at index 2.
    qsizetype sectionEnd = -1;  // where a new key of the section goes
    bool done = false;
    for (qsizetype i = 0; i < lines.size() && !done; ++i) {
        if (isSection(lines[i], &current)) {
            if (sameName(current, section)) sectionEnd = i + 1;
            continue;
        }
        if (!sameName(current, section)) continue;
        QStringView k, v;
        if (splitEntry(lines[i], k, v) && sameName(k, key)) {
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
            sectionEnd = lines.size();
        }
        lines.insert(sectionEnd, entry);
    }
    QString text = lines.join('\n') + '\n';
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text) || file.write(text.toUtf8()) < 0 ||
        !file.commit())
        throw AppError(QStringLiteral("Не удалось записать файл настроек «%1»: %2.")
                           .arg(shownPath(m_path), fileErrorText(file, FileAccess::Write)));
    // Updated only after commit succeeds, so after a failed save read still sees the text that was
    // just loaded.
    m_text = std::move(text);
}
