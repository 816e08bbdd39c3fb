#pragma once

#include <QRegularExpression>
#include <QString>
#include <QStringList>

// Rows of the reports' three tables as SQL for TestProgram::execute. Texts are quoted
// here for the test's own set-up connection only.
namespace fixture {

inline QString quoted(const QString& text) { return "'" + QString(text).replace("'", "''") + "'"; }

inline QString project(int id, const QString& name, const QString& summ) {
    return QStringLiteral("insert into tprojects (_id, fdescr, fsumm) values (%1, %2, %3)")
        .arg(id)
        .arg(quoted(name), summ.isNull() ? "null" : quoted(summ));
}

inline QString object(int id, int projectId, const QString& name, const QString& summ,
                      int quantity = 1) {
    return QStringLiteral(
               "insert into tobjects (_id, fdescr, fsumm, fproject, fquantity) "
               "values (%1, %2, %3, %4, %5)")
        .arg(id)
        .arg(quoted(name), summ.isNull() ? "null" : quoted(summ))
        .arg(projectId)
        .arg(quantity);
}

// A kit line with plain values; item names the price-list item and the documentation line.
inline QString kitLine(const QString& project, const QString& object, const QString& item,
                       const QString& summ = "100") {
    return QStringLiteral(
               "insert into tmy_complects (fdescr_pro, fizm, fquantity, fcena, fskidka, fsumm, "
               "ffirm, fgroup, fdescr_f, fproject, fobject, farticul, fmodel, fvaluta) values "
               "(%1, 'шт', '2', '10,5', '1', %2, 'ИЭК', 'Автоматика', %3, %4, %5, 'A-1', 'M', "
               "'EUR')")
        .arg(quoted("Строка " + item), quoted(summ), quoted(item), quoted(project), quoted(object));
}

// The item line the text report makes of kitLine(...); shownSumm is the sum as shown.
inline QString itemLine(const QString& item, const QString& shownSumm = "100,00") {
    return "Строка " + item + " (" + item + ",ИЭК) шт, 2, 10,50 EUR, коэф.1, " + shownSumm + " RUB";
}

// Money as the reports show it groups thousands with a narrow no-break space: the blanks
// between digits of text become such spaces.
inline QString grouped(QString text) {
    static const QRegularExpression between(QStringLiteral("(?<=\\d) (?=\\d{3}(\\D|$))"));
    return text.replace(between, QString(QChar(0x202F)));
}

}  // namespace fixture
