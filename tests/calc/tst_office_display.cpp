/*
 * Tests the check that tells, before any office is started, whether LibreOffice Calc will be able
 * to open a window, and the text shown when a window was lost. Each data row creates the named
 * files in a temporary folder that is passed as the program folder. It sets only the display
 * variables given for that row. officeWindowProblem must then return nothing, or a message that
 * begins as the row expects.
 */
#include "reports/calc/office_display.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Whether the office can show the sheet is decided from its program folder and the
// program's environment, before any office is started.
class TestOfficeDisplay : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void windowProblems_data() {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("wayland");
        QTest::addColumn<QString>("problem");  // how the message starts; empty: none

        const QString headless = "Установленный LibreOffice работает только без окон";
        const QString noScreen =
            "LibreOffice Calc не может открыть окно: программа запущена "
            "без графического экрана";
        QTest::newRow("desktop office on X11")
            << QStringList{"libvclplug_genlo.so", "libvclplug_svplo.so"} << ":0"
            << ""
            << "";
        QTest::newRow("GTK office on Wayland") << QStringList{"libvclplug_gtk3lo.so"} << ""
                                               << "wayland-0"
                                               << "";
        QTest::newRow("headless package: only the headless plugin")
            << QStringList{"libvclplug_svplo.so", "soffice.bin"} << ":0"
            << "" << headless;
        // With no plugin files and no display at all, the headless message is expected rather than
        // the one about the missing screen.
        QTest::newRow("headless package, no display either") << QStringList{} << ""
                                                             << "" << headless;
        QTest::newRow("no display") << QStringList{"libvclplug_genlo.so"} << ""
                                    << "" << noScreen;
    }

    void windowProblems() {
        QFETCH(QStringList, files);
        QFETCH(QString, display);
        QFETCH(QString, wayland);
        QFETCH(QString, problem);
        QTemporaryDir program;
        for (const QString& name : files) {
            QFile file(program.filePath(name));
            // Opening for writing creates the file; only its name is looked at, so it stays empty.
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        // Starts empty, so the DISPLAY or WAYLAND_DISPLAY of the shell running the test cannot
        // change the outcome; an empty column leaves the variable unset rather than set to
        // nothing.
        QProcessEnvironment environment;
        if (!display.isEmpty()) environment.insert("DISPLAY", display);
        if (!wayland.isEmpty()) environment.insert("WAYLAND_DISPLAY", wayland);
        const QString found = officeWindowProblem(program.path(), environment);
        if (problem.isEmpty()) {
            QVERIFY2(found.isEmpty(), qPrintable(found));
        } else {
            // Only the start is fixed, so the advice after it can be reworded without breaking a
            // row.
            QVERIFY2(found.startsWith(problem), qPrintable(found));
            // Every message says what to do next.
            QVERIFY(found.contains("libreoffice-calc") || found.contains("на рабочем столе"));
        }
    }

    void lostWindowNamesTheOfficeMessage() {
        // The office's own error text must come last, after a fixed label, with the install
        // command somewhere before it.
        const QString text = officeWindowLostMessage("Binary URP bridge disposed during call");
        QVERIFY(text.startsWith("LibreOffice Calc не смог открыть окно с новой таблицей"));
        QVERIFY(text.contains("sudo apt-get install libreoffice-calc"));
        QVERIFY(text.endsWith("Сообщение LibreOffice: Binary URP bridge disposed during call"));
    }
};

QTEST_GUILESS_MAIN(TestOfficeDisplay)
#include "tst_office_display.moc"
