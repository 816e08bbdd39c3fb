#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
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

// Windows on the screens estimators have: a laptop's 1366x768 (the primary screen), an
// office monitor's 1280x1024 and a 1600x1000 one, side by side (the offscreen platform
// is given them in main() below); frames have 2-pixel borders there.
namespace {

QScreen* screenNamed(const QString& name) {
    for (QScreen* s : QGuiApplication::screens())
        if (s->name() == name) return s;
    return nullptr;
}

QRect frameOf(const QWidget* w) { return w->frameGeometry(); }

QString text(const QRect& r) {
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// What a person works with in a window: every visible button, field, list and grid is
// inside the window and no smaller than it needs to show itself; grids show some rows.
QString unreachableControl(QWidget* window) {
    const QRect inside = window->rect();
    for (QWidget* w : window->findChildren<QWidget*>()) {
        const bool control = qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) ||
                             qobject_cast<QAbstractItemView*>(w) || qobject_cast<QComboBox*>(w) ||
                             qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QPlainTextEdit*>(w);
        if (!control || !w->isVisibleTo(window) || w->objectName().startsWith("qt_") ||
            qobject_cast<QHeaderView*>(w))
            continue;
        if (qobject_cast<QAbstractButton*>(w) && qobject_cast<QAbstractItemView*>(w->parent()))
            continue;  // a grid's corner button
        const QRect r(w->mapTo(window, QPoint(0, 0)), w->size());
        const QString name =
            w->objectName().isEmpty() ? QString(w->metaObject()->className()) : w->objectName();
        if (!inside.contains(r)) return name + " outside at " + text(r);
        const int least = w->minimumHeight() > 0
                              ? w->minimumHeight()
                              : std::min(w->minimumSizeHint().height(), w->maximumHeight());
        if (w->height() < least) return name + " squeezed";
        if (qobject_cast<QAbstractItemView*>(w) && w->maximumHeight() >= 60 && w->height() < 60)
            return name + " too low to show rows";
    }
    return {};
}

}  // namespace

class WindowPlacementTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void initTestCase() {
        QCOMPARE(QGuiApplication::screens().size(), 3);
        QCOMPARE(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 1366, 768));
    }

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

    // The main window's frame is 462x62 (a 40-pixel client with the menu, its title bar
    // and borders); the working windows' frames want their design size and can be no
    // smaller than least.
    void workingWindowFrame_data() {
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QPoint>("mainPos");
        QTest::addColumn<QSize>("wanted");
        QTest::addColumn<QSize>("least");
        QTest::addColumn<QRect>("expected");
        const QRect wide(0, 0, 1600, 1000);
        const QRect laptop(0, 0, 1366, 728);  // 1366x768 less a 40-pixel panel
        QTest::newRow("fits below") << wide << QPoint(300, 200) << QSize(280, 160)
                                    << QSize(270, 100) << QRect(300, 282, 280, 160);
        QTest::newRow("too tall below: whole beside, right")
            << wide << QPoint(300, 200) << QSize(800, 864) << QSize(790, 600)
            << QRect(782, 136, 800, 864);
        QTest::newRow("no room on the right: whole beside, left")
            << wide << QPoint(1100, 200) << QSize(835, 864) << QSize(790, 600)
            << QRect(245, 136, 835, 864);
        QTest::newRow("main at the bottom edge: above")
            << wide << QPoint(10, 938) << QSize(280, 160) << QSize(270, 100)
            << QRect(10, 758, 280, 160);
        QTest::newRow("kit window on a laptop: below, lower")
            << laptop << QPoint(10, 10) << QSize(1297, 881) << QSize(1100, 540)
            << QRect(10, 92, 1297, 636);
        QTest::newRow("project window on a laptop: below, lower")
            << laptop << QPoint(10, 10) << QSize(952, 924) << QSize(807, 600)
            << QRect(10, 92, 952, 636);
        QTest::newRow("main at the laptop's bottom right: above, lower")
            << laptop << QPoint(896, 666) << QSize(1297, 881) << QSize(1100, 540)
            << QRect(69, 0, 1297, 646);
        QTest::newRow("no room anywhere: over the main window, lower")
            << QRect(0, 0, 1200, 640) << QPoint(300, 200) << QSize(1297, 881) << QSize(1100, 540)
            << QRect(0, 0, 1200, 640);
    }

    void workingWindowFrame() {
        QFETCH(QRect, area);
        QFETCH(QPoint, mainPos);
        QFETCH(QSize, wanted);
        QFETCH(QSize, least);
        QFETCH(QRect, expected);
        const QRect main(mainPos, QSize(462, 62));
        const QRect got = ::workingWindowFrame(main, wanted, least, area);
        QCOMPARE(got, expected);
        QVERIFY(area.contains(got));
        QVERIFY(got.width() >= least.width() && got.height() >= least.height());
    }

    void restoredFrame_data() {
        QTest::addColumn<QRect>("stored");
        QTest::addColumn<QRect>("expected");
        QTest::newRow("on the screen: as left")
            << QRect(100, 90, 900, 600) << QRect(100, 90, 900, 600);
        QTest::newRow("half off to the right: moved back")
            << QRect(1000, 90, 900, 600) << QRect(466, 90, 900, 600);
        QTest::newRow("from a larger screen: smaller")
            << QRect(50, 40, 1560, 940) << QRect(0, 0, 1366, 728);
        QTest::newRow("never below its least") << QRect(0, 0, 1000, 100) << QRect(0, 0, 1000, 300);
        QTest::newRow("far away") << QRect(-9000, 9000, 500, 400) << QRect(0, 328, 500, 400);
    }

    void restoredFrame() {
        QFETCH(QRect, stored);
        QFETCH(QRect, expected);
        QCOMPARE(::restoredFrame(stored, QSize(400, 300), QRect(0, 0, 1366, 728)), expected);
    }

    void geometryText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QRect>("expected");  // null: not a geometry
        QTest::newRow("plain") << "120,80,1200,640" << QRect(120, 80, 1200, 640);
        QTest::newRow("blanks and a screen on the left")
            << " -1366 , 0 ,800,600" << QRect(-1366, 0, 800, 600);
        QTest::newRow("three numbers") << "1,2,3" << QRect();
        QTest::newRow("a word") << "1,2,abc,4" << QRect();
        QTest::newRow("no size") << "1,2,0,4" << QRect();
        QTest::newRow("empty") << "" << QRect();
    }

    void geometryText() {
        QFETCH(QString, text);
        QFETCH(QRect, expected);
        const std::optional<QRect> got = parseGeometry(text);
        QCOMPARE(got.value_or(QRect()), expected);
        if (got) QCOMPARE(parseGeometry(::geometryText(*got)), got);
    }

    // Whatever zelmo.ini says, the main window opens whole on the screen; a position
    // already on it is kept as stored.
    void mainWindowWholeOnScreen_data() {
        QTest::addColumn<QString>("ini");
        QTest::addColumn<QPoint>("expected");
        QTest::newRow("stored position") << "form1_top=200\nform1_left=300\n" << QPoint(300, 200);
        QTest::newRow("on the second screen") << "form1_top=500\nform1_left=1500\n"
                                              << QPoint(1500, 500);
        QTest::newRow("above the laptop's screen") << "form1_top=-5000\nform1_left=300\n"
                                                   << QPoint(300, 0);
        QTest::newRow("below the laptop's screen") << "form1_top=760\nform1_left=10\n"
                                                   << QPoint(10, 724);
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
        const QScreen* screen = QGuiApplication::screenAt(main->frameGeometry().center());
        QVERIFY(screen);
        QVERIFY2(screen->availableGeometry().contains(frameOf(main)),
                 qPrintable(text(frameOf(main))));
        QCOMPARE(main->pos(), expected);
    }

    // On each screen, with the main window where it opens first and in the screen's far
    // corner, every menu entry brings up its window whole on that screen, beside the main
    // window rather than over its menu, with its controls where the user can reach them.
    void workingWindowsWholeOnEachScreen_data() {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<bool>("farCorner");
        for (const char* name : {"Laptop1366x768", "Office1280x1024", "Wide1600x1000"}) {
            QTest::addRow("%s, main at the top left", name) << name << false;
            QTest::addRow("%s, main at the bottom right", name) << name << true;
        }
    }

    void workingWindowsWholeOnEachScreen() {
        QFETCH(QString, screen);
        QFETCH(bool, farCorner);
        const QRect area = screenNamed(screen)->availableGeometry();
        TestProgram t;
        t.start();
        Program& p = t.program;
        p.aForm1->move(area.topLeft() + QPoint(10, 10));
        p.aForm1->show();
        QVERIFY(QTest::qWaitForWindowExposed(p.aForm1));
        if (farCorner) {
            p.aForm1->move(area.bottomRight() -
                           QPoint(frameOf(p.aForm1).width() - 1, frameOf(p.aForm1).height() - 1));
            QTRY_COMPARE(frameOf(p.aForm1).bottomRight(), area.bottomRight());
        }
        const struct {
            void (TaForm1::*entry)();
            QWidget* window;
            QSize designSize;
        } entries[] = {
            {&TaForm1::MenuItem1Click, p.f_work, {1293, 859}},
            {&TaForm1::MenuItem2Click, p.f_myimport, {831, 860}},
            {&TaForm1::MenuItem4Click, p.f_project, {948, 902}},
            {&TaForm1::MenuItem3Click, p.f_otchet, {1024, 783}},
            {&TaForm1::MenuItem5Click, p.f_options, {276, 236}},
        };
        for (const auto& e : entries) {
            (p.aForm1->*e.entry)();
            QVERIFY(QTest::qWaitForWindowExposed(e.window));
            const QString name = e.window->objectName();
            QVERIFY2(area.contains(frameOf(e.window)),
                     qPrintable(name + " " + text(frameOf(e.window))));
            QVERIFY2(!frameOf(e.window).intersects(frameOf(p.aForm1)), qPrintable(name));
            const QString unreachable = unreachableControl(e.window);
            QVERIFY2(unreachable.isEmpty(), qPrintable(name + ": " + unreachable));
            // As large as it opens where the screen has room for it, smaller where not.
            if (screen == "Wide1600x1000" && !farCorner)
                QCOMPARE(e.window->size(), e.designSize);
            else
                QVERIFY(e.window->width() <= e.designSize.width() &&
                        e.window->height() <= e.designSize.height());
            e.window->hide();
        }
    }

    // However small the user makes a window, it can be made no smaller than a laptop's
    // screen less its panel holds whole, below the main window.
    void leastSizesFitALaptop() {
        TestProgram t;
        t.start();
        Program& p = t.program;
        for (QWidget* w : std::initializer_list<QWidget*>{p.f_work, p.f_myimport, p.f_project,
                                                          p.f_otchet, p.f_options}) {
            w->resize(1, 1);
            w->show();
            QVERIFY(QTest::qWaitForWindowExposed(w));
            // 1366x768 less a 40-pixel panel, a main window's frame of 80 at the top and the
            // 20-pixel gap, a title bar of 30.
            QVERIFY2(w->width() <= 1366 - 10 && w->height() <= 768 - 40 - 100 - 30,
                     qPrintable(w->objectName() + " " + text(w->geometry())));
            const QString unreachable = unreachableControl(w);
            QVERIFY2(unreachable.isEmpty(), qPrintable(w->objectName() + ": " + unreachable));
            w->hide();
        }
    }

    // The user moves and sizes the project window: it is shown there again, and the next
    // start finds it there too, from its own line of zelmo.ini.
    void userGeometryIsKept() {
        const QRect given(200, 120, 1000, 600);
        QString ini;
        {
            TestProgram t;
            t.start();
            Program& p = t.program;
            p.aForm1->show();
            p.aForm1->MenuItem4Click();
            QVERIFY(QTest::qWaitForWindowExposed(p.f_project));
            p.f_project->resize(given.size());
            p.f_project->move(given.topLeft());
            QTRY_COMPARE(p.f_project->pos(), given.topLeft());
            QFile file(t.path("zelmo.ini"));
            const auto read = [&] {
                file.open(QIODevice::ReadOnly);
                ini = QString::fromUtf8(file.readAll());
                file.close();
                return ini;
            };
            QTRY_VERIFY2(read().contains("f_project=200,120,1000,600"), qPrintable(ini));
            QVERIFY2(ini.contains("kurs=0"), qPrintable(ini));  // the rest stays
            p.f_project->hide();
            p.aForm1->move(600, 30);
            p.aForm1->MenuItem4Click();
            QCOMPARE(QRect(p.f_project->pos(), p.f_project->size()), given);
        }
        TestProgram next(ini);
        next.start();
        next.program.aForm1->show();
        next.program.aForm1->MenuItem4Click();
        QCOMPARE(QRect(next.program.f_project->pos(), next.program.f_project->size()), given);
    }

    // A place kept from another screen, or a larger one, is brought whole onto the screen
    // the window was left on when it is still there, else onto the main window's.
    void keptGeometryIsRestoredWhole_data() {
        QTest::addColumn<QString>("kept");
        QTest::addColumn<QRect>("expected");  // the frame
        QTest::newRow("on the 1600x1000 screen")
            << "2700,50,1400,900" << QRect(2700, 50, 1404, 904);
        QTest::newRow("too large for the 1280x1024 screen")
            << "1400,10,1500,1100" << QRect(1366, 0, 1280, 1024);
        QTest::newRow("on a screen no longer there")
            << "9000,9000,1200,700" << QRect(162, 64, 1204, 704);
        QTest::newRow("unreadable: below the main window") << "где-то" << QRect();
    }

    void keptGeometryIsRestoredWhole() {
        QFETCH(QString, kept);
        QFETCH(QRect, expected);
        TestProgram t("[forms]\nkurs=0\nf_work=" + kept + "\n");
        t.start();
        Program& p = t.program;
        p.aForm1->show();
        QVERIFY(QTest::qWaitForWindowExposed(p.aForm1));
        p.aForm1->MenuItem1Click();
        QVERIFY(QTest::qWaitForWindowExposed(p.f_work));
        if (expected.isNull()) {
            QCOMPARE(p.f_work->pos(), p.aForm1->pos() + QPoint(0, frameOf(p.aForm1).height() + 20));
            return;
        }
        QCOMPARE(frameOf(p.f_work), expected);
    }

    // A minimised window is brought back by its menu entry, where it was.
    void menuEntryRestoresAMinimisedWindow() {
        TestProgram t;
        t.start();
        Program& p = t.program;
        p.aForm1->show();
        p.aForm1->MenuItem3Click();
        QVERIFY(QTest::qWaitForWindowExposed(p.f_otchet));
        const QPoint at = p.f_otchet->pos();
        p.f_otchet->showMinimized();
        QTRY_VERIFY(p.f_otchet->isMinimized());
        p.aForm1->MenuItem3Click();
        QVERIFY(!p.f_otchet->isMinimized());
        QVERIFY(p.f_otchet->isVisible());
        QCOMPARE(p.f_otchet->pos(), at);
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
    // Headless runs get the estimators' screens; a run on a real display keeps its own.
    if (qgetenv("QT_QPA_PLATFORM").startsWith("offscreen"))
        qputenv("QT_QPA_PLATFORM",
                "offscreen:configfile=" ZELMO_TEST_DATA "/screens/three_screens.json");
    QApplication app(argc, argv);
    WindowPlacementTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_window_placement.moc"
