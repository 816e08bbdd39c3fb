#!/usr/bin/env python3
"""Writes the labelled set for bench_matching: prices.csv, lines.csv, truth.csv.

The price list is written as suppliers write (their own word order, brand in the name,
articles of their own shape, «х» or «x», commas, brackets); the documentation lines as
designers write the same things (a generic name and a model, or the whole description
in the name, abbreviations, Latin letters for Cyrillic and back, another size sign,
sometimes the supplier's article as the model). About one line in seven has no right
item: its exact variant is left out of the price list while its neighbours (other sizes,
ratings, colours) stay in, or the product is not in the list at all.

Deterministic: the same seed writes the same files.  Usage: make_set.py OUTDIR [SEED]
"""
import csv
import os
import random
import sys

out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "set")
rnd = random.Random(int(sys.argv[2]) if len(sys.argv) > 2 else 15)

LAT = dict(zip("АВСЕНКМОРТХ", "ABCEHKMOPTX"))
CYR = {v: k for k, v in LAT.items()}


def swap_script(s, p=0.5):
    """Latin look-alikes for Cyrillic capitals or back, as typed on the other layout."""
    return "".join((LAT.get(c) or CYR.get(c) or c) if rnd.random() < p else c for c in s)


def dec(x, comma=True):
    t = ("%g" % x)
    return t.replace(".", ",") if comma else t


def size_sign():
    return rnd.choice(["х", "x", "х", "*", "×", " х "])


products = []  # each: dict(key, family, item_name, article, line_variants: list of (name, model))


used_articles = set()


def add(family, key, item_name, article, lines):
    # An article names one item: a repeated one is told apart as suppliers do, by a suffix.
    first = article
    while article in used_articles:
        article += rnd.choice("ABCDEFGH")
    used_articles.add(article)
    if article != first:
        shout = lambda a: a.upper().replace("-", " ")
        lines = [(n, article if m == first else shout(article) if m == shout(first) else m)
                 for n, m in lines]
    products.append(dict(family=family, key=key, item=item_name, article=article, lines=lines))


# --- cables ---
cable_types = ["ВВГнг(А)-LS", "ВВГнг(А)-FRLS", "ВВГ-Пнг(А)", "NYM", "ПВС", "КГтп-ХЛ", "АВБбШв",
               "КВВГнг(А)-LS", "ВБШв", "ППГнг(А)-HF"]
sections = [(1, 1.5), (2, 1.5), (3, 1.5), (2, 2.5), (3, 2.5), (5, 2.5), (3, 4), (5, 4), (3, 6),
            (5, 6), (4, 10), (5, 10), (4, 16), (4, 25), (4, 35), (4, 50), (4, 95)]
cable_makers = ["Кольчугино", "Севкабель", "Камкабель", "Элкаб", "Цветлит", "Conductor"]
for t in cable_types:
    maker = rnd.choice(cable_makers)
    for n, s in rnd.sample(sections, 9):
        volt = "1" if t.startswith("А") or s >= 16 else "0,66"
        item = rnd.choice([
            f"Кабель {t} {n}х{dec(s)} ок(N)-{volt} {maker}",
            f"Кабель силовой {t} {n}x{dec(s)}мм2 {volt}кВ ГОСТ",
            f"{t} {n}х{dec(s)} (ок) -{volt} кабель, бухта 100 м",
        ])
        art = f"{rnd.choice(['KB', 'КС', 'C'])}{rnd.randint(10000, 99999)}"
        model = f"{t} {n}{size_sign()}{dec(s, rnd.random() < 0.6)}"
        lines = [
            ("Кабель силовой", model),
            (f"Кабель {swap_script(t)} {n}{size_sign()}{dec(s)} мм²", ""),
            ("Кабель", f"{t.replace('(А)', 'А').replace('-', ' ')} {n}x{dec(s, False)}"),
            (f"Кабель медный {t} сечением {n}х{dec(s)}", "")]
        add("cable", (t, n, s), item, art, lines)

# --- circuit breakers ---
breaker_series = [("ВА47-29", "ИЭК", "MVA20-{p}-{a:03d}-{c}"), ("ВА47-63", "ИЭК", "MVA21-{p}-{a:03d}-{c}"),
                  ("S200", "ABB", "2CDS25{p}001R0{a:03d}{cn}"), ("iC60N", "Schneider Electric", "A9F7{cn}{p}{a:02d}"),
                  ("ВА47-100", "ИЭК", "MVA40-{p}-{a:03d}-{c}"), ("ВА 47-29М", "EKF", "mcb4729-{p}-{a:02d}{c}-pro")]
for series, brand, art_fmt in breaker_series:
    combos = [(p, a, c) for p in (1, 2, 3) for a in (6, 10, 16, 20, 25, 32, 40, 63) for c in "BCD"]
    for p, a, c in rnd.sample(combos, 14):
        cn = {"B": "5", "C": "6", "D": "7"}[c]
        art = art_fmt.format(p=p, a=a, c=c, cn=cn)
        item = rnd.choice([
            f"Выключатель автоматический {series} {p}P {a}А {c} 4,5кА {brand}",
            f"Автоматический выключатель {series} {p}п {c}{a} 6кА",
            f"Авт. выкл. {series} {p}Р {a}А х-ка {c} {brand}",
        ])
        lines = [
            ("Выключатель автоматический", f"{series} {p}P {c}{a}"),
            (f"Автоматический выключатель {swap_script(series)} {p}P {a}A хар. {c}", ""),
            ("Автомат", art if rnd.random() < 0.7 else art.upper().replace("-", " ")),
            (f"Выкл. автомат. {p}-полюсный {a}А, характеристика {c}", series)]
        add("breaker", (series, p, a, c), item, art, lines)

# --- residual current devices ---
for brand, series in [("ИЭК", "ВД1-63"), ("EKF", "ВД-100"), ("ABB", "F202 AC"), ("КЭАЗ", "ВД63")]:
    for p in (2, 4):
        for a in rnd.sample([16, 25, 32, 40, 63], 3):
            for ma in rnd.sample([10, 30, 100, 300], 2):
                art = f"MDV{rnd.randint(10, 99)}-{p}{a:02d}-{ma:03d}"
                item = f"Выключатель дифференциального тока (УЗО) {series} {p}P {a}А {ma}мА {brand}"
                lines = [("Устройство защитного отключения", f"{series} {p}Р {a}А {ma}мА"),
                         (f"УЗО {series} {p}P {a}A {ma}mA", ""),
                         ("УЗО", art)]
                add("rcd", (series, p, a, ma), item, art, lines)

# --- wiring devices ---
wd_series = [("Этюд", "Schneider Electric", "PA"), ("Валена", "Legrand", "7740"), ("Glossa", "Schneider Electric", "GSL"),
             ("Unica", "Schneider Electric", "MGU"), ("Прима", "ИЭК", "EPR"), ("Quteo", "Legrand", "7823")]
wd_types = [("Розетка", "одноместная с заземлением", "1-мест. с з/к", "2P+E"),
            ("Розетка", "двухместная с заземлением", "2-мест. с з/к", "2x2P+E"),
            ("Розетка", "с заземлением и шторками", "с з/к со шторками", "2P+E шторки"),
            ("Выключатель", "одноклавишный", "1-кл.", "1 кл."),
            ("Выключатель", "двухклавишный", "2-кл.", "2 кл."),
            ("Розетка компьютерная", "RJ45 кат.5e", "RJ-45 cat5e", "RJ45")]
colors = [("белый", "бел."), ("бежевый", "беж."), ("антрацит", "антр."), ("алюминий", "алюм.")]
for series, brand, pre in wd_series:
    for kind, full, short, code in wd_types:
        for color, cshort in rnd.sample(colors, 2):
            art = f"{pre}{rnd.randint(10, 99)}-{rnd.randint(100, 999)}{color[0].upper()}"
            mount = rnd.choice(["скрытой установки", "СУ", "открытой установки", "ОУ"])
            item = rnd.choice([f"{kind} {full} {mount} {series} {color} {brand}",
                               f"{series} {kind.lower()} {short} {color}",
                               f"{kind} {series} {code} {color}"])
            lines = [(f"{kind} {short} {cshort}", f"{series} {code}"),
                     (f"{kind} {full}, {color}, серия {series}", ""),
                     (f"{kind} {full}", art)]
            add("device", (series, kind, full, color), item, art, lines)

# --- luminaires ---
for base, brand in [("ДПО", "Navigator"), ("ДВО", "Эра"), ("ССП", "IN HOME"), ("ДСП", "Ардатов"), ("ЖКУ", "Галад"), ("SPO", "Varton")]:
    for w, k, ip in rnd.sample([(18, 4000, 20), (36, 4000, 40), (36, 6500, 40), (40, 4000, 54), (50, 5000, 65),
                                 (12, 3000, 20), (100, 5000, 67), (24, 4000, 44)], 5):
        code = f"{base}-{w}-{rnd.randint(1, 9):03d}"
        art = f"{rnd.randint(100000, 999999)}"
        item = rnd.choice([f"Светильник светодиодный {code} {w}Вт {k}K IP{ip} {brand}",
                           f"Светильник LED {code} {w} Вт {k}К IP{ip}",
                           f"{brand} светильник {code} {w}W {k}K IP{ip}"])
        lines = [("Светильник светодиодный", f"{swap_script(code)} {w}Вт"),
                 (f"Светильник светодиодный {w} Вт {k} К IP{ip}", code),
                 (f"Светильник {code}", ""),
                 ("Светильник", art)]
        add("lamp", (base, w, k, ip), item, art, lines)

# --- boxes, trays, conduits ---
for a, b, c in [(100, 100, 50), (80, 80, 50), (150, 110, 70), (75, 75, 28), (200, 150, 75), (120, 80, 50), (100, 100, 55)]:
    for ip in rnd.sample([44, 54, 55, 65], 2):
        art = f"KM{rnd.randint(40000, 49999)}"
        item = rnd.choice([f"Коробка распаячная {a}х{b}х{c} IP{ip} ИЭК", f"Коробка распределительная о/п {a}x{b}x{c} мм IP{ip}",
                           f"Коробка КМ {a}*{b}*{c} IP{ip} серая"])
        lines = [("Коробка распаечная", f"{a}x{b}x{c} IP{ip}"), (f"Коробка распаячная {a}{size_sign()}{b}{size_sign()}{c} IP{ip}", ""),
                 ("Коробка", art)]
        add("box", (a, b, c, ip), item, art, lines)
for w in (50, 100, 150, 200, 300, 400):
    for h in rnd.sample([50, 65, 80, 100], 2):
        art = f"35{rnd.randint(100, 999)}"
        item = rnd.choice([f"Лоток перфорированный {w}х{h}х3000 сталь 0,7мм оцинкованный DKC",
                           f"Лоток металлический перфорированный {w}x{h} L=3000 оц."])
        lines = [("Лоток перфорированный", f"{w}х{h}х3000"), (f"Лоток кабельный перфорированный {w}x{h} мм, L=3 м", ""),
                 ("Лоток", art)]
        add("tray", (w, h), item, art, lines)
for d in (16, 20, 25, 32, 40, 50):
    for mat, mshort in [("ПВХ", "ПВХ"), ("ПНД", "ПНД"), ("ППЛ", "полипропилен")]:
        art = f"CTG{rnd.randint(10, 30)}-{d}-K{rnd.randint(10, 99)}-{rnd.choice([50, 100])}"
        item = rnd.choice([f"Труба гофрированная {mat} d{d} с зондом ({rnd.choice([50, 100])}м) серая",
                           f"Труба гофр. {mat} с протяжкой d={d} мм"])
        lines = [("Труба гофрированная", f"{mat} d{d}"), (f"Гофротруба {mshort} диаметр {d} мм с протяжкой", ""),
                 (f"Труба гофрированная {mat} Ø{d}", "")]
        add("conduit", (d, mat), item, art, lines)

# --- plumbing and heating ---
for brand in ("Valtec", "Bugatti", "LD", "Ридан"):
    for du, inch in rnd.sample([(15, "1/2"), (20, "3/4"), (25, "1"), (32, "1 1/4"), (40, "1 1/2"), (50, "2")], 4):
        for ends in rnd.sample(["ВР-ВР", "ВР-НР", "НР-НР"], 2):
            art = f"VT.{rnd.randint(200, 299)}.N.{rnd.randint(4, 9):02d}"
            item = rnd.choice([f"Кран шаровой {brand} {inch}\" {ends} рычаг", f"Кран шаровой латунный Ду{du} {ends} {brand}"])
            lines = [("Кран шаровой латунный", f"{brand} Ду{du} {ends}"), (f"Кран шаровой {inch}\" {ends}, {brand}", ""),
                     ("Кран шаровой", art)]
            add("valve", (brand, du, ends), item, art, lines)
for d, s in [(20, 3.4), (25, 4.2), (32, 5.4), (40, 6.7), (50, 8.3), (63, 10.5)]:
    for pn in (20, 25):
        art = f"PP{pn}{d}"
        item = f"Труба полипропиленовая PN{pn} {d}х{dec(s)} (4м) {rnd.choice(['Valtec', 'Pro Aqua', 'РВК'])}"
        lines = [("Труба полипропиленовая", f"PN{pn} {d}x{dec(s, False)}"), (f"Труба ПП PN{pn} Ø{d}х{dec(s)} мм", ""),
                 ("Труба PPR", art)]
        add("pipe", (d, pn), item, art, lines)
for model in ("Base", "Monolit", "Alp"):
    for h in (350, 500):
        for n in rnd.sample([4, 6, 8, 10, 12], 3):
            art = f"R{model[:2].upper()}{h}{n:02d}"
            item = f"Радиатор биметаллический Rifar {model} {h} {n} секций"
            lines = [("Радиатор биметаллический", f"Rifar {model} {h}/{n}"), (f"Радиатор биметалл. Рифар {model} {h}, {n} секц.", ""),
                     ("Радиатор", art)]
            add("radiator", (model, h, n), item, art, lines)

# --- ventilation, fire alarm, networks, small parts ---
for d in (100, 125, 160, 200, 250, 315):
    art = f"VK{d}"
    add("fan", ("fan", d), f"Вентилятор канальный круглый ВКК-{d} Вентс", art,
        [("Вентилятор канальный", f"ВКК-{d}"), (f"Вентилятор канальный для круглых каналов d{d}", ""), ("Вентилятор", art)])
    for l in (500, 1000):
        art = f"DK{d}-{l}"
        add("duct", ("duct", d, l), f"Воздуховод круглый оцинкованный d{d} L={l} мм 0,5мм", art,
            [("Воздуховод круглый", f"d{d} L{l}"), (f"Воздуховод оцинк. Ø{d}, длина {l} мм", ""), ("Воздуховод", art)])
for w, h in [(200, 100), (300, 150), (400, 200), (500, 250), (600, 300)]:
    art = f"AMN{w}{h}"
    add("grille", (w, h), f"Решетка вентиляционная АМН {w}х{h} алюминий", art,
        [("Решетка вентиляционная", f"АМН {w}*{h}"), (f"Решётка АМН {w}х{h}", ""), ("Решетка", art)])
for code, kind in [("ИП 212-141", "дымовой"), ("ИП 212-45", "дымовой"), ("ИП 103-5/1", "тепловой"), ("ИП 101-1А", "тепловой"),
                   ("ИПР 513-10", "ручной"), ("ИП 212-64", "дымовой адресный")]:
    art = f"FA{rnd.randint(1000, 9999)}"
    add("fire", code, f"Извещатель пожарный {kind} {code} Рубеж", art,
        [("Извещатель пожарный", code.replace(" ", "-")), (f"Извещатель {kind} {code}", ""), ("Извещатель", art)])
for l in (0.5, 1, 2, 3, 5):
    for cat in ("5e", "6"):
        art = f"PC-UTP-RJ45-Cat{cat}-{dec(l, False)}m"
        add("patch", (l, cat), f"Патч-корд U/UTP кат.{cat} RJ45-RJ45 {dec(l)} м серый", art,
            [("Патч-корд", f"UTP cat.{cat} {dec(l)}м"), (f"Патч-корд UTP категории {cat} длиной {dec(l)} м", ""), ("Патч-корд", art)])
for s, l in [(2.5, 100), (3.6, 150), (3.6, 200), (4.8, 250), (4.8, 300), (7.6, 400)]:
    for color in ("черная", "белая"):
        art = f"CT{dec(s, False).replace('.', '')}{l}{color[0].upper()}"
        add("tie", (s, l, color), f"Хомут-стяжка кабельная {dec(s)}х{l} мм нейлон {color} (100 шт)", art,
            [("Стяжка кабельная", f"{dec(s)}x{l} {color}"), (f"Стяжка нейлоновая {dec(s)}*{l}, {color}", ""), ("Стяжка", art)])
for sec in (6, 10, 16, 25, 35, 50, 70, 95):
    for bolt in rnd.sample([6, 8, 10, 12], 2):
        art = f"UNL{sec}-{bolt}"
        add("lug", (sec, bolt), f"Наконечник медный луженый ТМЛ {sec}-{bolt}-{rnd.choice([6, 8, 9, 11])}", art,
            [("Наконечник кабельный", f"ТМЛ {sec}-{bolt}"), (f"Наконечник ТМЛ {sec} мм² под болт М{bolt}", ""), ("Наконечник", art)])
for n, ip in [(12, 31), (24, 31), (36, 40), (48, 31), (8, 65), (18, 54)]:
    for mount in ("ЩРН", "ЩРВ"):
        art = f"MKP{rnd.randint(10, 99)}-{'N' if mount == 'ЩРН' else 'V'}-{n:02d}"
        where = "навесной" if mount == "ЩРН" else "встраиваемый"
        add("board", (mount, n, ip), f"Щит распределительный {where} {mount}-{n}з IP{ip} ({n} модулей) ИЭК", art,
            [("Щит распределительный", f"{mount}-{n} IP{ip}"), (f"Корпус {where} пластиковый на {n} модулей IP{ip}", ""),
             ("Бокс", art)])

# --- the files ---
rnd.shuffle(products)
# Lines with no right item: the variant is left out of the price list (its neighbours stay).
missing = set(rnd.sample(range(len(products)), len(products) // 8))
prices, lines, truth = [], [], []
next_id = 1000
for i, p in enumerate(products):
    p["id"] = ""
    if i not in missing:
        p["id"] = str(next_id)
        next_id += rnd.randint(1, 7)
        prices.append((p["id"], p["item"], p["article"] if rnd.random() < 0.96 else "",
                       dec(rnd.randint(10, 90000) / 10), rnd.choice(["RUB", "RUB", "USD", "EUR"])))
units = {"cable": "м", "conduit": "м", "pipe": "м", "duct": "шт", "tie": "уп"}
line_no = 1
for p in products:
    # Missing variants and a third of the others make one line; the rest one or two.
    count = 1 if not p["id"] else rnd.choice([1, 1, 2])
    for name, model in rnd.sample(p["lines"], count):
        if not model and rnd.random() < 0.3:
            name = name.upper()
        lines.append((str(line_no), name, model, units.get(p["family"], "шт"), str(rnd.randint(1, 300))))
        truth.append((str(line_no), p["id"]))
        line_no += 1
# Things a design calls for that no supplier here sells.
for name, model in [("Насос циркуляционный", "UPS 25-40 180"), ("Счетчик электроэнергии", "Меркурий 230 ART-01"),
                    ("Трансформатор тока", "ТТИ-А 200/5А"), ("Контактор модульный", "КМ63 2NO 25А"),
                    ("Датчик движения", "ДД 019 белый"), ("Стабилизатор напряжения", "АСН-5000/1-Ц"),
                    ("Источник бесперебойного питания", "SKAT-UPS 1000"), ("Кабель-канал", "40х25 белый"),
                    ("Провод заземления", "ПуГВ 1х6 желто-зеленый"), ("Фитинг пресс", "тройник 16"),
                    ("Огнезащитная пена", "Nullifire FF197"), ("Клапан обратный", "Ду25 пружинный")]:
    lines.append((str(line_no), name, model, "шт", "1"))
    truth.append((str(line_no), ""))
    line_no += 1
rnd.shuffle(prices)

os.makedirs(out, exist_ok=True)


def write(name, header, rows):
    with open(os.path.join(out, name), "w", encoding="utf-8", newline="") as f:
        w = csv.writer(f, delimiter=";", lineterminator="\n")
        w.writerow(header)
        w.writerows(rows)


write("prices.csv", ["id", "name", "article", "price", "currency"], prices)
write("lines.csv", ["line", "name", "model", "unit", "quantity"], lines)
write("truth.csv", ["line", "id"], truth)
print(f"{len(prices)} items, {len(lines)} lines, {sum(1 for _, i in truth if not i)} without a right item")
