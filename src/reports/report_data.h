#pragma once

#include <QString>
#include <QtGlobal>
#include <vector>

// What the three reports of a project read from the database, in the order the database
// returned it. Texts are kept exactly as stored (not trimmed): each report decides what
// it trims, and the stored form matters where names are compared.

// One row of tmy_complects; every column is held as the text stored.
struct ReportKitLine {
    QString id;
    QString fdescr_pro;
    QString fizm;
    QString fquantity;
    QString fcena;
    QString fskidka;
    QString fsumm;
    QString ffirm;
    QString fgroup;
    QString fdescr_f;
    QString fproject;
    QString fobject;
    QString farticul;
    QString fmodel;
    QString fvaluta;
};

// One row of tobjects with the kit lines found under its project's and its own name.
struct ReportObject {
    qint64 id = 0;
    QString fdescr;
    QString fsumm;         // cost of one such object; empty until it is computed
    qint64 fquantity = 0;  // number of such objects in the project
    std::vector<ReportKitLine> lines;
};

struct ReportProject {
    qint64 id = 0;
    QString fdescr;
    QString fsumm;  // project cost; empty until it is computed
    std::vector<ReportObject> objects;
};
