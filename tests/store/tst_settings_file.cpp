/*
 * Tests the INI settings reader and writer, and the text that describes a failed file open. Most
 * rows prepare a file, write one key and compare the whole file byte for byte, so a duplicated or
 * lost line shows. An existing file that cannot be read must make read return its default and
 * record the reason in readFailure, and it must make write throw AppError without touching the
 * file. fileErrorText is checked against real failed opens of QFile and QSaveFile, so its wording
 * matches what callers receive. All test functions share one path inside one QTemporaryDir, and
 * init clears that path before each of them.
 */
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "store/app_error.h"
#include "store/file_error.h"
#include "store/ini_file.h"

namespace {

// A file that cannot be opened gives an empty array rather than an error here, so the comparison
// that follows is what reports the difference.
QByteArray readBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// QVERIFY in a void helper records the failure and returns from the helper only; the calling test
// goes on with whatever is at the path.
void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Error messages show paths with the platform's separators, so every expected text builds its
// paths through this helper (backslashes on Windows).
QString native(const QString& path) { return QDir::toNativeSeparators(path); }

}  // namespace

// The settings file zelmo.ini and the Russian words for file failures.
class SettingsFileTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // Every test uses this one name inside a directory that lives as long as the test object,
    // which is why init must clear it between functions.
    QString iniPath() const { return dir.filePath("t.ini"); }

  private Q_SLOTS:
    // Qt calls init before each test function and each data row. Remove handles a plain file, and
    // removeRecursively handles the folder that the "folder" rows of fileErrorText create at this
    // very path, so no row sees what an earlier one left.
    void init() {
        QFile::remove(iniPath());
        QDir(iniPath()).removeRecursively();
    }

    // The whole file after one write, so a duplicate or a lost line shows.
    void writeOneKey_data() {
        // A null array means the test creates no file at all; an empty non-null array would create
        // an empty file instead.
        QTest::addColumn<QByteArray>("before");  // null: no file
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("after");
        // A missing file is created holding only the section header and the key, each line ending
        // in "\n".
        QTest::newRow("no file") << QByteArray() << "forms"
                                 << "kurs" << QByteArray("[forms]\nkurs=1\n");
        QTest::newRow("rewriting an existing key leaves one line for it")
            << QByteArray("[forms]\nform1_top=5\nkurs=0\nform1_left=7\n") << "forms"
            << "kurs" << QByteArray("[forms]\nform1_top=5\nkurs=1\nform1_left=7\n");
        // Section and key are matched ignoring case; the rewritten line takes the key as passed
        // ("kurs"), while the header keeps its own case ("[Forms]").
        QTest::newRow("key of another case is the same key")
            << QByteArray("[Forms]\nKURS=0\n") << "forms"
            << "kurs" << QByteArray("[Forms]\nkurs=1\n");
        // The new key goes right after the section's last key line, so the blank line that
        // separated the sections stays below it.
        QTest::newRow("new key at the end of its section, before the next")
            << QByteArray("[forms]\nform1_top=5\n\n[rates]\nurl=x\n") << "forms"
            << "kurs" << QByteArray("[forms]\nform1_top=5\nkurs=1\n\n[rates]\nurl=x\n");
        // A section that is absent is appended after a blank line, and the same key name under
        // another section is not touched.
        QTest::newRow("same key in another section stays")
            << QByteArray("[rates]\nkurs=7\n") << "forms"
            << "kurs" << QByteArray("[rates]\nkurs=7\n\n[forms]\nkurs=1\n");
        QTest::newRow("comments and blank lines stay")
            << QByteArray("; mine\n[forms]\n; rates\nkurs=0\n\n") << "forms"
            << "kurs" << QByteArray("; mine\n[forms]\n; rates\nkurs=1\n\n");
        // A line starting with ";" is a comment even when it reads like key=value, so the key is
        // added after it and the commented line stays.
        QTest::newRow("a commented-out key is not the key")
            << QByteArray("[forms]\n;kurs=0\n") << "forms"
            << "kurs" << QByteArray("[forms]\n;kurs=0\nkurs=1\n");
        // CRLF input is written back with "\n" throughout, so one write changes the line ends of
        // the whole file.
        QTest::newRow("windows line ends")
            << QByteArray("[forms]\r\nkurs=0\r\nform1_top=5\r\n") << "forms"
            << "kurs" << QByteArray("[forms]\nkurs=1\nform1_top=5\n");
    }

    // Three checks: the bytes on disk, the value through the writing object, and the value through
    // a fresh object that reads the file anew, so a value cached in memory cannot hide a wrong
    // file.
    void writeOneKey() {
        QFETCH(QByteArray, before);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QByteArray, after);
        if (!before.isNull()) writeBytes(iniPath(), before);
        IniFile ini(iniPath());
        ini.write(section, key, "1");
        QCOMPARE(readBytes(iniPath()), after);
        QCOMPARE(ini.read(section, key, "?"), QString("1"));
        QCOMPARE(IniFile(iniPath()).read(section, key, "?"), QString("1"));
    }

    // Several writes through one object see each other and keep the file whole.
    void writesThroughOneObjectAccumulate() {
        // No blank line separates the sections, so the new keys land directly before the "[rates]"
        // header.
        writeBytes(iniPath(), "[forms]\nkurs=0\n[rates]\nurl=http://example/\n");
        IniFile ini(iniPath());
        ini.write("forms", "form1_top", "200");
        ini.write("forms", "form1_left", "300");
        ini.write("forms", "kurs", "1");
        // The existing kurs is changed in place; the two new keys follow it in the order they were
        // first written.
        QCOMPARE(readBytes(iniPath()),
                 QByteArray("[forms]\nkurs=1\nform1_top=200\nform1_left=300\n[rates]\n"
                            "url=http://example/\n"));
    }

    // A settings file that is there but cannot be read must not be replaced by
    // the few keys the program writes: everything else in it would be lost.
    void unreadableFileIsNotWrittenOver_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("no read permission") << "chmod";
        QTest::newRow("not a regular file") << "socket";
    }

    void unreadableFileIsNotWrittenOver() {
        QFETCH(QString, kind);
        // The server owns the socket; it lives until the test returns, so the path stays a
        // non-regular file while IniFile looks at it.
        std::unique_ptr<QLocalServer> socket;
        QString reason;
        if (kind == "chmod") {
            writeBytes(iniPath(), "[forms]\nkurs=1\nform1_top=5\n");
            // An empty permission set takes every right away, the owner's included.
            QFile::setPermissions(iniPath(), QFileDevice::Permissions());
            QFile probe(iniPath());
            // If the open still succeeds, this process ignores permissions and the case cannot be
            // tested, so the owner's rights are restored before skipping.
            if (probe.open(QIODevice::ReadOnly)) {
                QFile::setPermissions(iniPath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
                QSKIP("this user reads files whatever their permissions (root)");
            }
            reason = "нет прав на чтение файла";
        } else {
            socket = std::make_unique<QLocalServer>();
            // The server is named by the full ini path; the checks at the end expect this to leave
            // something at that path that exists but is not a regular file.
            QVERIFY(socket->listen(iniPath()));
            reason = "это не обычный файл";
        }
        IniFile ini(iniPath());
        // A failed read does not throw: it returns the default and keeps the reason, which
        // readFailure then gives back.
        QCOMPARE(ini.read("forms", "kurs", "dflt"), QString("dflt"));
        QCOMPARE(ini.readFailure(), reason);
        try {
            ini.write("forms", "kurs", "0");
            QFAIL("wrote over a file it could not read");
        } catch (const AppError& e) {
            // The message carries the path in native form and the same reason text that
            // readFailure gave.
            QCOMPARE(e.message(), "Файл настроек «" + native(iniPath()) +
                                      "» не удалось прочитать (" + reason +
                                      "), поэтому настройки в него не записаны: иначе пропало "
                                      "бы всё, что в нём хранится.");
        }
        if (kind == "chmod") {
            // Rights are restored first so the file can be read back and compared with what was
            // there before the refused write.
            QFile::setPermissions(iniPath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            QCOMPARE(readBytes(iniPath()), QByteArray("[forms]\nkurs=1\nform1_top=5\n"));
        } else {
            QVERIFY(QFileInfo(iniPath()).exists());
            QVERIFY(!QFileInfo(iniPath()).isFile());
        }
    }

    void writeFailureSaysWhyInRussian() {
        // The missing folder has a Cyrillic name, so the message must carry a non-ASCII path
        // intact.
        const QString missing = dir.filePath("нет такой папки/zelmo.ini");
        IniFile ini(missing);
        try {
            ini.write("forms", "kurs", "1");
            QFAIL("wrote into a folder that does not exist");
        } catch (const AppError& e) {
            // The reason names the parent folder, also in native form, not the file itself.
            QCOMPARE(e.message(), "Не удалось записать файл настроек «" + native(missing) +
                                      "»: папка «" + native(dir.filePath("нет такой папки")) +
                                      "» не существует.");
        }
    }

    void fileErrorText_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("write");
        // arg fills %1 with the native folder of the path; texts without %1 are compared as
        // written.
        QTest::addColumn<QString>("expected");  // %1: the folder
        QTest::newRow("read: no file") << "missing" << false << "файл не найден";
        QTest::newRow("read: a folder")
            << "folder" << false << "по этому пути находится папка, а не файл";
        QTest::newRow("read: a socket") << "socket" << false << "это не обычный файл";
        QTest::newRow("write: a folder")
            << "folder" << true << "по этому пути находится папка, а не файл";
        QTest::newRow("write: no such folder") << "no folder" << true << "папка «%1» не существует";
    }

    // Each through a real failed open, as the callers meet it.
    void fileErrorText() {
        QFETCH(QString, kind);
        QFETCH(bool, write);
        QFETCH(QString, expected);
        QString path = iniPath();
        std::unique_ptr<QLocalServer> socket;
        // A directory is made at the ini path itself, so opening it as a file fails for reading
        // and for writing alike.
        if (kind == "folder") QVERIFY(QDir().mkpath(path));
        if (kind == "socket") {
            socket = std::make_unique<QLocalServer>();
            QVERIFY(socket->listen(path));
        }
        // The parent of this path does not exist; the folder computed next is that missing parent,
        // so %1 names it.
        if (kind == "no folder") path = dir.filePath("nowhere/t.ini");
        const QString folder = native(QFileInfo(path).absolutePath());
        if (write) {
            QSaveFile file(path);
            // QSaveFile may report the failure at open or only at commit; either counts, and
            // fileErrorText must read the reason from the QSaveFile.
            QVERIFY(!file.open(QIODevice::WriteOnly) || !file.commit());
            // The leading :: selects the free function, which the test slot of the same name would
            // otherwise hide.
            QCOMPARE(::fileErrorText(file, FileAccess::Write), expected.arg(folder));
        } else {
            QFile file(path);
            QVERIFY(!file.open(QIODevice::ReadOnly));
            QCOMPARE(::fileErrorText(file, FileAccess::Read), expected.arg(folder));
        }
    }
};

// The tests run with a QCoreApplication and no GUI; the moc include supplies the meta-object for
// the Q_OBJECT class defined in this file.
QTEST_GUILESS_MAIN(SettingsFileTest)
#include "tst_settings_file.moc"
