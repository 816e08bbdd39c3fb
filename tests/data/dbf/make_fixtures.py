#!/usr/bin/python3
"""Writes the DBF fixtures of the reader's tests into this folder.

Tables that Debian's python3-dbf can write (dBase III, FoxPro, Visual FoxPro) are
written by it; the rest (dBase IV, 5 and 7, genuine FoxPro 2 without the backlink,
unknown field types, damaged files) are built byte by byte below.

Run with Debian's interpreter:  /usr/bin/python3 make_fixtures.py
Also:  /usr/bin/python3 make_fixtures.py big OUT.dbf COUNT   (a large table for tests)
"""
import datetime
import os
import shutil
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))


def out(name):
    return os.path.join(HERE, name)


# ---------------------------------------------------------------- python3-dbf tables

def with_dbf(name, fields, dbf_type, codepage, rows, deleted=()):
    import dbf
    table = dbf.Table(out(name), fields, dbf_type=dbf_type, codepage=codepage)
    table.open(mode=dbf.READ_WRITE)
    for row in rows:
        table.append(row)
    for index in deleted:
        dbf.delete(table[index])
    table.close()


LONG_MEMO = ('Длинное примечание, которое не помещается в один блок файла примечаний. ' * 12).strip()


def db3_memo_cp866():
    rows = [
        ('Кабель ВВГнг 3х2,5', 125.5, 100, datetime.date(2024, 3, 5), True, 'Медь, ГОСТ 31996'),
        ('Щит ЩРн-12', 2450.0, 3, datetime.date(2023, 12, 31), False,
         'Строка 1\r\nстрока 2\tтаб \\ слэш'),
        ('Удалённая запись', 1.0, 1, datetime.date(2020, 1, 1), True, 'не видна'),
        (' Автомат ВА47-29 ', -12.75, 0, None, None, ''),
        ("Провод 'ПВС' 2х0,75\tтаб", None, None, datetime.date(2000, 2, 29), True, None),
        ('Тоже удалена', 2.0, 2, None, None, 'нет'),
        ('Последняя', 0.5, 1, datetime.date(1999, 1, 1), True, LONG_MEMO),
    ]
    with_dbf('db3_memo_cp866', 'NAME C(40); PRICE N(10,2); QTY N(5,0); ARRIVED D; INSTOCK L; NOTE M',
             'db3', 'cp866', rows, deleted=(2, 5))


def db3_cp1251():
    rows = [
        ('Розетка «Этюд» белая', 'RS-16/1', 89.9),
        ('Выключатель двухклавишный', '  ВК-2  ', 120.0),
        ('Коробка распаячная 100х100', '', 0),
        ('№ 5 — лампа', 'L5', 1234567.89),
    ]
    with_dbf('db3_cp1251', 'NAME C(30); ARTICUL C(12); PRICE N(12,2)', 'db3', 'cp1251', rows)


def fp_memo_cp866():
    rows = [
        ('Труба ПНД 32', 1.125, 'Бухта 100 м', datetime.date(2022, 6, 1)),
        ('Муфта', -0.5, None, None),
        ('Отвод 90°', None, 'Примечание\r\nв две строки', datetime.date(2021, 11, 30)),
    ]
    with_dbf('fp_memo_cp866', 'NAME C(20); WEIGHT F(12,3); NOTE M; MADE D', 'fp', 'cp866', rows)


def vfp_types_cp1251():
    rows = [
        ('Прибор учёта', 5, 1.25, 12.5, datetime.datetime(2024, 3, 5, 13, 4, 5), 'Текст примечания', 12.5),
        ('Отрицательные', -2147483647, -0.1, -3.1416, datetime.datetime(1999, 12, 31, 23, 59, 59), '', -1),
        ('Мелочь', 0, 1e-7, 0.0001, None, None, 0),
        ('Удалить', 1, 1.0, 1, None, None, 1),
    ]
    with_dbf('vfp_types_cp1251', 'NAME C(20); QTY I; RATE B; COST Y; STAMP T; NOTE M; PRICE N(10,2)',
             'vfp', 'cp1251', rows, deleted=(3,))


def set_driver_byte(name, value):
    path = out(name + '.dbf')
    with open(path, 'r+b') as f:
        f.seek(29)
        f.write(bytes([value]))


RUSSIAN_ROWS = [
    ('Светильник потолочный светодиодный', 1520.0),
    ('КАБЕЛЬ СИЛОВОЙ МЕДНЫЙ', 88.4),
    ('Щиток осветительный, с автоматами', 3400.0),
    ('Распределительная коробка', 45.0),
    ('Ёлочная гирлянда (ёмкость)', 15.0),
]


def undeclared():
    for codepage in ('cp866', 'cp1251'):
        name = 'undeclared_' + codepage
        with_dbf(name, 'NAME C(40); PRICE N(10,2)', 'db3', codepage, RUSSIAN_ROWS)
        set_driver_byte(name, 0)


def cpg_cp1252():
    rows = [('Müller Straße', 1.5), ('Café crème', 2.0), ('Ægir Øst', 3.0)]
    with_dbf('cpg_cp1252', 'NAME C(20); PRICE N(8,2)', 'db3', 'cp1252', rows)
    set_driver_byte('cpg_cp1252', 0)
    with open(out('cpg_cp1252.cpg'), 'w') as f:
        f.write('1252\n')


def undeclared_last_field():
    # The only Russian text sits in the last character field, after an ASCII one.
    rows = [('A-100', 12.5, 'Кабель силовой медный'), ('B-200', 3.0, 'Щиток осветительный')]
    with_dbf('undeclared_last_field', 'CODE C(10); PRICE N(10,2); NAME C(30)', 'db3', 'cp1251', rows)
    set_driver_byte('undeclared_last_field', 0)


def vfp_stamps():
    # Timestamps with milliseconds: shown rounded to the nearest second.
    rows = [
        (datetime.datetime(2024, 3, 5, 13, 4, 5, 499000),),
        (datetime.datetime(2024, 3, 5, 13, 4, 5, 500000),),
        (datetime.datetime(2023, 12, 31, 23, 59, 59, 500000),),
        (datetime.datetime(2024, 2, 28, 23, 59, 59, 999000),),
    ]
    with_dbf('vfp_stamps', 'STAMP T', 'vfp', 'cp1251', rows)


def empty_table():
    with_dbf('empty_table', 'NAME C(10); PRICE N(8,2)', 'db3', 'cp866', [])


# ---------------------------------------------------------------- hand-built tables

def field_bytes(name, ftype, length, decimals, flags=0, level7=False):
    if level7:
        return (name.encode('ascii').ljust(32, b'\0') + ftype.encode('ascii') +
                bytes([length, decimals]) + b'\0' * 13)
    return (name.encode('ascii').ljust(11, b'\0') + ftype.encode('ascii') + b'\0' * 4 +
            bytes([length & 0xFF, decimals, flags]) + b'\0' * 13)


def build_table(version, fields, records, ldid=0, driver_name=b'', level7=False, terminator=b'\r',
                backlink=b''):
    """fields: (name, type, length, decimals[, flags]); records: (deleted, [bytes of each field]).
    Visual FoxPro tables carry a backlink area after the terminator."""
    fields = [f if len(f) == 5 else tuple(f) + (0,) for f in fields]
    descriptors = b''.join(field_bytes(*f, level7=level7) for f in fields)
    header_size = 68 if level7 else 32
    header_len = header_size + len(descriptors) + 1 + len(backlink)
    record_len = 1 + sum(f[2] + (f[3] * 256 if f[1] == 'C' and f[2] + f[3] * 256 > 255 else 0)
                         for f in fields)
    header = bytes([version, 124, 3, 5]) + struct.pack('<IHH', len(records), header_len, record_len)
    header += b'\0' * (29 - len(header)) + bytes([ldid]) + b'\0\0'
    if level7:
        header += driver_name.ljust(32, b'\0') + b'\0' * 4
    body = b''
    for deleted, values in records:
        record = b'*' if deleted else b' '
        for (name, ftype, length, decimals, flags), value in zip(fields, values):
            size = length + (decimals * 256 if ftype == 'C' and length + decimals * 256 > 255 else 0)
            assert len(value) == size, (name, value)
            record += value
        body += record
    return header + descriptors + terminator + backlink + body + b'\x1a'


def text(value, length, codepage='ascii'):
    return value.encode(codepage).ljust(length, b' ')


def num(value, length):
    return value.encode('ascii').rjust(length, b' ')


def memo_ref(block):
    return str(block).rjust(10).encode('ascii') if block else b' ' * 10


def dbt4(memos, block_size=512):
    """dBase IV/7 memo: header with the block size at 20, blocks FF FF 08 00 + length."""
    header = struct.pack('<I', 0) + b'\0' * 16 + struct.pack('<H', block_size)
    data = bytearray(header.ljust(block_size, b'\0'))
    blocks = []
    for memo in memos:
        blocks.append(len(data) // block_size)
        # The length counts the 8 header bytes; the text ends with 0x1F 0x1F as dBase IV
        # writes it.
        chunk = b'\xff\xff\x08\x00' + struct.pack('<I', 8 + len(memo)) + memo + b'\x1f\x1f'
        data += chunk.ljust(-(-len(chunk) // block_size) * block_size, b'\0')
    data[0:4] = struct.pack('<I', len(data) // block_size)
    return bytes(data), blocks


def fpt(memos, block_size=64):
    """FoxPro memo: big-endian header and blocks of type 1 (text) and length."""
    data = bytearray(struct.pack('>IHH', 0, 0, block_size).ljust(512, b'\0'))
    blocks = []
    for memo in memos:
        blocks.append(len(data) // block_size)
        chunk = struct.pack('>II', 1, len(memo)) + memo
        data += chunk.ljust(-(-len(chunk) // block_size) * block_size, b'\0')
    data[0:4] = struct.pack('>I', len(data) // block_size)
    return bytes(data), blocks


def write(name, data):
    with open(out(name), 'wb') as f:
        f.write(data)


def db4_memo_cp1251():
    memo, blocks = dbt4([t.encode('cp1251') for t in ('Примечание dBase IV', 'Вторая\r\nстрока')])
    fields = [('NAME', 'C', 20, 0), ('PRICE', 'N', 9, 2), ('DUE', 'D', 8, 0), ('NOTE', 'M', 10, 0)]
    records = [
        (False, [text('Счётчик СЕ101', 20, 'cp1251'), num('1500.00', 9), b'20240105', memo_ref(blocks[0])]),
        (True, [text('Удалено', 20, 'cp1251'), num('1.00', 9), b'20240105', memo_ref(0)]),
        (False, [text('Реле', 20, 'cp1251'), num('-3.50', 9), b'        ', memo_ref(blocks[1])]),
        (False, [text('Без примечания', 20, 'cp1251'), num('', 9), b'00000000', memo_ref(0)]),
    ]
    write('db4_memo_cp1251.dbf', build_table(0x8B, fields, records, ldid=0xC9))
    write('db4_memo_cp1251.dbt', memo)


def db5_cp866():
    fields = [('NAME', 'C', 16, 0), ('RATE', 'F', 10, 4), ('OK', 'L', 1, 0)]
    records = [
        (False, [text('Изолента ПВХ', 16, 'cp866'), num('0.1250', 10), b'Y']),
        (False, [text('Хомут', 16, 'cp866'), num('12', 10), b'n']),
        (False, [text('Скоба', 16, 'cp866'), num('', 10), b'?']),
    ]
    write('db5_cp866.dbf', build_table(0x03, fields, records, ldid=0x65))


def fp2_memo_cp866():
    memo, blocks = fpt([t.encode('cp866') for t in ('Примечание FoxPro 2', 'Ещё одно, подлиннее: ' + 'х' * 100)])
    fields = [('NAME', 'C', 25, 0), ('QTY', 'N', 8, 3), ('NOTE', 'M', 10, 0)]
    records = [
        (False, [text('Дюбель 6х40', 25, 'cp866'), num('250.000', 8), memo_ref(blocks[0])]),
        (False, [text('Саморез', 25, 'cp866'), num('1.5', 8), memo_ref(blocks[1])]),
        (True, [text('Удалено', 25, 'cp866'), num('0', 8), memo_ref(0)]),
        (False, [text('Шуруп', 25, 'cp866'), num('', 8), memo_ref(0)]),
    ]
    write('fp2_memo_cp866.dbf', build_table(0xF5, fields, records, ldid=0x26))
    write('fp2_memo_cp866.fpt', memo)


def sortable_int(value):
    return struct.pack('>I', (value & 0xFFFFFFFF) ^ 0x80000000)


def sortable_double(value):
    bits = struct.unpack('>Q', struct.pack('>d', value))[0]
    bits = bits ^ 0x8000000000000000 if value >= 0 else bits ^ 0xFFFFFFFFFFFFFFFF
    return struct.pack('>Q', bits)


def julian_stamp(moment):
    day = moment.date().toordinal() + 1721425
    ms = ((moment.hour * 60 + moment.minute) * 60 + moment.second) * 1000 + moment.microsecond // 1000
    return struct.pack('<II', day, ms)


def ms_stamp(moment):
    """dBase 7 @ as real files hold it: a plain big-endian double of milliseconds counted
    from 31.12.0000, so 01.01.1900 00:00 is 42 CB 40 62 AA 88 00 00."""
    delta = moment - datetime.datetime(1, 1, 1)
    return struct.pack('>d', (delta.days + 1) * 86400000.0 + delta.seconds * 1000.0 +
                       delta.microseconds // 1000)


def db7_cp866():
    memo, blocks = dbt4(['Примечание dBase 7'.encode('cp866')])
    fields = [('NAME', 'C', 20, 0), ('PRICE', 'N', 10, 2), ('DUE', 'D', 8, 0), ('OK', 'L', 1, 0),
              ('NOTE', 'M', 10, 0), ('QTY', 'I', 4, 0), ('ID', '+', 4, 0), ('RATE', 'O', 8, 0),
              ('STAMP', '@', 8, 0)]
    moment = datetime.datetime(2024, 3, 5, 13, 4, 5)
    records = [
        (False, [text('Датчик дыма', 20, 'cp866'), num('310.00', 10), b'20240305', b'T',
                 memo_ref(blocks[0]), sortable_int(42), sortable_int(1), sortable_double(2.5),
                 julian_stamp(moment)]),
        (False, [text('Извещатель', 20, 'cp866'), num('-7.25', 10), b'19991231', b'F', memo_ref(0),
                 sortable_int(-5), sortable_int(2), sortable_double(-0.125), ms_stamp(moment)]),
        (False, [text('Пусто', 20, 'cp866'), num('', 10), b'        ', b' ', memo_ref(0),
                 sortable_int(0), sortable_int(3), sortable_double(0.0), b'\0' * 8]),
        (False, [text('Начало века', 20, 'cp866'), num('1', 10), b'19000101', b'T', memo_ref(0),
                 sortable_int(1), sortable_int(4), sortable_double(1.0),
                 bytes.fromhex('42cb4062aa880000')]),
    ]
    assert ms_stamp(datetime.datetime(1900, 1, 1)) == bytes.fromhex('42cb4062aa880000')
    write('db7_cp866.dbf', build_table(0x8C, fields, records, driver_name=b'DB866RU0', level7=True))
    write('db7_cp866.dbt', memo)


def wide_date():
    # Real tools write D into fields wider than 8 bytes; the date is in the first 8.
    fields = [('NAME', 'C', 10, 0), ('DUE', 'D', 10, 0)]
    records = [(False, [text('Первая', 10, 'cp866'), b'20180101  ']),
               (False, [text('Пустая', 10, 'cp866'), b' ' * 10])]
    write('wide_date.dbf', build_table(0x03, fields, records, ldid=0x26))


def nul_numbers():
    # An office suite pads numbers with NUL bytes instead of blanks.
    fields = [('QTY', 'N', 4, 0), ('PRICE', 'N', 8, 2)]
    records = [(False, [b'113\0', b'\0\0\0' + b'12.50']), (False, [b'\0\0\0\0', b'   7.25\0'])]
    write('nul_numbers.dbf', build_table(0x03, fields, records, ldid=0x26))


def undeclared_utf8():
    # An office suite's dBase export: UTF-8 text and no code page in the header. The last
    # name is cut to the field's width in the middle of a letter.
    fields = [('NAME', 'C', 25, 0), ('PRICE', 'N', 8, 2)]
    names = ['Номер щита', 'Светильник LED', 'Выключатель двухклавишный']
    records = [(False, [n.encode('utf-8')[:25].ljust(25, b' '), num('1.50', 8)]) for n in names]
    write('undeclared_utf8.dbf', build_table(0x03, fields, records))


def lf_terminator():
    # The field list ends with a line feed; header and record lengths agree.
    fields = [('NAME', 'C', 12, 0), ('PRICE', 'N', 8, 2)]
    records = [(False, [text('Розетка', 12, 'cp866'), num('89.90', 8)])]
    write('lf_terminator.dbf', build_table(0x03, fields, records, ldid=0x26, terminator=b'\n'))


def vfp_varchar():
    # Visual FoxPro V fields: a bit in _NullFlags says the value is shorter than the field
    # and its length is in the field's last byte; nullable fields have a null bit after it.
    nullable = 0x02
    fields = [('NAME', 'V', 20, 0), ('NOTE', 'V', 10, 0, nullable), ('PRICE', 'N', 8, 2, nullable),
              ('_NullFlags', '0', 1, 0, 0x05)]

    def varchar(value, length):
        data = value.encode('cp1251')
        if len(data) == length:
            return data
        return data.ljust(length - 1, b'\0') + bytes([len(data)])

    records = [
        (False, [varchar('Кабель ВВГ', 20), varchar('0123456789', 10), num('125.50', 8), bytes([0b0001])]),
        (False, [varchar('Щит распределительны', 20), b'\0' * 10, b' ' * 8, bytes([0b1100])]),
        (False, [varchar('', 20), varchar('ab', 10), num('1.00', 8), bytes([0b0011])]),
    ]
    write('vfp_varchar.dbf', build_table(0x32, fields, records, ldid=0xC9, backlink=b'\0' * 263))


def declared_beyond_nine():
    # Code pages beyond our own tables: GBK declared by the driver byte, and a .cpg naming
    # a code page nobody knows.
    fields = [('NAME', 'C', 12, 0), ('PRICE', 'N', 8, 2)]
    records = [(False, [text('电缆 VVG', 12, 'gbk'), num('3.20', 8)]),
               (False, [text('开关', 12, 'gbk'), num('1.10', 8)])]
    write('declared_gbk.dbf', build_table(0x03, fields, records, ldid=0x4D))
    write('cpg_unknown.dbf', build_table(0x03, fields, records))
    with open(out('cpg_unknown.cpg'), 'w') as f:
        f.write('99999\n')


def unknown_types():
    fields = [('NAME', 'C', 10, 0), ('BLOB', 'Q', 4, 0), ('VAR', 'V', 6, 0), ('PIC', 'G', 10, 0),
              ('WIDE', 'W', 4, 0)]
    records = [(False, [text('Видно', 10, 'cp866'), b'\x01\x02AB', b'abc\x00\x00\x03',
                        memo_ref(7), b'\xff\xfe\x00\x01'])]
    write('unknown_types.dbf', build_table(0x03, fields, records, ldid=0x26))


def wide_character():
    # A character field over 255 long keeps the high byte of its length in the decimals.
    fields = [('NAME', 'C', 300 - 256, 1), ('PRICE', 'N', 6, 1)]
    records = [(False, [text('Очень длинное наименование ' + 'я' * 250, 300, 'cp866'), num('9.5', 6)])]
    write('wide_character.dbf', build_table(0x03, fields, records, ldid=0x26))


# ---------------------------------------------------------------- damaged files

def damaged():
    with open(out('db3_cp1251.dbf'), 'rb') as f:
        good = f.read()

    def patched(offset, data):
        return good[:offset] + data + good[offset + len(data):]

    header_len = struct.unpack('<H', good[8:10])[0]
    write('bad_truncated.dbf', good[:-15])
    write('bad_version.dbf', patched(0, b'\x99'))
    write('bad_header_length.dbf', patched(8, struct.pack('<H', len(good) + 100)))
    write('bad_short_header.dbf', patched(8, struct.pack('<H', 40)))
    write('bad_record_length.dbf', patched(10, struct.pack('<H', struct.unpack('<H', good[10:12])[0] + 5)))
    write('bad_no_terminator.dbf', patched(header_len - 1, b'X'))
    write('bad_huge_count.dbf', patched(4, struct.pack('<I', 0xFFFFFFFF)))
    write('bad_empty.dbf', b'')
    write('bad_text.dbf', 'Это не таблица, а текст.\n'.encode('utf-8'))
    write('bad_no_fields.dbf', bytes([0x03, 124, 1, 1]) + struct.pack('<IHH', 0, 33, 1) + b'\0' * 20 + b'\r')
    shutil.copyfile(out('db3_memo_cp866.dbf'), out('bad_missing_memo.dbf'))

    memo, blocks = dbt4([b'ok'])
    fields = [('NAME', 'C', 8, 0), ('NOTE', 'M', 10, 0)]
    records = [(False, [text('good', 8), memo_ref(blocks[0])]),
               (False, [text('far', 8), memo_ref(999)])]
    write('bad_memo_pointer.dbf', build_table(0x8B, fields, records, ldid=0x57))
    write('bad_memo_pointer.dbt', memo)


# ---------------------------------------------------------------- fuzzer seeds

def fuzz_seeds():
    """One seed per good table: flags byte, memo length, memo bytes, table bytes."""
    folder = out('fuzz_seeds')
    os.makedirs(folder, exist_ok=True)
    for name in sorted(os.listdir(HERE)):
        base, ext = os.path.splitext(name)
        if ext != '.dbf' or base.startswith('bad_'):
            continue
        memo, kind = b'', 0
        for memo_ext, memo_kind in (('.dbt', 1), ('.fpt', 2)):
            if os.path.exists(out(base + memo_ext)):
                with open(out(base + memo_ext), 'rb') as f:
                    memo, kind = f.read(), memo_kind
        with open(out(name), 'rb') as f:
            table = f.read()
        with open(os.path.join(folder, base), 'wb') as f:
            f.write(bytes([kind]) + struct.pack('<I', len(memo)) + memo + table)


def big(path, count):
    fields = [('NAME', 'C', 40, 0), ('PRICE', 'N', 12, 2), ('ARTICUL', 'C', 12, 0)]
    header = build_table(0x03, fields, [], ldid=0x26)[:-1]
    header = header[:4] + struct.pack('<I', count) + header[8:]
    with open(path, 'wb') as f:
        f.write(header)
        for i in range(1, count + 1):
            deleted = b'*' if i % 10 == 0 else b' '
            f.write(deleted + text('Позиция %d' % i, 40, 'cp866') + num('%d.%02d' % (i, i % 100), 12) +
                    text('A%d' % i, 12))
        f.write(b'\x1a')


def main():
    if len(sys.argv) == 4 and sys.argv[1] == 'big':
        big(sys.argv[2], int(sys.argv[3]))
        return
    for name in os.listdir(HERE):
        if name.rsplit('.', 1)[-1] in ('dbf', 'dbt', 'fpt', 'cpg'):
            os.remove(out(name))
    for make in (db3_memo_cp866, db3_cp1251, fp_memo_cp866, vfp_types_cp1251, undeclared, cpg_cp1252,
                 undeclared_last_field, vfp_stamps, empty_table, db4_memo_cp1251, db5_cp866,
                 fp2_memo_cp866, db7_cp866, unknown_types, wide_character, wide_date, nul_numbers,
                 undeclared_utf8, lf_terminator, vfp_varchar, declared_beyond_nine, damaged):
        make()
    shutil.rmtree(out('fuzz_seeds'), ignore_errors=True)
    fuzz_seeds()


if __name__ == '__main__':
    main()
