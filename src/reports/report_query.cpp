#include "reports/report_query.h"

#include "store/app_error.h"
#include "store/sql_list.h"
#include "store/textnum.h"

namespace {

void readAll(SqlList& list, const QString& sql, const QStringList& parameters = {}) {
    list.setQueryText(sql, parameters);
    list.open();
    list.fetchAll();
}

ReportKitLine kitLineAt(const SqlList& list, int row) {
    const auto text = [&](QStringView field) { return list.value(row, field); };
    return {.id = text(u"_id"),
            .fdescr_pro = text(u"fdescr_pro"),
            .fizm = text(u"fizm"),
            .fquantity = text(u"fquantity"),
            .fcena = text(u"fcena"),
            .fskidka = text(u"fskidka"),
            .fsumm = text(u"fsumm"),
            .ffirm = text(u"ffirm"),
            .fgroup = text(u"fgroup"),
            .fdescr_f = text(u"fdescr_f"),
            .fproject = text(u"fproject"),
            .fobject = text(u"fobject"),
            .farticul = text(u"farticul"),
            .fmodel = text(u"fmodel"),
            .fvaluta = text(u"fvaluta")};
}

QString objectsOfProject(qint64 projectId) {
    return "select * from tobjects where fproject=" + QString::number(projectId);
}

}  // namespace

ReportSubject currentSubject(const SqlList& projects) {
    const qint64 id = requireId(projects, QStringLiteral("Не выбран проект"));
    return {id, projects.field(u"fdescr"), projects.field(u"fsumm")};
}

ReportProject gatherProject(const ReportSubject& subject, SqlList& objects, SqlList& kitLines) {
    ReportProject project{subject.id, subject.fdescr, subject.fsumm, {}};
    readAll(objects, objectsOfProject(subject.id));
    const QString projectName = textnum::trimmed(subject.fdescr);
    for (int row = 0; row < objects.rowCount(); ++row) {
        ReportObject object;
        object.id = objects.value(row, u"_id").toLongLong();
        object.fdescr = objects.value(row, u"fdescr");
        object.fsumm = objects.value(row, u"fsumm");
        object.fquantity = objects.value(row, u"fquantity").toLongLong();
        project.objects.push_back(std::move(object));
    }
    for (ReportObject& object : project.objects) {
        readAll(kitLines, "select * from tmy_complects where fproject=? and fobject=?",
                {projectName, textnum::trimmedStart(object.fdescr)});
        for (int row = 0; row < kitLines.rowCount(); ++row)
            object.lines.push_back(kitLineAt(kitLines, row));
    }
    return project;
}

bool isItemless(const QString& fdescr_f, const QString& fsumm) {
    const QStringView item = textnum::trimmedView(fdescr_f);
    if (!item.isEmpty() && item != u"нэт") return false;
    if (textnum::trimmedView(fsumm).isEmpty()) return true;
    return textnum::readFixed(fsumm) == 0;
}

QString sumWithCoefficient(const QString& fsumm, const QString& fskidka) {
    const auto read = [](const QString& text, double whenEmpty) -> std::optional<double> {
        if (textnum::trimmedView(text).isEmpty()) return whenEmpty;
        return textnum::read(text);
    };
    const auto sum = read(fsumm, 0.0);
    const auto coefficient = read(fskidka, 1.0);
    if (!sum || !coefficient) return {};
    return textnum::write(textnum::roundCents(*sum * *coefficient));
}

PrintedData gatherPrinted(const ReportSubject& subject, SqlList& objects, SqlList& kitLines,
                          const PrintOptions& options) {
    readAll(objects, " select * from tobjects where fproject=" + QString::number(subject.id));
    std::vector<ObjectCost> costs;
    costs.reserve(size_t(objects.rowCount()));
    for (int row = 0; row < objects.rowCount(); ++row)
        costs.push_back({objects.value(row, u"fdescr"), objects.value(row, u"fsumm"),
                         objects.value(row, u"fquantity").toLongLong()});

    readAll(kitLines, "select * from tmy_complects where fproject=?", {subject.fdescr});
    const QStringList fields = report::kitLineFields();
    auto lines = std::make_shared<report::TableDataSet>(fields, std::vector<QStringList>{});
    int leftOut = 0;
    for (int row = 0; row < kitLines.rowCount(); ++row) {
        const QString sum = kitLines.value(row, u"fsumm");
        if (options.withoutItemless && isItemless(kitLines.value(row, u"fdescr_f"), sum)) {
            ++leftOut;
            continue;
        }
        QStringList values;
        for (const QString& field : fields) {
            values << (field == report::kSumWithCoefficientField
                           ? sumWithCoefficient(sum, kitLines.value(row, u"fskidka"))
                           : kitLines.value(row, field));
        }
        lines->addRow(std::move(values));
    }
    return {std::move(lines), std::move(costs), subject.fsumm, leftOut};
}
