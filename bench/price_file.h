/*
 * A benchmark fixture that builds, in memory, a whole dBase III price-list file: a 32-byte header,
 * one 32-byte descriptor per column, a terminator byte, then kRecords fixed-width records and an
 * end marker. item() makes each record's texts from its number, cp1251() turns them into single
 * bytes, and dbfFile() pads or cuts each value to its column width. The same record number always
 * gives the same bytes.
 */
#pragma once

// The supplier's price list the load benchmarks read: 100,000 records of a dBase III
// file with Russian names in cp1251 (columns 1 NAME, 2 ARTICUL, 3 PRICE, 4 UNIT, 5 QTY).
#include <QByteArray>
#include <QString>
#include <QtEndian>
#include <iterator>

namespace {

constexpr int kRecords = 100'000;

struct FieldSpec {
    const char* name;
    char type;
    int length;
};
// Columns 1 NAME, 2 ARTICUL, 3 PRICE, 4 UNIT, 5 QTY.
constexpr FieldSpec kFields[] = {{"NAME", 'C', 100},
                                 {"ARTICUL", 'C', 17},
                                 {"PRICE", 'C', 14},
                                 {"UNIT", 'C', 8},
                                 {"QTY", 'N', 8}};

// Characters below 0x80 are kept as they are. The block U+0410..U+044F maps one to one onto bytes
// from 0xC0, so U+0411 becomes 0xC1. A few other characters have their own bytes, and anything
// else becomes '?'.
QByteArray cp1251(const QString& text) {
    QByteArray out;
    out.reserve(text.size());
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        if (u < 0x80)
            out += char(u);
        else if (u >= 0x0410 && u <= 0x044F)
            out += char(0xC0 + (u - 0x0410));
        else if (u == 0x0401)
            out += char(0xA8);
        else if (u == 0x0451)
            out += char(0xB8);
        else if (u == 0x00AB)
            out += char(0xAB);
        else if (u == 0x00BB)
            out += char(0xBB);
        else
            out += '?';
    }
    return out;
}

struct Item {
    QString name;  // as stored in the file: blanks around some
    QString article;
    QString price;  // with a dash for the decimal separator, as some suppliers write
};

// Every part comes from i by remainders, so the output repeats. For i = 1 the price is "2-11" (1 %
// 9000 + 1, a dash, then 1 % 90 + 10). Every tenth record, such as i = 10, gets two leading blanks
// and one trailing blank around its name.
Item item(int i) {
    static const QString kinds[] = {
        "Кабель ВВГнг-LS",           "Провод ПуГВ",     "Автоматический выключатель",
        "Щит распределительный ЩРН", "Розетка двойная", "Светильник"};
    static const QString makers[] = {"ЭТМ", "Элком", "ИЭК", "Шнайдер", "Легранд"};
    const QString name = kinds[i % 6] + ' ' + QString::number(i % 97) + "х" +
                         QString::number(i % 7 + 1) + " «" + makers[i % 5] + "» поз. " +
                         QString::number(i);
    return {i % 10 == 0 ? "  " + name + ' ' : name, "A-" + QString::number(i),
            QString::number(i % 9000 + 1) + '-' + QString::number(i % 90 + 10)};
}

QByteArray dbfFile() {
    const int fieldCount = int(std::size(kFields));
    // Starts at 1 for the leading byte of each record. 1 + 100 + 17 + 14 + 8 + 8 gives 148 bytes
    // per record, and the header is 32 + 32 * 5 + 1 = 193 bytes.
    int recordLength = 1;
    for (const FieldSpec& f : kFields) recordLength += f.length;
    const int headerLength = 32 + 32 * fieldCount + 1;
    QByteArray out(headerLength, '\0');
    out[0] = 0x03;  // dBase III
    out[1] = char(124);
    out[2] = 5;
    out[3] = 1;
    qToLittleEndian<quint32>(kRecords, out.data() + 4);
    qToLittleEndian<quint16>(headerLength, out.data() + 8);
    qToLittleEndian<quint16>(recordLength, out.data() + 10);
    out[29] = char(0xC9);  // language driver: cp1251
    for (int f = 0; f < fieldCount; ++f) {
        char* d = out.data() + 32 + 32 * f;
        // qstrncpy copies at most 10 characters and a NUL into the 11-byte name slot. The type
        // goes at offset 11 and the width at offset 16 of the descriptor.
        qstrncpy(d, kFields[f].name, 11);
        d[11] = kFields[f].type;
        d[16] = char(kFields[f].length);
    }
    out[headerLength - 1] = 0x0D;
    // Reserves the full size up front, 193 + 100,000 * 148 + 1 bytes, so the appends below never
    // reallocate.
    out.reserve(headerLength + kRecords * recordLength + 1);
    for (int i = 1; i <= kRecords; ++i) {
        const Item it = item(i);
        out += ' ';
        // Passing true to leftJustified cuts any value longer than its column. Every record is
        // therefore exactly recordLength bytes, even when a name runs past 100 bytes.
        out += cp1251(it.name).leftJustified(kFields[0].length, ' ', true);
        out += cp1251(it.article).leftJustified(kFields[1].length, ' ', true);
        out += cp1251(it.price).leftJustified(kFields[2].length, ' ', true);
        out += cp1251("шт").leftJustified(kFields[3].length, ' ', true);
        // The numeric column is padded on the left instead, so i = 1234 gives 234 preceded by five
        // blanks.
        out += QByteArray::number(i % 500).rightJustified(kFields[4].length, ' ', true);
    }
    out += char(0x1A);
    return out;
}

}  // namespace
