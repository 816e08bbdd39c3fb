#!/usr/bin/python3
"""Writes the DBF price lists of the price-list tests into this folder.

Run with Debian's interpreter (it sees python3-dbf):  /usr/bin/python3 make_fixtures.py

supplier_cp1251.dbf  a supplier's price list, dBase III, cp1251, six records shown
                     (a seventh is marked deleted and is not counted):
                       1 a plain item, price with a dash, article with blanks at the ends
                       2 a name of blanks only (skipped by the load)
                       3 a name with blanks at the ends, price with blanks and no dash
                       4 an apostrophe in the name, a price with two dashes, empty article
                       5 a numeric-looking price "250"
                       6 the last record
                     Columns: 1 CODE, 2 NAME, 3 UNIT, 4 ARTICUL, 5 PRICE (text), 6 QTY (number)
other_cp866.dbf      a second, smaller file in cp866 with other columns
"""
import os
import struct

import dbf

HERE = os.path.dirname(os.path.abspath(__file__))


def write(name, fields, codepage, rows, deleted=()):
    table = dbf.Table(os.path.join(HERE, name), fields, dbf_type='db3', codepage=codepage)
    table.open(mode=dbf.READ_WRITE)
    for row in rows:
        table.append(row)
    for index in deleted:
        dbf.delete(table[index])
    table.close()


def set_field(name, record, field_offset, width, text, codepage):
    """python3-dbf strips leading blanks from character fields; real price lists keep
    them, so such values are written into the finished file byte for byte."""
    path = os.path.join(HERE, name)
    with open(path, 'r+b') as f:
        head = f.read(12)
        header_length, record_length = struct.unpack('<HH', head[8:12])
        f.seek(header_length + record * record_length + 1 + field_offset)
        f.write(text.encode(codepage).ljust(width, b' '))


write('supplier_cp1251.dbf',
      'CODE C(6); NAME C(40); UNIT C(6); ARTICUL C(12); PRICE C(12); QTY N(6,0)',
      'cp1251',
      [
          ('001', 'Кабель ВВГнг 3х2,5', 'м', '  AB-1  ', '12-50', 100),
          ('002', '     ', 'шт', 'B2', '5', 1),
          ('003', ' Щит ЩРн-12 ', 'шт', 'C3', ' 100 ', 2),
          ('004', "Розетка 'Этюд'", 'шт', '', '7-5-1', 3),
          ('удал', 'Удалённая запись', 'шт', 'X', '1', 1),
          ('005', 'Автомат ВА47-29', 'шт', 'D4', '250', 4),
          ('006', 'Последняя позиция', 'компл', 'E5', '0-99', 5),
      ],
      deleted=(4,))
# Record 3 (index 2): name and article with blanks at both ends. Offsets: CODE 0..5,
# NAME 6..45, UNIT 46..51, ARTICUL 52..63, PRICE 64..75.
set_field('supplier_cp1251.dbf', 2, 6, 40, ' Щит ЩРн-12 ', 'cp1251')
set_field('supplier_cp1251.dbf', 0, 52, 12, '  AB-1  ', 'cp1251')
set_field('supplier_cp1251.dbf', 2, 64, 12, ' 100 ', 'cp1251')

write('other_cp866.dbf', 'TITLE C(30); COST N(10,2)', 'cp866',
      [('Труба ПНД 32', 12.5), ('Муфта', 3.0)])
