/*
 * Table-driven checks of the matching module. A text is folded and its attributes read; then a
 * test shows one attribute through describe, compares two readings into matched, clash and open
 * counts, or compares the text left over after reading. Maker and series names are checked by
 * collecting names from a price-list text with namesGiven and looking for them in a line with
 * knownNames or seriesNamed. The last tests build a PriceIndex from a few items, call build, then
 * ask match for the item a line fills or candidates for ranked items with their counts.
 */
#include <QtTest>

#include "assembly/match_attributes.h"
#include "assembly/matching.h"

using matching::Attr;
using matching::PriceIndex;

namespace {

// Every test that reads attributes goes through this, so each reading starts from folded text.
matching::Attributes read(const QString& text) {
    return matching::readAttributes(matching::folded(text));
}

}  // namespace

// What the matcher reads from the ways suppliers and designers write, family by family.
class MatchAttributesTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void reads_data() {
        // The key is an Attr passed as int, so the data table needs no metatype for the enum; an
        // empty shown means nothing was read for that key.
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("shown");  // describe() of all values of the key
        // cables and wires
        QTest::newRow("mark with (А)") << "Кабель ВВГнг(А)-LS 3х2,5" << int(Attr::Mark)
                                       << "марка ВВГнг-LS";
        // The middle letter and the x are Latin, yet the mark is read the same as the Cyrillic
        // spelling with (А) above.
        QTest::newRow("mark glued, Latin look-alikes") << "ВBГнгLS 3x2.5" << int(Attr::Mark)
                                                       << "марка ВВГнг-LS";
        QTest::newRow("mark apart") << "КПС нг(А)-FRLS 4 х 2 х 1,5" << int(Attr::Mark)
                                    << "марка КПСнг-FRLS";
        // LSLTx is shown split as LS-LTx, so the two suffixes are read as separate parts of the
        // mark.
        QTest::newRow("mark LSLTx") << "ВВГнг(A)-LSLTx 1*1,5" << int(Attr::Mark)
                                    << "марка ВВГнг-LS-LTx";
        // The star between cores and section is shown as x, and the comma decimal is kept.
        QTest::newRow("cores and section, star") << "ВВГ 3*2,5" << int(Attr::Size) << "3x2,5";
        QTest::newRow("cores plus earth") << "ВВГнг 4x50+1x25 мк(N)" << int(Attr::Size)
                                          << "4x50+1x25";
        // Kilovolts are turned into volts: 1 кВ is shown as 1000 В.
        QTest::newRow("voltage kV") << "ВВГнгLS 4x10ок-1 кВ" << int(Attr::Voltage) << "1000 В";
        QTest::newRow("wire colour by letter") << "ПуГВ 1 х 6 Кч" << int(Attr::Colour)
                                               << "коричневый";
        // breakers, RCDs, RCBOs
        QTest::newRow("C16 is curve") << "Автомат ВА47-29 1P C16" << int(Attr::Curve)
                                      << "характеристика C";
        // The same C16 gives both keys: its letter is the curve C and its number the current 16 А.
        QTest::newRow("C16 is current") << "Автомат ВА47-29 1P C16" << int(Attr::Current)
                                        << "16 А";
        QTest::newRow("D25 is curve D, not a diameter") << "Выкл.авт. ВА47-29 1пол. D25"
                                                        << int(Attr::Curve) << "характеристика D";
        // The current comes from C1,6 as 1,6 А; the D6 inside the code ATX29-31D6C is not taken
        // for a curve with a rating.
        QTest::newRow("a code's D6 is no curve") << "Выключатель автоматический 3P C1,6 ATX29-31D6C"
                                                 << int(Attr::Current) << "1,6 А";
        // The Cyrillic В before the rating is shown as the Latin curve B.
        QTest::newRow("Cyrillic В6") << "Дифавтомат 1P+N В6 30 mA" << int(Attr::Curve)
                                     << "характеристика B";
        QTest::newRow("curve spelled") << "Автомат. выключатель 2п, 16А, хар-ка D"
                                       << int(Attr::Curve) << "характеристика D";
        // A lone B at the end, after both the rating and 4,5 kA, is still read as the curve.
        QTest::newRow("curve alone after the rating") << "Выкл. автомат. ВА47-29 1Р 40 А 4,5 kA B"
                                                      << int(Attr::Curve)
                                                      << "характеристика B";
        QTest::newRow("poles 4п") << "УЗО 4п 25А 30мА" << int(Attr::Poles) << "4P";
        QTest::newRow("poles 1P+N") << "АВДТ 1P+N C16" << int(Attr::Poles) << "1P+N";
        // 1пол. with +N is read the same as 1P+N.
        QTest::newRow("poles 1пол.+N") << "Выкл.авт. ВА47-29 1пол.+N C25" << int(Attr::Poles)
                                       << "1P+N";
        // A pole count in words, трехполюсный, gives 3P.
        QTest::newRow("poles in words") << "Автомат трехполюсный 20А" << int(Attr::Poles) << "3P";
        QTest::newRow("poles dashed") << "Автомат 1-полюсный 40А" << int(Attr::Poles) << "1P";
        // 0,03А is shown in milliamperes as 30 мА, while the 40А beside it stays the current.
        QTest::newRow("sensitivity in amperes") << "УЗО 2P 40А 0,03А AC" << int(Attr::Sensitivity)
                                                << "30 мА";
        QTest::newRow("sensitivity in mA") << "УЗО 2P 40А 30 mA AC" << int(Attr::Sensitivity)
                                           << "30 мА";
        QTest::newRow("type after sensitivity") << "УЗО 2P 40А 30мА АС" << int(Attr::RcdType)
                                                << "тип AC";
        QTest::newRow("type A named") << "АВДТ 1P+N C16 100 mA тип А" << int(Attr::RcdType)
                                      << "тип A";
        QTest::newRow("breaking capacity") << "Автомат 1P C16 4,5 кА" << int(Attr::Breaking)
                                           << "4,5 кА";
        // No kind word is written; the cable mark alone makes the kind кабель.
        QTest::newRow("a mark alone is a cable") << "ВВГнг(А)-LSLTx-5х95-1" << int(Attr::Kind)
                                                 << "кабель";
        QTest::newRow("breaker kind, words reversed") << "Авт. выкл. 3пол. 10A х-ка C"
                                                      << int(Attr::Kind)
                                                      << "выключатель автоматический";
        QTest::newRow("breaker kinds") << "Автоматический выключатель 1P 16А" << int(Attr::Kind)
                                       << "выключатель автоматический";
        // The text also holds автоматический выключатель, but дифференциального тока makes the
        // kind АВДТ rather than a breaker.
        QTest::newRow("RCBO kind over breaker")
            << "Автоматический выключатель дифференциального тока 1P+N C16" << int(Attr::Kind)
            << "АВДТ";
        QTest::newRow("RCD kind") << "Выключатель дифф. тока 4п 32А" << int(Attr::Kind) << "УЗО";
        // wiring devices
        QTest::newRow("switch keys") << "Выключатель двухклавишный СУ белый" << int(Attr::Keys)
                                     << "клавиш 2";
        QTest::newRow("switch keys dashed") << "Выключатель 2-клавишный" << int(Attr::Keys)
                                            << "клавиш 2";
        QTest::newRow("flush mount с/у") << "Розетка 2P+E с/у" << int(Attr::Mount) << "скрытая";
        QTest::newRow("surface mount words") << "Коробка для открытой установки" << int(Attr::Mount)
                                             << "открытая";
        QTest::newRow("shortened colour") << "Рамка двухместная бел." << int(Attr::Colour)
                                          << "белый";
        QTest::newRow("colour in Latin code") << "Патч-корд Cat5e 2 м GY" << int(Attr::Colour)
                                              << "серый";
        // Глосса after серия gives no colour, so describe is empty.
        QTest::newRow("series is no colour") << "Выключатель серия Глосса" << int(Attr::Colour)
                                             << "";
        QTest::newRow("IP apart") << "Розетка IР 44" << int(Attr::Ip) << "IP44";
        QTest::newRow("channels dashed") << "Видеорегистратор IP 32-канальный"
                                         << int(Attr::Channels) << "каналов 32";
        // IP followed by a channel count is no IP rating, here and in the next row, whose text
        // also reads 32 channels above.
        QTest::newRow("IP then channels shortened") << "NVR IP 32 кан. 4 HDD" << int(Attr::Ip)
                                                    << "";
        QTest::newRow("IP then channels is no rating") << "Видеорегистратор IP 32-канальный"
                                                        << int(Attr::Ip) << "";
        QTest::newRow("places") << "Рамка 3-местная" << int(Attr::Places) << "мест 3";
        QTest::newRow("a double socket") << "Розетка двойная с з/к" << int(Attr::Places)
                                         << "мест 2";
        // Where двойная on a socket gives two places, двойной on a switch gives none.
        QTest::newRow("a double switch is its keys") << "Выключатель двойной" << int(Attr::Places)
                                                     << "";
        // patch cords
        QTest::newRow("category glued") << "Патч-корд F/UTP5e 1,0м" << int(Attr::Category)
                                        << "кат. 5e";
        QTest::newRow("category apart after the shield") << "Шнур коммутационный F/UTP 6 2000мм"
                                                         << int(Attr::Category) << "кат. 6";
        QTest::newRow("5e apart after the shield") << "Патч-корд U/UTP 5e 1 м"
                                                   << int(Attr::Category) << "кат. 5e";
        // 5 м after UTP is a length, so no category is read.
        QTest::newRow("metres after the shield are no category") << "Патч-корд UTP 5 м"
                                                                 << int(Attr::Category) << "";
        // The А of 6А belongs to the category, so no current is read; the next row reads 2000мм
        // from the same text.
        QTest::newRow("category 6A not amperes") << "Шнур коммутационный кат.6А 2000мм"
                                                 << int(Attr::Current) << "";
        QTest::newRow("length mm as metres") << "Шнур коммутационный кат.6А 2000мм"
                                             << int(Attr::Length) << "длина 2000 мм";
        // L=2м is shown as 2000 мм, so lengths in metres and millimetres meet in one unit.
        QTest::newRow("length L=") << "Патч-корд Cat5e L=2м" << int(Attr::Length)
                                   << "длина 2000 мм";
        QTest::newRow("shield") << "Патч-корд F/UTP Cat6" << int(Attr::Shield) << "F/UTP";
        QTest::newRow("unshielded in words") << "Патч-корд неэкранированный Cat6"
                                             << int(Attr::Shield) << "U/UTP";
        // luminaires and lamps
        QTest::newRow("power") << "Светильник ДПО 36Вт 4000К IP40" << int(Attr::Power) << "36 Вт";
        QTest::newRow("colour temperature") << "Лампа LED 7 ВТ 4000К" << int(Attr::ColourTemp)
                                            << "4000 К";
        QTest::newRow("lamp base") << "Лампа светодиодная A60 E27 7W" << int(Attr::LampBase)
                                   << "цоколь e27";
        // trays, conduits, boxes
        QTest::newRow("tray thickness") << "Лоток лестничного типа 200х50 мм т.1,5"
                                        << int(Attr::Thickness) << "толщина 1,5 мм";
        // The code ЛН alone gives неперфорированный.
        QTest::newRow("tray perforation code") << "Лоток ЛН 300x80 L3000" << int(Attr::Perforation)
                                               << "неперфорированный";
        QTest::newRow("conduit diameter") << "Труба гофрированная Ø20" << int(Attr::Diameter)
                                          << "диаметр 20 мм";
        QTest::newRow("conduit heavy (Т)") << "Труба ПВХ (Т) D16" << int(Attr::TubeWeight)
                                           << "тяжелая";
        // с/з is read as a probe on a conduit and, in the next row, as earth on a socket.
        QTest::newRow("conduit probe с/з") << "Труба гофр. d25 с/з" << int(Attr::Probe)
                                           << "с зондом";
        QTest::newRow("socket earth с/з") << "Розетка 1-м с/з" << int(Attr::Earth)
                                          << "с заземлением";
        QTest::newRow("box size") << "Коробка распаячная 100 х 100 х 50" << int(Attr::Size)
                                  << "100x100x50";
        QTest::newRow("panel modules") << "Щиток 12 модулей IP65" << int(Attr::Modules)
                                       << "модулей 12";
        // security, HVAC
        QTest::newRow("megapixels") << "IP-камера купольная 5Мп" << int(Attr::Megapixels)
                                    << "5 Мп";
        QTest::newRow("channels") << "Видеорегистратор 16-канальный" << int(Attr::Kind)
                                  << "видеорегистратор";
        QTest::newRow("grille size") << "Решетка вентиляционная 300*100" << int(Attr::Size)
                                     << "300x100";
        QTest::newRow("finish") << "Гайка М8 нержавеющая" << int(Attr::Finish) << "нержавеющий";
        QTest::newRow("shutters") << "Розетка 1-м с/з с защ. шторками" << int(Attr::Shutters)
                                  << "со шторками";
        QTest::newRow("TV socket") << "Розетка TV скрытой установки" << int(Attr::Kind)
                                   << "розетка телевизионная";
        QTest::newRow("turret in English") << "IP-камера turret 2MP 2,8 mm" << int(Attr::Form)
                                           << "турельный";
        QTest::newRow("навесной is surface") << "Бокс пластиковый навесной 8 мод."
                                              << int(Attr::Mount) << "открытая";
        QTest::newRow("шамп. is champagne") << "Розетка 1-м с/з скрытой проводки шамп."
                                             << int(Attr::Colour) << "шампань";
        // a device's version
        QTest::newRow("version исп.") << "Источник ИВЭПР 12/3 исп. 1" << int(Attr::Variant)
                                      << "исполнение 1";
        QTest::newRow("version вариант 02") << "Источник питания ИВЭПР-12/2 вариант 02"
                                            << int(Attr::Variant) << "исполнение 2";
        // исп.02 drops the leading zero and gives исполнение 2, even with a maker's name after it.
        QTest::newRow("version before a maker") << "ИВЭПР 12/3 исп.02 Сигма-Протект"
                                                << int(Attr::Variant) << "исполнение 2";
        // исполнения followed by a count is a plain word, not a version.
        QTest::newRow("modules after исполнения are no version")
            << "Щит встроенного исполнения 6 модулей" << int(Attr::Variant) << "";
        // a cable's voltage after a dash, the unit left out
        QTest::newRow("kV after the sheath") << "ВВГнгА-LS 3х6ок(N,PE)-0,66" << int(Attr::Voltage)
                                             << "660 В";
        QTest::newRow("kV before ГОСТ") << "Каб. ВВГнгА-FRLS 2 х 4 ок(N)-1 ГОСТ 31996-2012"
                                        << int(Attr::Voltage) << "1000 В";
        QTest::newRow("kV after the section") << "ВBГнгLS 2x1,5-1" << int(Attr::Voltage)
                                              << "1000 В";
        // The same dash and number on a clamp give no voltage: the unitless reading holds for
        // cables.
        QTest::newRow("no kV outside cables") << "Хомут 300х3,6-1" << int(Attr::Voltage) << "";
        // network switches
        QTest::newRow("unmanaged") << "Коммутатор неуправляемый 8 портов" << int(Attr::Form)
                                   << "неуправляемый";
        QTest::newRow("web-managed") << "Коммутатор web-управляемый 8-портовый" << int(Attr::Form)
                                     << "web-управляемый";
        // SMART in capitals is read as web-managed.
        QTest::newRow("SMART is web-managed") << "КОММУТАТОР SMART 8 ПОРТОВ" << int(Attr::Form)
                                              << "web-управляемый";
        QTest::newRow("with web management") << "Коммутатор с web-управлением 8 портов"
                                             << int(Attr::Form) << "web-управляемый";
    }
    // Each row shows only the chosen key, so other keys read from the same text do not affect it.
    void reads() {
        QFETCH(QString, text);
        QFETCH(int, key);
        QFETCH(QString, shown);
        QCOMPARE(matching::describe(read(text), Attr(key)), shown);
    }

    // A line against an item: which attributes match, clash or stay open.
    void compares_data() {
        // Counts of attributes. Open counts those the line states and the item leaves unsaid.
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("item");
        QTest::addColumn<int>("matched");
        QTest::addColumn<int>("clashes");
        QTest::addColumn<int>("open");
        QTest::newRow("16 А is C16") << "Автомат 1P 16А хар. C"
                                     << "Выкл.авт. ВА47-29 1пол. C16" << 4 << 0 << 0;
        // Changing only C16 to C25 moves one attribute from matched to clashes: 4/0/0 becomes
        // 3/1/0.
        QTest::newRow("16 А against 25 А") << "Автомат 1P 16А хар. C"
                                           << "Выкл.авт. ВА47-29 1пол. C25" << 3 << 1 << 0;
        // 30 mA and 0,03А meet, so all five attributes match; with 0,01А in the next row one of
        // them clashes.
        QTest::newRow("30 мА is 0,03 А") << "УЗО 4п 25А 30 mA AC"
                                         << "УЗО ВД1-63 4ПОЛ. 25 A 0,03А ТИП АС" << 5 << 0 << 0;
        QTest::newRow("30 мА against 10 мА") << "УЗО 4п 25А 30 mA AC"
                                             << "УЗО ВД1-63 4ПОЛ. 25 A 0,01А ТИП АС" << 4 << 1 << 0;
        QTest::newRow("type AC against A") << "УЗО 4п 25А 30 mA AC"
                                           << "УЗО ВД1-63 4П 25 A 30мА тип А" << 4 << 1 << 0;
        QTest::newRow("LS against FRLS") << "Кабель ВВГнг(А)-LS 3х2,5"
                                         << "Кабель ВВГнг(А)-FRLS 3х2,5" << 2 << 1 << 0;
        // The item's mark gives it the kind кабель, so the missing kind word costs nothing and
        // three attributes match.
        QTest::newRow("item with a mark and no kind word") << "Кабель ВВГнг(А)-LS 3х2,5"
                                                           << "ВВГнг(А)-LS 3х2,5 ГОСТ" << 3 << 0
                                                           << 0;
        QTest::newRow("(А) left out") << "Кабель ВВГнг(А)-LS 3х2,5"
                                      << "Каб. ВВГнгLS 3x2,5 мм²" << 3 << 0 << 0;
        // 300х3,6 and 3,6x300 are the same size written in another order.
        QTest::newRow("size other order") << "Хомут нейлоновый 300х3,6 черный"
                                          << "Хомут кабельный 3,6x300 мм черный" << 3 << 0 << 0;
        // A tray size that carries its length 3000 meets 600х100 without a clash.
        QTest::newRow("tray size with its length") << "Лоток перфорированный 600х100"
                                                   << "Лоток перфорированный 600x100x3000" << 3
                                                   << 0 << 0;
        // 3x4+1x2,5 against 3x4 is a clash, not a match on the common part.
        QTest::newRow("cores plus earth are no subset") << "Кабель ВВГ 3x4+1x2,5"
                                                        << "Кабель ВВГ 3x4" << 2 << 1 << 0;
        QTest::newRow("1000 мм is 1 м") << "Патч-корд U/UTP cat.5e 1000мм серый"
                                        << "Патч-корд U/UTP Cat5e 1 м серый" << 5 << 0 << 0;
        QTest::newRow("4P is not 3P") << "Автомат 4P C3"
                                        << "Выключатель автоматический ВА 47-63 3P 3А (C)" << 3 << 1
                                        << 0;
        // Colour stated in the line but not in the item is counted open. In the next row the
        // colour is only in the item, and nothing is counted for it.
        QTest::newRow("colour left unsaid") << "Розетка двухместная с/у белая"
                                            << "Розетка 2-местная СУ" << 3 << 0 << 1;
        QTest::newRow("colour open in the line is free") << "Розетка двухместная с/у"
                                                         << "Розетка 2-местная СУ белая" << 3 << 0
                                                         << 0;
        // Both are two-place, but frame against socket is a kind clash, leaving one match.
        QTest::newRow("kind: frame is no socket") << "Рамка двухместная"
                                                  << "Розетка двухместная" << 1 << 1 << 0;
        QTest::newRow("kind: tee is no tray") << "Лоток 150х80" << "Тройник 150х80 оцинк." << 1
                                              << 1 << 0;
        // горячеоцинкованный is a finish of its own and clashes with оцинкованный.
        QTest::newRow("hot-dip in one word is not galvanized") << "Лоток лестничный 200х50 оцинкованный"
            << "Лоток лестничного типа 200х50 горячеоцинкованный" << 3 << 1 << 0;
        QTest::newRow("perforated against not") << "Лоток неперфорированный 150х80"
                                                << "Лоток перфорированный 150x80" << 2 << 1 << 0;
        QTest::newRow("version 1 against 2") << "Источник ИВЭПР 12/3 исп. 1"
                                             << "Источник ИВЭПР-12/3 вариант 2 (12В, 3А)" << 1
                                             << 1 << 0;
        // The item states no version, so version 1 in the line neither clashes nor counts as open,
        // unlike the colour above.
        QTest::newRow("version unsaid is free") << "Источник ИВЭПР 12/3 исп. 1"
                                                << "Источник ИВЭПР-12/3 (12В, 3А)" << 1 << 0 << 0;
        // The line's unitless -1 voltage has nothing to meet in the item and is not counted; the
        // next row gives the item 0,66 кВ and gets the clash.
        QTest::newRow("cable voltage unsaid is free") << "Кабель ВВГнгLS 2x1,5-1"
                                                      << "Кабель ВВГнг(А)-LS 2х1,5" << 3 << 0 << 0;
        QTest::newRow("1 kV against 0,66 kV") << "ВBГнгLS 2x1,5-1"
                                              << "Каб. ВВГ нг(А)-LS 2*1,5(ок)(N)-0,66 кВ" << 3
                                              << 1 << 0;
        QTest::newRow("managed against unmanaged") << "Коммутатор управляемый 8 портов PoE"
                                                   << "Коммутатор unmanaged 8 порт. PoE" << 3 << 1
                                                   << 0;
        // накладной is read as the same surface mounting as открытой установки.
        QTest::newRow("surface is накладной") << "Выключатель одноклавишный открытой установки"
                                              << "Выключатель 1-клавишный накладной" << 3 << 0
                                              << 0;
    }
    // What is left to be weighed by likeness once the attributes are read: no standard's
    // reference and no unit of a section, which one supplier writes and another does not.
    void leftover_data() {
        // Both sides go through normalized before comparing, so the expected rest need only agree
        // up to what normalized evens out; the rows expect lower-case words.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("left");
        QTest::newRow("ГОСТ with its year") << "Кабель ВВГ 3x25 ГОСТ 31996-2012 мк"
                                            << "кабель мк";
        QTest::newRow("ГОСТ Р") << "Кабель ГОСТ Р 53769-2010 силовой" << "кабель силовой";
        QTest::newRow("ТУ with letters") << "Провод ТУ 16.К71-310-2001 гибкий" << "провод гибкий";
        QTest::newRow("section unit glued") << "Провод 1х2х0,35мм2 огнестойкий" << "провод огнестойкий";
        QTest::newRow("section unit in words") << "Провод 1х2х0,35 кв. мм огнестойкий"
                                            << "провод огнестойкий";
        // ГОСТ with no number after it is kept as a word, as is ТУ in the next row.
        QTest::newRow("ГОСТ alone stays") << "Хомут ГОСТ нейлоновый" << "хомут гост нейлоновый";
        QTest::newRow("a ТУ word is no reference") << "Кабель ТУ нг" << "кабель ту нг";
    }
    // leftover is given the folded text together with the attributes read from it, and returns the
    // rest as a UTF-16 string.
    void leftover() {
        QFETCH(QString, text);
        QFETCH(QString, left);
        const std::u16string f = matching::folded(text);
        const QString rest = QString::fromStdU16String(matching::leftover(f, read(text)));
        QCOMPARE(matching::normalized(rest), matching::normalized(left));
    }

    void compares() {
        QFETCH(QString, line);
        QFETCH(QString, item);
        QFETCH(int, matched);
        QFETCH(int, clashes);
        QFETCH(int, open);
        const matching::AttrFit fit = matching::compareAttributes(read(line), read(item));
        QCOMPARE(fit.clashes, clashes);
        QCOMPARE(fit.matched, matched);
        QCOMPARE(fit.open, open);
    }

    // Makers and series named in the price list are known however a line spells them.
    void makers_data() {
        QTest::addColumn<QString>("given");  // as a price list writes it
        QTest::addColumn<QString>("written");
        // Whether the line is found to name a maker taken from the given text.
        QTest::addColumn<bool>("same");
        QTest::newRow("Cyrillic and Latin") << "Коробка ТМ «TEKORON»" << "Текорон" << true;
        QTest::newRow("mixed letters") << "Коробка \"ТЕКОRОN\"" << "TEKORON" << true;
        // Latin tech is met by Cyrillic текх, and in the next row x by кс.
        QTest::newRow("tech and текх") << "Патч-корд «RADITECH»" << "Радитекх" << true;
        QTest::newRow("x and кс") << "Выкл. \"ATOMEX\"" << "Атомекс" << true;
        QTest::newRow("two words") << "Кабель (КЗ «Кабель-Центр»)" << "Кабель-Центр" << true;
        // Атомет differs from Атомекс in its ending, so no maker is found.
        QTest::newRow("other maker") << "Выкл. \"ATOMEX\"" << "Атомет" << false;
        // A name written all in lower case is not taken for the quoted name.
        QTest::newRow("lower-case word is no name") << "Коробка «Светоч»" << "светоч" << false;
        // The written side spells the name with Cyrillic letters that look like the Latin ones,
        // given as escapes.
        QTest::newRow("line's look-alikes in Cyrillic")
            << "Выкл. авт. TM \"VEKTORTECH\"" << "ТМ \"V\u0415K\u0422\u041ER\u0422\u0415\u0421\u041D\"" << true;
        // A quoted word that is a kind word gives no maker, even in capitals.
        QTest::newRow("a kind's word in capitals is no name")
            << "Шнур \"Коммутационный\" ТМ «Ортекс»" << "ШНУР КОММУТАЦИОННЫЙ" << false;
        // Nika and Ника meet letter by letter; Нота in the next row does not.
        QTest::newRow("a short name by all its letters") << "Выключатель «Nika»" << "Ника"
                                                          << true;
        QTest::newRow("short names apart") << "Выключатель «Nika»" << "Нота" << false;
        // The letter after the dash is part of the name: Сполох-Т meets Сполох-Т but not Сполох-С.
        QTest::newRow("a letter after a dash is the name's")
            << "Табло \"Сполох-Т\" ВЫХОД 24В" << "Оповещатель «Сполох-Т» 24В" << true;
        QTest::newRow("another letter after a dash is another name")
            << "Табло \"Сполох-Т\" ВЫХОД 24В" << "Оповещатель «Сполох-С» 24В" << false;
    }
    // namesGiven fills known from the UTF-8 text, and the list is sorted before use; knownNames
    // then sets Maker in a when it finds one of those names in the line.
    void makers() {
        QFETCH(QString, given);
        QFETCH(QString, written);
        QFETCH(bool, same);
        std::vector<quint64> known;
        matching::namesGiven(given.toUtf8(), known);
        std::sort(known.begin(), known.end());
        // As the matcher does: the text is read first, then looked at for names.
        matching::Attributes a = read(written);
        matching::knownNames(written, known, a);
        QCOMPARE(a.has(Attr::Maker), same);
    }

    // A series named after «серия» is a name the item must state, known to the list or not.
    void seriesNamed_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("named");
        QTest::newRow("серия and a name") << "Выключатель белый серия Глосса" << true;
        QTest::newRow("серии in Latin") << "Рамка серии Optima" << true;
        // A lower-case word after серия is description, not a name.
        QTest::newRow("lower case is description") << "Выключатель серия для дома" << false;
        QTest::newRow("no series word") << "Выключатель Глосса" << false;
    }
    // The raw text is passed, not folded, since the capital letter of the name decides; a starts
    // empty, so only seriesNamed can set Maker here.
    void seriesNamed() {
        QFETCH(QString, text);
        QFETCH(bool, named);
        matching::Attributes a;
        matching::seriesNamed(text, a);
        QCOMPARE(a.has(Attr::Maker), named);
    }
    // Neither item is of series Кварта. The line's series is counted missing on the top candidate
    // and nothing fills, though candidates are still offered.
    void unknownSeriesStaysOpen() {
        PriceIndex index;
        index.add("Выключатель 1-клавишный с/у «Лира» (бежевый)", "L1");
        index.add("Выключатель 1-клавишный с/у (бежевый) серия Вега", "V1");
        QVERIFY(index.build());
        const auto v = index.match(u"Выключатель одноклавишный скрытой установки бежевый",
                                   u"серия Кварта");
        QVERIFY(!v.fill);
        QVERIFY(!v.offered.empty());
        QVERIFY(v.offered[0].missing > 0);
    }

    // Codes and names a line gives, against a small list: what fills, if anything.
    void codesAndNames_data() {
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("model");
        QTest::addColumn<int>("filled");  // -1: none
        QTest::newRow("a series written apart is another series")
            << QStringList{"BM-381 3пол. C25 10кА автомат выключатель автоматический"}
            << "Автоматический выключатель 3п, 25A, хар. C, 10 кА" << "ВМ  386" << -1;
        // МРПИ 10 written apart fills the d10 item, not МРПИ-15.
        QTest::newRow("a series apart meets its letters and number apart")
            << QStringList{"Металлорукав в ПВХ изоляции МРПИ-15 ATOMLINE",
                           "Металлорукав в ПВХ изоляции МРПИ d10 ATOMLINE"}
            << "Металлорукав в ПВХ оболочке д.10 мм" << "МРПИ 10" << 1;
        QTest::newRow("ВД1 is not ВД-100")
            << QStringList{"Выключатель дифференциального тока (УЗО) ВД-100 4P 32А 10мА"}
            << "Устройство защитного отключения" << "ВД1-63 4Р 32А 10мА" << -1;
        // The model ВА47-29 fills the one ВА47-29 item.
        QTest::newRow("ВА47 stands in ВА47-29")
            << QStringList{"Выключатель автоматический ВА47-29 1P 16А C"}
            << "Автоматический выключатель 1п, 16А, хар. C" << "ВА47-29" << 0;
        QTest::newRow("a Latin letter and three digits are a series")
            << QStringList{"Выключатель дифференциального тока (УЗО) ВД63 4P 63А 300мА"}
            << "Устройство защитного отключения" << "F202 AC 4Р 63А 300мА" << -1;
        QTest::newRow("a model of one code the item lacks")
            << QStringList{"Выключатель двухклавишный «Классик» с/у белый"}
            << "Выключатель двухклавишный скрытой проводки белый" << "76310016" << -1;
        QTest::newRow("a series by the sound of an item's word")
            << QStringList{"Розетка двухместная с заземлением СУ Этюд белый",
                           "Розетка двухместная с заземлением СУ Unica белый"}
            << "РОЗЕТКА ДВУХМЕСТНАЯ С ЗАЗЕМЛЕНИЕМ, БЕЛЫЙ, СЕРИЯ UNICA" << "" << 1;
        QTest::newRow("ВА47-29 is not ВА47-100")
            << QStringList{"Автоматический выключатель ВА47-100 1п D40 6кА"}
            << "Автоматический выключатель BA47-29 1P 40A хар. D" << "" << -1;
        QTest::newRow("a name in the model that a candidate holds")
            << QStringList{"Валена розетка компьютерная RJ-45 cat5e белый",
                           "Glossa розетка компьютерная RJ45 кат.5e белый"}
            << "Розетка компьютерная RJ-45 cat5e бел." << "Glossa RJ45" << 1;
        // ГОСТ 7399-97 in the model does not pull toward item 1, which carries it. Item 0 fills,
        // since its ПВС 5×4 agrees with the line's 5х4.
        QTest::newRow("a standard in the model is no name")
            << QStringList{"Провод Балткабель черн. ПВС 5×4 мм²",
                           "Провод ПВС 3х1,5 черный ГОСТ 7399-97"}
            << "Провод ПВС 5х4мм² Ч" << "ГОСТ 7399-97" << 0;
        // The line asks for shutters and the item does not state them, so nothing fills.
        QTest::newRow("shutters the item does not state")
            << QStringList{"Розетка одноместная с заземлением СУ Quteo бежевый"}
            << "Розетка с заземлением и шторками, бежевый, серия Quteo" << "" << -1;
        // исп. 1 in the model picks item 1, вариант 1, over вариант 2.
        QTest::newRow("the version the line names")
            << QStringList{"Источник питания резервированный ИВЭПР-12/3 вариант 2 (12В, 3А)",
                           "Источник питания резервированный ИВЭПР-12/3 вариант 1 (12В, 3А)"}
            << "Источник бесперебойного питания 12В, 3А" << "ИВЭПР 12/3 исп. 1" << 1;
        // Сигнал-Т fills item 1 rather than the Сполох-Т item.
        QTest::newRow("a quoted name with a letter after a dash")
            << QStringList{"Табло \"Сполох-Т\" ВЫХОД 24В",
                           "Оповещатель световой (табло) \"Сигнал-Т\" ВЫХОД 24 В"}
            << "Оповещатель световой «Сигнал-Т» 24В" << "" << 1;
    }
    void codesAndNames() {
        QFETCH(QStringList, items);
        QFETCH(QString, name);
        QFETCH(QString, model);
        QFETCH(int, filled);
        PriceIndex index;
        // Items are added with an empty code. fill is an index into items, and value_or turns no
        // fill into -1.
        for (const QString& item : items) index.add(item.toUtf8(), {});
        QVERIFY(index.build());
        QCOMPARE(index.match(name, model).fill.value_or(-1), filled);
    }

    // A maker the line names, against an item naming another, clashes; an item naming
    // only the maker, where the line names the series too, leaves the series open.
    void makersCompared() {
        PriceIndex index;
        index.add("Выключатель 1-клавишный с/у «Лира» (белый) ТМ \"Zodiline\"", "Z1");
        index.add("Выключатель 1-клавишный с/у «Лира» (белый) ТМ \"Pulsika\"", "P1");
        index.add("Выключатель 1-клавишный (белый) ТМ «ZODILINE»", "Z2");
        QVERIFY(index.build());
        // The line names «ZODILINE» and the series Лира. Item 0 ranks first with no clash, though
        // it writes the maker as Zodiline; three items give three candidates under the limit of 5.
        const auto found = index.candidates(u"Выключатель одноклавишный скрытой установки белый",
                                            u"«ZODILINE» Лира", 5);
        QVERIFY(found.size() == 3);
        QCOMPARE(found[0].item, 0);
        QCOMPARE(found[0].clashes, 0);
        for (const auto& c : found) {
            if (c.item == 1) QCOMPARE(c.clashes, 1);
            // The series unsaid, and the mounting.
            if (c.item == 2) QVERIFY(c.clashes == 0 && c.missing == 1 && c.open == 2);
        }
    }
};


// Runs the slots in order with a QCoreApplication, no GUI.
QTEST_GUILESS_MAIN(MatchAttributesTest)
#include "tst_match_attributes.moc"
