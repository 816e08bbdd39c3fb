#!/usr/bin/python3
"""Writes the answers of the daily rates service that tst_rates serves from 127.0.0.1.

The shape is the service's: one line of XML in windows-1251, entries ordered by their ID
(so the dollar R01235 comes before the euro R01239), each with NumCode, CharCode, Nominal,
Name, Value and VunitRate. Run with /usr/bin/python3 from this folder.
"""

DECLARATION = '<?xml version="1.0" encoding="windows-1251"?>'


def entry(valute_id, num_code, char_code, nominal, name, value, unit_rate, with_code=True):
    code = f"<NumCode>{num_code}</NumCode>" if with_code else ""
    return (f'<Valute ID="{valute_id}">{code}<CharCode>{char_code}</CharCode>'
            f"<Nominal>{nominal}</Nominal><Name>{name}</Name><Value>{value}</Value>"
            f"<VunitRate>{unit_rate}</VunitRate></Valute>")


def aud(value="52,1234"):
    return entry("R01010", "036", "AUD", 1, "Австралийский доллар", value, value)


def usd(value="79,1234"):
    return entry("R01235", "840", "USD", 1, "Доллар США", value, value)


def eur(value="91,9583", with_code=True):
    return entry("R01239", "978", "EUR", 1, "Евро", value, value, with_code)


def jpy(value="51,2345"):
    return entry("R01820", "392", "JPY", 100, "Японских иен", value, "0,512345")


def daily(*entries):
    return (DECLARATION + '<ValCurs Date="01.02.2026" name="Foreign Currency Market">'
            + "".join(entries) + "</ValCurs>")


ANSWERS = {
    "daily.xml": daily(aud(), usd(), eur(), jpy()),
    "daily_euro_first.xml": daily(aud(), eur(), usd(), jpy()),
    "daily_euro_without_code.xml": daily(aud(), eur(with_code=False), usd(), jpy()),
    "daily_zeros.xml": daily(aud("0,0000"), usd("0,0000"), eur("0,0000"), jpy("0,0000")),
    "error_page.html": "<html><head><title>Ошибка</title></head>"
                       "<body><h1>Сервис временно недоступен</h1></body></html>",
}

for name, text in ANSWERS.items():
    with open(name, "wb") as f:
        f.write(text.encode("cp1251"))

# Every byte 0x80..0xFF that windows-1251 defines, and the same text in UTF-8, to check the
# decoder against Python's codec.
high = bytes(b for b in range(0x80, 0x100) if b != 0x98)
with open("cp1251_high.xml", "wb") as f:
    f.write(DECLARATION.encode("ascii") + high)
with open("cp1251_high.utf8", "wb") as f:
    f.write((DECLARATION + high.decode("cp1251")).encode("utf-8"))
