#include <QtTest>

#include "app/data_places.h"
#include "app/main_window.h"
#include "app/startup.h"
#include "store/database.h"
#include "store/shared_state.h"
#include "support/scripted_prompts.h"

// Where the program keeps its database, template and settings: beside itself as it always
// did (build folder, --portable, a zelmo.db already there), or in the user's own folders
// once installed. Every folder here is a temporary one: a test never touches the real
// ~/.local/share or ~/.config.
class DataPlacesTest : public QObject {
    Q_OBJECT

    static void touch(const QString& path, const QByteArray& text = "x") {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text);
    }

  private Q_SLOTS:
    void chosenPlaces_data() {
        QTest::addColumn<QString>("layout");  // files to create under the root, ';' between
        QTest::addColumn<QString>("exeDir");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("xdgData");
        QTest::addColumn<QString>("xdgConfig");
        QTest::addColumn<QString>("dataDir");
        QTest::addColumn<QString>("settings");
        QTest::addColumn<bool>("portable");

        // A build folder: CMake's cache above bin/ — today's places, whatever XDG says.
        QTest::newRow("build folder") << "build/CMakeCache.txt"
                                      << "build/bin" << QStringList{} << "/x/data"
                                      << "/x/config"
                                      << "build/bin"
                                      << "cwd/zelmo.ini" << true;
        // Installed in a bin folder of no build, no database beside it: the user's folders.
        QTest::newRow("installed, defaults") << ""
                                             << "usr/bin" << QStringList{} << ""
                                             << ""
                                             << "home/.local/share/zelmo"
                                             << "home/.config/zelmo/zelmo.ini" << false;
        QTest::newRow("installed, XDG folders set") << ""
                                                    << "usr/bin" << QStringList{} << "@xdg/data"
                                                    << "@xdg/config"
                                                    << "xdg/data/zelmo"
                                                    << "xdg/config/zelmo/zelmo.ini" << false;
        // The XDG rules say a relative value is to be ignored.
        QTest::newRow("installed, relative XDG folders ignored")
            << ""
            << "usr/bin" << QStringList{} << "data"
            << "config"
            << "home/.local/share/zelmo"
            << "home/.config/zelmo/zelmo.ini" << false;
        QTest::newRow("--portable") << ""
                                    << "usr/bin" << QStringList{"--portable"} << ""
                                    << ""
                                    << "usr/bin"
                                    << "cwd/zelmo.ini" << true;
        // An existing user's program folder with their database: found where it is.
        QTest::newRow("zelmo.db beside the program") << "opt/zelmo/zelmo.db"
                                                     << "opt/zelmo" << QStringList{} << ""
                                                     << ""
                                                     << "opt/zelmo"
                                                     << "cwd/zelmo.ini" << true;
        // Read-only like /usr/bin: without a database there, the program is installed.
        QTest::newRow("read-only program folder") << "@readonly"
                                                  << "usr/bin" << QStringList{} << ""
                                                  << ""
                                                  << "home/.local/share/zelmo"
                                                  << "home/.config/zelmo/zelmo.ini" << false;
    }

    void chosenPlaces() {
        QFETCH(QString, layout);
        QFETCH(QString, exeDir);
        QFETCH(QStringList, arguments);
        QFETCH(QString, xdgData);
        QFETCH(QString, xdgConfig);
        QFETCH(QString, dataDir);
        QFETCH(QString, settings);
        QFETCH(bool, portable);

        QTemporaryDir root;
        const QDir r(root.path());
        QDir().mkpath(r.filePath(exeDir));
        for (const QString& file : layout.split(';', Qt::SkipEmptyParts))
            if (file != "@readonly") touch(r.filePath(file));
        if (layout == "@readonly")
            QFile::setPermissions(r.filePath(exeDir), QFile::ReadOwner | QFile::ExeOwner);
        const auto rooted = [&](const QString& v) {
            return v.startsWith('@') ? r.filePath(v.mid(1)) : v;
        };

        PlacesInput in;
        in.executableDir = r.filePath(exeDir);
        in.arguments = arguments;
        in.currentDir = r.filePath("cwd");
        in.home = r.filePath("home");
        in.xdgDataHome = rooted(xdgData);
        in.xdgConfigHome = rooted(xdgConfig);
        const DataPlaces places = chooseDataPlaces(in);
        QFile::setPermissions(r.filePath(exeDir),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        QCOMPARE(QDir(places.dataDir).absolutePath(), QDir(r.filePath(dataDir)).absolutePath());
        QCOMPARE(QFileInfo(places.settingsFile).absoluteFilePath(),
                 QFileInfo(r.filePath(settings)).absoluteFilePath());
        QCOMPARE(places.portable, portable);
    }

    // The first start of an installed program: its folders made, the template copied so
    // the user can edit it; an edited template is never overwritten by the shipped one.
    void firstStartCopiesTheTemplateOnce() {
        QTemporaryDir root;
        const QDir r(root.path());
        touch(r.filePath("usr/share/zelmo/form1.lrf"), "shipped");
        QFile::setPermissions(r.filePath("usr/share/zelmo/form1.lrf"), QFile::ReadOwner);
        QCOMPARE(shippedTemplate(r.filePath("usr/bin")),
                 QDir::cleanPath(r.filePath("usr/share/zelmo/form1.lrf")));
        const DataPlaces places{r.filePath("home/.local/share/zelmo"),
                                r.filePath("home/.config/zelmo/zelmo.ini"), false};

        QCOMPARE(prepareDataPlaces(places, shippedTemplate(r.filePath("usr/bin"))), QString());
        QVERIFY(QFileInfo(r.filePath("home/.config/zelmo")).isDir());
        QFile copy(r.filePath("home/.local/share/zelmo/form1.lrf"));
        QVERIFY(copy.open(QIODevice::ReadWrite));  // the user's own, writable
        QCOMPARE(copy.readAll(), QByteArray("shipped"));
        copy.resize(0);
        copy.write("edited");
        copy.close();

        QCOMPARE(prepareDataPlaces(places, shippedTemplate(r.filePath("usr/bin"))), QString());
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), QByteArray("edited"));
    }

    // A data folder that cannot be made (here a file stands where it would go, which
    // stops root as well as anyone): said in Russian, naming the folder; the program
    // still starts, names no database, and every action says why.
    void unusableDataFolderIsSaid() {
        QTemporaryDir root;
        const QDir r(root.path());
        touch(r.filePath("share"));
        const DataPlaces places{r.filePath("share/zelmo"), r.filePath("config/zelmo/zelmo.ini"),
                                false};
        const QString problem = prepareDataPlaces(places, QString());
        QVERIFY2(problem.startsWith("Не удалось создать папку «") &&
                     problem.contains(QDir::toNativeSeparators(r.filePath("share/zelmo"))),
                 qPrintable(problem));

        const QString oldCwd = QDir::currentPath();
        QDir::setCurrent(root.path());
        const QString oldSettings = settingsFile();
        setSettingsFile(places.settingsFile);
        TaForm1::setDataFolder(places.dataDir, problem);
        {
            ScriptedPrompts prompts;
            Program program;
            program.create();
            QVERIFY2(program.aForm1->windowTitle().endsWith("база данных не выбрана"),
                     qPrintable(program.aForm1->windowTitle()));
            QCOMPARE(prompts.errors(), QStringList{problem});
            prompts.clear();
            program.aForm1->MenuItem2Click();
            QCOMPARE(prompts.errors(), QStringList{problem});
        }
        TaForm1::setDataFolder({}, {});
        setSettingsFile(oldSettings);
        QDir::setCurrent(oldCwd);
    }

    // An installed program's database, template and settings all live in the data and
    // settings folders, not beside the program or in the working folder.
    void installedProgramWorksInItsFolders() {
        QTemporaryDir root;
        const QDir r(root.path());
        touch(r.filePath("usr/share/zelmo/form1.lrf"), "shipped");
        QDir().mkpath(r.filePath("cwd"));
        const DataPlaces places{r.filePath("data/zelmo"), r.filePath("config/zelmo/zelmo.ini"),
                                false};
        QCOMPARE(prepareDataPlaces(places, shippedTemplate(r.filePath("usr/bin"))), QString());
        touch(places.settingsFile, "[forms]\nkurs=0\nform1_top=123\n");

        const QString oldCwd = QDir::currentPath();
        QDir::setCurrent(r.filePath("cwd"));
        const QString oldSettings = settingsFile();
        setSettingsFile(places.settingsFile);
        TaForm1::setDataFolder(places.dataDir, {});
        {
            ScriptedPrompts prompts;
            Program program;
            program.create();
            QCOMPARE(program.aForm1->SQLite3Connection1().fileName(),
                     r.filePath("data/zelmo/zelmo.db"));
            QCOMPARE(program.aForm1->y(), 123);  // the settings were read from their folder
            program.aForm1->MenuItem2Click();
            QVERIFY2(prompts.errors().isEmpty(), qPrintable(prompts.errors().join('\n')));
            QVERIFY(QFileInfo::exists(r.filePath("data/zelmo/zelmo.db")));
        }
        TaForm1::setDataFolder({}, {});
        setSettingsFile(oldSettings);
        QDir::setCurrent(oldCwd);
        QVERIFY(!QFileInfo::exists(r.filePath("cwd/zelmo.ini")));
        QVERIFY(!QFileInfo::exists(r.filePath("cwd/zelmo.db")));
    }
};

QTEST_MAIN(DataPlacesTest)
#include "tst_data_places.moc"
