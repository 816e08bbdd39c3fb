#include <QApplication>
#include <QScreen>
#include <QWindow>
#include <QtTest>

#include "app/main_window.h"
#include "app/options_window.h"
#include "app/window_placement.h"
#include "assembly/work_window.h"
#include "pricelists/price_list_window.h"
#include "projects/project_window.h"
#include "reports/reports_window.h"
#include "support/test_program.h"

// Windows on an estimator's 1600x1000 screen (the offscreen platform is given
// that screen in main() below); frames have 2-pixel borders there.
class WindowPlacementTest : public QObject {
    Q_OBJECT

    static QRect available() { return QGuiApplication::primaryScreen()->availableGeometry(); }

  private Q_SLOTS:
    void initTestCase() { QCOMPARE(available(), QRect(0, 0, 1600, 1000)); }

    void fitInside_data() {
        QTest::addColumn<QRect>("window");
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QRect>("expected");
        const QRect screen(0, 0, 1600, 1000);
        QTest::newRow("inside stays")
            << QRect(300, 200, 458, 40) << screen << QRect(300, 200, 458, 40);
        QTest::newRow("far right and above")
            << QRect(90000, -5000, 458, 40) << screen << QRect(1142, 0, 458, 40);
        QTest::newRow("past the bottom")
            << QRect(300, 260, 831, 860) << screen << QRect(300, 140, 831, 860);
        QTest::newRow("left of the screen")
            << QRect(-50, 10, 276, 156) << screen << QRect(0, 10, 276, 156);
        QTest::newRow("exactly at the corner")
            << QRect(1324, 844, 276, 156) << screen << QRect(1324, 844, 276, 156);
        QTest::newRow("taller than the screen")
            << QRect(100, 300, 300, 1200) << screen << QRect(100, 0, 300, 1200);
        QTest::newRow("second screen with a panel")
            << QRect(0, 0, 100, 100) << QRect(1600, 30, 1280, 994) << QRect(1600, 30, 100, 100);
    }

    void fitInside() {
        QFETCH(QRect, window);
        QFETCH(QRect, area);
        QFETCH(QRect, expected);
        QCOMPARE(::fitInside(window, area), expected);
    }

    // Main window frame at mainPos, 458x40 client inside 2-pixel borders.
    void workingWindowPosition_data() {
        QTest::addColumn<QPoint>("mainPos");
        QTest::addColumn<QSize>("frame");
        QTest::addColumn<QPoint>("expected");
        QTest::newRow("fits below") << QPoint(300, 200) << QSize(280, 160) << QPoint(300, 260);
        QTest::newRow("too tall below: beside, right")
            << QPoint(300, 200) << QSize(835, 864) << QPoint(765, 136);
        QTest::newRow("beside, right, short of the screen edge")
            << QPoint(100, 200) << QSize(400, 864) << QPoint(580, 136);
        QTest::newRow("no room on the right: beside, left")
            << QPoint(1100, 200) << QSize(835, 864) << QPoint(245, 136);
        QTest::newRow("no room beside: moved up over the main window")
            << QPoint(700, 200) << QSize(1297, 863) << QPoint(303, 137);
        QTest::newRow("main at the bottom edge: above")
            << QPoint(10, 956) << QSize(280, 160) << QPoint(10, 776);
        QTest::newRow("main at the bottom right, wide window: above")
            << QPoint(1138, 956) << QSize(1297, 863) << QPoint(303, 73);
    }

    void workingWindowPosition() {
        QFETCH(QPoint, mainPos);
        QFETCH(QSize, frame);
        QFETCH(QPoint, expected);
        const QRect client(mainPos + QPoint(2, 2), QSize(458, 40));
        const QRect area(0, 0, 1600, 1000);
        const QPoint got = ::workingWindowPosition(mainPos, 40, client, frame, area);
        QCOMPARE(got, expected);
        QVERIFY(area.contains(QRect(got, frame)));
    }

    // Whatever zelmo.ini says, the main window opens whole on the screen; a
    // position already on it is kept as stored.
    void mainWindowWholeOnScreen_data() {
        QTest::addColumn<QString>("ini");
        QTest::addColumn<QPoint>("expected");
        QTest::newRow("stored position") << "form1_top=200\nform1_left=300\n" << QPoint(300, 200);
        QTest::newRow("off to the right and above") << "form1_top=-5000\nform1_left=90000\n"
                                                    << QPoint(1138, 0);
        QTest::newRow("below the screen") << "form1_top=990\nform1_left=10\n" << QPoint(10, 956);
        QTest::newRow("left position broken, top off the screen")
            << "form1_top=-5000\nform1_left=abc\n"
            << QPoint(0, 0);
    }

    void mainWindowWholeOnScreen() {
        QFETCH(QString, ini);
        QFETCH(QPoint, expected);
        TestProgram t("[forms]\n" + ini + "kurs=0\n");
        t.start();
        TaForm1* main = t.program.aForm1;
        main->show();
        QVERIFY(QTest::qWaitForWindowExposed(main));
        QVERIFY2(available().contains(main->frameGeometry()),
                 qPrintable(QString("%1,%2 %3x%4")
                                .arg(main->frameGeometry().x())
                                .arg(main->frameGeometry().y())
                                .arg(main->frameGeometry().width())
                                .arg(main->frameGeometry().height())));
        QCOMPARE(main->pos(), expected);
    }

    // Whether a window of this frame fits on the screen below, above, right or
    // left of the main window without covering it.
    static bool hasRoomBeside(const QWidget* main, QSize frame) {
        const QRect area = available();
        const QRect m = main->frameGeometry();
        return frame.height() <= area.bottom() - m.bottom() ||
               frame.height() <= m.top() - area.top() ||
               frame.width() <= area.right() - m.right() || frame.width() <= m.left() - area.left();
    }

    // Each menu entry's window opens whole on the screen and leaves the main
    // window's menu uncovered where the screen has room for that (the kit window,
    // 1293x859, has none beside a main window at 300,200); the small ones stand
    // 20 pixels below it.
    void workingWindowsWholeOnScreen_data() {
        QTest::addColumn<QPoint>("mainPos");
        QTest::newRow("top left") << QPoint(10, 10);
        QTest::newRow("300,200") << QPoint(300, 200);
        QTest::newRow("bottom right") << QPoint(1138, 956);
    }

    void workingWindowsWholeOnScreen() {
        QFETCH(QPoint, mainPos);
        TestProgram t;
        t.start();
        Program& p = t.program;
        p.aForm1->move(mainPos);
        p.aForm1->show();
        QVERIFY(QTest::qWaitForWindowExposed(p.aForm1));
        const struct {
            void (TaForm1::*entry)();
            QWidget* window;
        } entries[] = {
            {&TaForm1::MenuItem1Click, p.f_work},    {&TaForm1::MenuItem2Click, p.f_myimport},
            {&TaForm1::MenuItem4Click, p.f_project}, {&TaForm1::MenuItem3Click, p.f_otchet},
            {&TaForm1::MenuItem5Click, p.f_options},
        };
        for (const auto& e : entries) {
            (p.aForm1->*e.entry)();
            QVERIFY(QTest::qWaitForWindowExposed(e.window));
            const QRect frame = e.window->frameGeometry();
            QVERIFY2(available().contains(frame), qPrintable(e.window->objectName()));
            if (hasRoomBeside(p.aForm1, frame.size()))
                QVERIFY2(!frame.intersects(p.aForm1->geometry()),
                         qPrintable(e.window->objectName()));
            e.window->hide();
        }
        if (mainPos == QPoint(300, 200)) QCOMPARE(p.f_options->pos(), QPoint(300, 260));
    }

    // The working windows are windows of their own: a window manager keeps a
    // child tool window above its parent, where it can hide the main menu.
    void workingWindowsDoNotStayAboveTheMainWindow() {
        TestProgram t;
        t.start();
        Program& p = t.program;
        p.aForm1->show();
        for (QWidget* w : std::initializer_list<QWidget*>{p.f_work, p.f_myimport, p.f_project,
                                                          p.f_otchet, p.f_options}) {
            QVERIFY2(!w->parentWidget(), qPrintable(w->objectName()));
            QCOMPARE(w->windowType(), Qt::Window);
            w->show();
            QVERIFY(w->windowHandle());
            QVERIFY2(!w->windowHandle()->transientParent(), qPrintable(w->objectName()));
        }
    }
};

int main(int argc, char* argv[]) {
    // Headless runs get the estimator's screen; a run on a real display keeps it.
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen")
        qputenv("QT_QPA_PLATFORM",
                "offscreen:configfile=" ZELMO_TEST_DATA "/screens/1600x1000.json");
    QApplication app(argc, argv);
    WindowPlacementTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_window_placement.moc"
