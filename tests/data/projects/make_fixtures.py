#!/usr/bin/python3
"""Writes the DBF fixtures of the project window's tests into this folder.

Run with Debian's interpreter (python3-dbf):  /usr/bin/python3 make_fixtures.py

composition_cp866.dbf: a dBase III table of design documentation lines, cp866, with
the values that matter to the composition import: a blank name, apostrophes,
blanks and a tab at both ends, a quantity with decimals and a record marked as deleted
(not shown, not counted).

specification_sections.dbf: a designer's equipment specification as it comes out of a
design program, dBase III in cp866, columns in the old form of the specification:
POZ, NAIM (name), MARKA (type, model), KOD (product code), POST (supplier), IZM (unit),
KOL (quantity, character), PRIM (note). Besides ten goods it holds what is not goods:
section titles («Электроосвещение»), the continuation row of a wrapped name, a blank
row. The model is empty where only the code is given, the supplier empty in places.
"""
import os

import dbf

HERE = os.path.dirname(os.path.abspath(__file__))

ROWS = [
    ('Щит распределительный', 'ЩРн-12', 'шт', 'ИЭК', 2),
    ('   ', 'М-1', 'шт', 'Безымянный', 1),
    ("Кабель 'ВВГнг' 3х2,5", "ВВГ'нг", "м'", "О'Нил", 150.5),
    ('Автомат ВА47-29', ' C16 ', 'шт ', 'IEK  ', 12),
    ('Удалённая строка', 'X', 'шт', 'нет', 9),
    ('Последняя', '', '', '', 0),
]


def main():
    path = os.path.join(HERE, 'composition_cp866.dbf')
    table = dbf.Table(path, 'NAME C(40); MODEL C(20); UNIT C(6); MAKER C(20); QTY N(8,2)',
                      dbf_type='db3', codepage='cp866')
    table.open(mode=dbf.READ_WRITE)
    for row in ROWS:
        table.append(row)
    dbf.delete(table[4])
    table.close()
    # python3-dbf drops leading blanks of character values; put a tab and a blank
    # before the fourth name by hand, as some exporting programs leave them.
    with open(path, 'r+b') as f:
        header = f.read(12)
        header_length = int.from_bytes(header[8:10], 'little')
        record_length = int.from_bytes(header[10:12], 'little')
        f.seek(header_length + 3 * record_length + 1)
        f.write('\t Автомат ВА47-29'.encode('cp866').ljust(40, b' '))


SPECIFICATION = [
    ('', 'Электроосвещение', '', '', '', '', '', ''),
    ('1', 'Светильник светодиодный потолочный', 'ДПО 4000 LED', '', 'Световые технологии',
     'шт', '48', ''),
    ('2', 'Выключатель одноклавишный для скрытой', 'ВС10-1-0-ББ', '', 'ИЭК', 'шт', '12', ''),
    ('', 'установки, белый', '', '', '', '', '', ''),
    ('3', 'Светильник аварийный', 'BS-1310-1x4 LED', '', 'Белый свет', 'шт', '6', ''),
    ('', 'Силовое электрооборудование', '', '', '', '', '', ''),
    ('4', 'Щит распределительный навесной', 'ЩРн-24з', '', 'ИЭК', 'шт', '2', ''),
    ('5', 'Кабель силовой', '', 'ВВГнг(А)-LS 3х2,5', '', 'м', '150,5', ''),
    ('6', 'Выключатель автоматический', 'ВА47-29 C16', 'MVA20-1-016-C', 'ИЭК', 'шт', '24', ''),
    ('', '', '', '', '', '', '', ''),
    ('7', 'Розетка с заземляющим контактом', 'РС16-005', '', '', 'шт', '30', 'см. лист 5'),
    ('8', 'Коробка распаячная', 'КМ41216', '', 'ИЭК', 'шт', '18', ''),
    ('9', 'Труба гофрированная ПВХ d20', '', '', 'ДКС', 'м', '320', ''),
    ('10', 'Лоток перфорированный 100х50', 'IEK LPP10-050-100-3', '', '', 'м', '42', ''),
]


def specification():
    path = os.path.join(HERE, 'specification_sections.dbf')
    table = dbf.Table(path, 'POZ C(6); NAIM C(60); MARKA C(30); KOD C(20); POST C(30); '
                      'IZM C(6); KOL C(10); PRIM C(20)', dbf_type='db3', codepage='cp866')
    table.open(mode=dbf.READ_WRITE)
    for row in SPECIFICATION:
        table.append(row)
    table.close()


if __name__ == '__main__':
    main()
    specification()
