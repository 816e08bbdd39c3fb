/*
 * Reads the attributes of a product out of a line of text in the one form (its kind, a cable mark,
 * ratings with their units, sizes, colours, mounting and other trade words), compares the
 * attributes of a line with those of a catalogue item, and recognises makers' names by how they
 * sound. Every lookup goes through one set of tables built from the constant arrays below on first
 * use. readAttributes lexes the text once and reads it in a fixed order: the kind, cable marks,
 * numbers with what surrounds them, then the remaining table words; a used flag on each lexeme
 * stops two readers from taking the same word. Each value keeps its span in the text, so leftover
 * can blank what was read, and knownNames can skip words already read before it adds makers by
 * sound hash. compareAttributes then counts matched, open, missing and clashing keys, and describe
 * renders values for display.
 */
#include "assembly/match_attributes.h"

#include <QChar>
#include <QStringList>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "assembly/matching.h"

namespace matching {

namespace {

// --- the tables: how the trade names things ---
//
// A pattern is words separated by blanks, written as people write them (the one form is
// taken when the tables are first used). A word matches a word of the text that equals it
// or adds one of the usual endings («бел» matches «белый», «белая», «бел.»), or, written
// with a final «*», any word it begins («перфор*»).

struct WordEntry {
    // The attribute this writing sets. Tables turns a kind entry's value into its kind number; any
    // other entry keeps its value in the one form for comparing and its written value for display.
    Attr key;
    const char16_t* value;    // canonical value (for a kind: the kind's name, shown as is)
    const char16_t* pattern;  // words, blanks between
    const char16_t* onlyFor = nullptr;  // the kind this writing means this in, if any
};

// Kinds of product. The earliest kind named in a text is its kind; of two starting at the
// same word the longer writing wins («выключатель автоматический» over «выключатель»).
const WordEntry kKinds[] = {
    // breakers, RCDs, RCBOs
    {Attr::Kind, u"выключатель автоматический", u"выключатель автоматический"},
    {Attr::Kind, u"выключатель автоматический", u"автоматический выключатель"},
    {Attr::Kind, u"выключатель автоматический", u"автомат выключатель"},
    {Attr::Kind, u"выключатель автоматический", u"автомат"},
    {Attr::Kind, u"выключатель автоматический", u"выкл* авт*"},
    {Attr::Kind, u"выключатель автоматический", u"авт* выкл*"},
    {Attr::Kind, u"выключатель автоматический", u"выключатель авт*"},
    {Attr::Kind, u"выключатель автоматический", u"автоматы"},
    {Attr::Kind, u"АВДТ", u"авдт"},
    {Attr::Kind, u"АВДТ", u"дифавтомат*"},
    {Attr::Kind, u"АВДТ", u"диф автомат*"},
    {Attr::Kind, u"АВДТ", u"дифф автомат*"},
    {Attr::Kind, u"АВДТ", u"автоматический выключатель дифференциального"},
    {Attr::Kind, u"АВДТ", u"автоматический выключатель дифф*"},
    {Attr::Kind, u"АВДТ", u"выключатель автоматический дифференциального"},
    {Attr::Kind, u"АВДТ", u"автомат дифференциального"},
    {Attr::Kind, u"АВДТ", u"дифференциальный автомат*"},
    {Attr::Kind, u"АВДТ", u"выкл* авт* диф*"},
    {Attr::Kind, u"АВДТ", u"автомат* выкл* диф*"},
    {Attr::Kind, u"АВДТ", u"выкл* автомат* диф*"},
    {Attr::Kind, u"УЗО", u"узо"},
    {Attr::Kind, u"УЗО", u"вдт"},
    {Attr::Kind, u"УЗО", u"выключатель дифференциального"},
    {Attr::Kind, u"УЗО", u"выключатель дифф*"},
    {Attr::Kind, u"УЗО", u"выключатель дифференциальный"},
    {Attr::Kind, u"УЗО", u"выкл* диф*"},
    {Attr::Kind, u"выключатель нагрузки", u"выключатель нагрузки"},
    {Attr::Kind, u"контактор", u"контактор"},
    {Attr::Kind, u"рубильник", u"рубильник"},
    {Attr::Kind, u"реле", u"реле"},
    // wiring devices
    {Attr::Kind, u"выключатель", u"выключатель"},
    {Attr::Kind, u"выключатель", u"выкл"},
    {Attr::Kind, u"переключатель", u"переключатель"},
    {Attr::Kind, u"розетка", u"розетка"},
    {Attr::Kind, u"розетка телевизионная", u"розетка tv"},
    {Attr::Kind, u"розетка телевизионная", u"розетка телевизионн*"},
    {Attr::Kind, u"розетка телевизионная", u"розетка тв"},
    {Attr::Kind, u"рамка", u"рамка"},
    {Attr::Kind, u"диммер", u"диммер"},
    {Attr::Kind, u"светорегулятор", u"светорегулятор"},
    // cables and what goes with them
    {Attr::Kind, u"кабель", u"кабель"},
    {Attr::Kind, u"кабель", u"каб"},
    {Attr::Kind, u"кабель", u"провод"},
    {Attr::Kind, u"кабель", u"пров"},
    {Attr::Kind, u"кабель-канал", u"кабель канал"},
    {Attr::Kind, u"кабель-канал", u"кабельный канал"},
    {Attr::Kind, u"патч-корд", u"патч корд"},
    {Attr::Kind, u"патч-корд", u"патчкорд"},
    {Attr::Kind, u"патч-корд", u"шнур коммутационный"},
    {Attr::Kind, u"патч-корд", u"коммутационный шнур"},
    {Attr::Kind, u"наконечник", u"наконечник"},
    {Attr::Kind, u"гильза", u"гильза"},
    {Attr::Kind, u"зажим", u"зажим"},
    {Attr::Kind, u"клемма", u"клемма"},
    {Attr::Kind, u"хомут", u"хомут"},
    {Attr::Kind, u"хомут", u"стяжка"},
    {Attr::Kind, u"хомут", u"хомут стяжка"},
    {Attr::Kind, u"трубка термоусадочная", u"трубка"},
    {Attr::Kind, u"трубка термоусадочная", u"термоусадка"},
    {Attr::Kind, u"труба", u"труба"},
    {Attr::Kind, u"труба", u"гофротруба"},
    {Attr::Kind, u"труба", u"гофротрубка"},
    {Attr::Kind, u"металлорукав", u"металлорукав"},
    {Attr::Kind, u"держатель", u"держатель"},
    {Attr::Kind, u"держатель", u"клипса"},
    {Attr::Kind, u"муфта", u"муфта"},
    // trays and boxes
    {Attr::Kind, u"лоток", u"лоток"},
    {Attr::Kind, u"тройник", u"тройник"},
    {Attr::Kind, u"угол", u"угол"},
    {Attr::Kind, u"поворот", u"поворот"},
    {Attr::Kind, u"переходник", u"переходник"},
    {Attr::Kind, u"крышка", u"крышка"},
    {Attr::Kind, u"заглушка", u"заглушка"},
    {Attr::Kind, u"соединитель", u"соединитель"},
    {Attr::Kind, u"консоль", u"консоль"},
    {Attr::Kind, u"коробка", u"коробка"},
    {Attr::Kind, u"коробка", u"распаечная коробка"},
    {Attr::Kind, u"коробка", u"распаячная коробка"},
    {Attr::Kind, u"щит", u"щит"},
    {Attr::Kind, u"щит", u"щиток"},
    {Attr::Kind, u"щит", u"щрн"},
    {Attr::Kind, u"щит", u"щрв"},
    {Attr::Kind, u"бокс", u"бокс"},
    {Attr::Kind, u"корпус", u"корпус"},
    {Attr::Kind, u"шкаф", u"шкаф"},
    // light
    {Attr::Kind, u"светильник", u"светильник"},
    {Attr::Kind, u"светильник", u"светодиодная панель"},
    {Attr::Kind, u"светильник", u"панель светодиодная"},
    {Attr::Kind, u"светильник", u"led панель"},
    {Attr::Kind, u"прожектор", u"прожектор"},
    {Attr::Kind, u"лампа", u"лампа"},
    {Attr::Kind, u"лента светодиодная", u"лента"},
    // fire alarm, security, low voltage
    {Attr::Kind, u"извещатель", u"извещатель"},
    {Attr::Kind, u"оповещатель", u"оповещатель"},
    {Attr::Kind, u"табло", u"табло"},
    {Attr::Kind, u"прибор", u"прибор"},
    {Attr::Kind, u"источник питания", u"источник"},
    {Attr::Kind, u"источник питания", u"блок питания"},
    {Attr::Kind, u"источник питания", u"ибп"},
    {Attr::Kind, u"аккумулятор", u"аккумулятор"},
    {Attr::Kind, u"видеокамера", u"видеокамера"},
    {Attr::Kind, u"видеокамера", u"камера"},
    {Attr::Kind, u"видеокамера", u"ip камера"},
    {Attr::Kind, u"видеорегистратор", u"видеорегистратор"},
    {Attr::Kind, u"видеорегистратор", u"регистратор"},
    {Attr::Kind, u"видеорегистратор", u"nvr"},
    {Attr::Kind, u"видеорегистратор", u"dvr"},
    {Attr::Kind, u"коммутатор", u"коммутатор"},
    {Attr::Kind, u"коммутатор", u"свитч"},
    {Attr::Kind, u"коммутатор", u"switch"},
    {Attr::Kind, u"розетка компьютерная", u"розетка компьютерная"},
    {Attr::Kind, u"патч-панель", u"патч панель"},
    // HVAC
    {Attr::Kind, u"решетка", u"решетка"},
    {Attr::Kind, u"вентилятор", u"вентилятор"},
    {Attr::Kind, u"клапан", u"клапан"},
    {Attr::Kind, u"диффузор", u"диффузор"},
    {Attr::Kind, u"анемостат", u"анемостат"},
    {Attr::Kind, u"воздуховод", u"воздуховод"},
    {Attr::Kind, u"кран", u"кран"},
    // fasteners
    {Attr::Kind, u"саморез", u"саморез"},
    {Attr::Kind, u"дюбель", u"дюбель"},
    {Attr::Kind, u"дюбель-хомут", u"дюбель хомут"},
    {Attr::Kind, u"дюбель-гвоздь", u"дюбель гвоздь"},
    {Attr::Kind, u"анкер", u"анкер"},
    {Attr::Kind, u"гайка", u"гайка"},
    {Attr::Kind, u"шайба", u"шайба"},
    {Attr::Kind, u"болт", u"болт"},
    {Attr::Kind, u"винт", u"винт"},
    {Attr::Kind, u"шпилька", u"шпилька"},
    {Attr::Kind, u"скоба", u"скоба"},
};

// Everything else said in words.
const WordEntry kWords[] = {
    {Attr::Colour, u"белый", u"бел"},
    {Attr::Colour, u"белый", u"white"},
    {Attr::Colour, u"белый", u"wh"},
    {Attr::Colour, u"серый", u"сер"},
    {Attr::Colour, u"серый", u"grey"},
    {Attr::Colour, u"серый", u"gray"},
    {Attr::Colour, u"серый", u"gy"},
    {Attr::Colour, u"черный", u"черн"},
    {Attr::Colour, u"черный", u"чёрн"},
    {Attr::Colour, u"черный", u"black"},
    {Attr::Colour, u"черный", u"bk"},
    {Attr::Colour, u"красный", u"красн"},
    {Attr::Colour, u"красный", u"кр"},
    {Attr::Colour, u"красный", u"red"},
    {Attr::Colour, u"красный", u"rd"},
    {Attr::Colour, u"синий", u"син"},
    {Attr::Colour, u"синий", u"blue"},
    {Attr::Colour, u"синий", u"bl"},
    {Attr::Colour, u"голубой", u"голуб"},
    {Attr::Colour, u"зеленый", u"зелен"},
    {Attr::Colour, u"зеленый", u"зел"},
    {Attr::Colour, u"зеленый", u"green"},
    {Attr::Colour, u"зеленый", u"gn"},
    {Attr::Colour, u"желто-зеленый", u"желто зелен"},
    {Attr::Colour, u"желто-зеленый", u"ж з"},
    {Attr::Colour, u"желтый", u"желт"},
    {Attr::Colour, u"желтый", u"yellow"},
    {Attr::Colour, u"желтый", u"yl"},
    {Attr::Colour, u"оранжевый", u"оранжев"},
    {Attr::Colour, u"оранжевый", u"оранж"},
    {Attr::Colour, u"оранжевый", u"orange"},
    {Attr::Colour, u"оранжевый", u"or"},
    {Attr::Colour, u"бежевый", u"бежев"},
    {Attr::Colour, u"бежевый", u"беж"},
    {Attr::Colour, u"бежевый", u"beige"},
    {Attr::Colour, u"коричневый", u"коричнев"},
    {Attr::Colour, u"коричневый", u"корич"},
    {Attr::Colour, u"коричневый", u"brown"},
    {Attr::Colour, u"прозрачный", u"прозрачн"},
    {Attr::Colour, u"прозрачный", u"прозр"},
    {Attr::Colour, u"антрацит", u"антрацит"},
    {Attr::Colour, u"графит", u"графит"},
    {Attr::Colour, u"серебристый", u"серебрист"},
    {Attr::Colour, u"серебристый", u"серебр"},
    {Attr::Colour, u"серебристый", u"silver"},
    {Attr::Colour, u"алюминий", u"алюминий"},
    {Attr::Colour, u"слоновая кость", u"слоновая кость"},
    {Attr::Colour, u"слоновая кость", u"слон кость"},
    {Attr::Colour, u"фиолетовый", u"фиолетов"},
    {Attr::Colour, u"розовый", u"розов"},
    {Attr::Colour, u"антрацит", u"антрацитов"},
    {Attr::Colour, u"шампань", u"шампань"},
    {Attr::Colour, u"шампань", u"шамп"},
    {Attr::Colour, u"хром", u"хром"},
    {Attr::Colour, u"золото", u"золот"},
    {Attr::Colour, u"золото", u"золотист"},
    {Attr::Colour, u"титан", u"титан"},
    {Attr::Colour, u"медь", u"медн", u"рамка"},
    {Attr::Colour, u"бронза", u"бронз"},
    {Attr::Colour, u"венге", u"венге"},
    {Attr::Colour, u"мокко", u"мокко"},
    {Attr::Colour, u"жемчуг", u"жемчуж"},
    {Attr::Colour, u"опаловый", u"опал"},
    {Attr::Colour, u"опаловый", u"опалов"},
    {Attr::Colour, u"матовый", u"матов"},
    {Attr::Colour, u"призма", u"призм"},
    {Attr::Colour, u"микропризма", u"микропризм"},
    {Attr::Colour, u"прозрачный", u"прозрачн"},
    {Attr::Finish, u"горячее цинкование", u"гор* оцинк*"},
    {Attr::Finish, u"горячее цинкование", u"горяч* оцинк*"},
    {Attr::Finish, u"горячее цинкование", u"горяч* цинк*"},
    {Attr::Finish, u"горячее цинкование", u"hdz"},
    {Attr::Finish, u"горячее цинкование", u"гц"},
    {Attr::Finish, u"горячее цинкование", u"горячеоцинк*"},
    {Attr::Finish, u"оцинкованный", u"оцинк*"},
    {Attr::Finish, u"оцинкованный", u"оц"},
    {Attr::Finish, u"оцинкованный", u"сендзимир*"},
    {Attr::Finish, u"оцинкованный", u"пг"},
    {Attr::Finish, u"оцинкованный", u"zn"},
    {Attr::Finish, u"нержавеющий", u"нерж*"},
    {Attr::Finish, u"нержавеющий", u"aisi"},
    {Attr::Finish, u"фосфатированный", u"фосфат*"},
    {Attr::Finish, u"анодированный", u"анодир*"},
    {Attr::Finish, u"окрашенный", u"окраш*"},
    {Attr::Form, u"гофрированная", u"гофр*"},
    {Attr::Form, u"гофрированная", u"гофротруб*"},
    {Attr::Form, u"гладкая", u"жестк"},
    {Attr::Form, u"гладкая", u"гладк"},
    {Attr::Form, u"гладкая", u"гл"},
    {Attr::Form, u"грибовидный", u"грибовидн"},
    {Attr::Form, u"потайной", u"потайн"},
    {Attr::Form, u"цилиндрический", u"цилиндрическ"},
    {Attr::Form, u"цилиндрический", u"bullet"},
    {Attr::Form, u"купольный", u"купольн"},
    {Attr::Form, u"купольный", u"dome"},
    {Attr::Form, u"купольный", u"купол"},
    {Attr::Form, u"турельный", u"турельн"},
    {Attr::Form, u"турельный", u"turret"},
    {Attr::Form, u"однорядный", u"однорядн"},
    {Attr::Form, u"однорядный", u"одноряд"},
    {Attr::Form, u"двухрядный", u"двухрядн"},
    {Attr::Form, u"двухрядный", u"двухряд"},
    {Attr::Form, u"острый", u"остр"},
    {Attr::Form, u"сверло", u"сверл*"},
    {Attr::Form, u"сверло", u"бур*"},
    {Attr::Signal, u"светозвуковой", u"светозвуков"},
    {Attr::Signal, u"светозвуковой", u"свето звуков"},
    {Attr::Signal, u"светозвуковой", u"комбинированн"},
    {Attr::Signal, u"звуковой", u"звуков"},
    {Attr::Signal, u"световой", u"светов"},
    {Attr::Signal, u"речевой", u"речев"},
    // A network switch's management.
    {Attr::Form, u"неуправляемый", u"неуправляем*", u"коммутатор"},
    {Attr::Form, u"неуправляемый", u"unmanaged", u"коммутатор"},
    {Attr::Form, u"web-управляемый", u"web управляем*", u"коммутатор"},
    {Attr::Form, u"web-управляемый", u"web управлен*", u"коммутатор"},
    {Attr::Form, u"web-управляемый", u"с web управлен*", u"коммутатор"},
    {Attr::Form, u"web-управляемый", u"smart", u"коммутатор"},
    {Attr::Form, u"управляемый", u"управляем*", u"коммутатор"},
    {Attr::Form, u"управляемый", u"managed", u"коммутатор"},
    {Attr::Poe, u"без PoE", u"без poe"},
    {Attr::Poe, u"PoE", u"poe"},
    {Attr::Jacket, u"LSZH", u"lsoh"},
    {Attr::TubeWeight, u"тяжелая", u"т", u"труба"},
    {Attr::TubeWeight, u"легкая", u"л", u"труба"},
    {Attr::LampShape, u"a60", u"груша", u"лампа"},
    {Attr::LampShape, u"c37", u"свеча", u"лампа"},
    {Attr::LampShape, u"g45", u"шар", u"лампа"},
    {Attr::Mount, u"открытая", u"накладн"},
    {Attr::Mount, u"открытая", u"навесн"},
    {Attr::Mount, u"открытая", u"оу"},
    {Attr::Mount, u"открытая", u"о у"},
    {Attr::Mount, u"открытая", u"открыт установк"},
    {Attr::Mount, u"открытая", u"открыт монтаж"},
    {Attr::Mount, u"открытая", u"наружн"},
    {Attr::Mount, u"открытая", u"нар"},
    {Attr::Mount, u"скрытая", u"су"},
    {Attr::Mount, u"скрытая", u"с у"},
    {Attr::Mount, u"скрытая", u"скрыт установк"},
    {Attr::Mount, u"скрытая", u"скрыт монтаж"},
    {Attr::Mount, u"скрытая", u"встраиваем"},
    {Attr::Mount, u"скрытая", u"встроен"},
    {Attr::Mount, u"скрытая", u"встроен исполнен*"},
    {Attr::Mount, u"скрытая", u"утоплен"},
    {Attr::Mount, u"скрытая", u"внутренн", u"коробка"},
    {Attr::Keys, u"1", u"одноклавишн"},
    {Attr::Keys, u"2", u"двухклавишн"},
    {Attr::Keys, u"3", u"трехклавишн"},
    {Attr::Places, u"1", u"одноместн"},
    {Attr::Places, u"2", u"двухместн"},
    {Attr::Places, u"3", u"трехместн"},
    {Attr::Places, u"4", u"четырехместн"},
    {Attr::Places, u"5", u"пятиместн"},
    // A socket's «двойная», «тройная» (a switch's «двойной» is its keys).
    {Attr::Places, u"1", u"одинарн*", u"розетка"},
    {Attr::Places, u"2", u"двойн*", u"розетка"},
    {Attr::Places, u"3", u"тройн*", u"розетка"},
    {Attr::Poles, u"1", u"однополюсн"},
    {Attr::Poles, u"2", u"двухполюсн"},
    {Attr::Poles, u"3", u"трехполюсн"},
    {Attr::Poles, u"4", u"четырехполюсн"},
    {Attr::Shutters, u"да", u"шторк*"},
    {Attr::Shutters, u"да", u"шторочк*"},
    {Attr::Indicator, u"да", u"с индикат*"},
    {Attr::Indicator, u"да", u"с индикац*"},
    {Attr::Indicator, u"да", u"с подсветк*"},
    {Attr::Indicator, u"да", u"с инд"},
    {Attr::Shield, u"U/UTP", u"u utp"},
    {Attr::Shield, u"U/UTP", u"utp"},
    {Attr::Shield, u"U/UTP", u"неэкранированн"},
    {Attr::Shield, u"U/UTP", u"неэкран"},
    {Attr::Shield, u"F/UTP", u"f utp"},
    {Attr::Shield, u"F/UTP", u"ftp"},
    {Attr::Shield, u"F/UTP", u"экранированн"},
    {Attr::Shield, u"F/UTP", u"экран"},
    {Attr::Shield, u"S/FTP", u"s ftp"},
    {Attr::Shield, u"S/FTP", u"sf utp"},
    {Attr::Jacket, u"ПВХ", u"пвх"},
    {Attr::Jacket, u"ПВХ", u"pvc"},
    {Attr::Jacket, u"LSZH", u"lszh"},
    {Attr::Jacket, u"LSZH", u"нг а hf"},
    {Attr::Jacket, u"LSZH", u"нга hf"},
    {Attr::Jacket, u"LSZH", u"нг hf"},
    {Attr::Jacket, u"LSZH", u"hf"},
    {Attr::Jacket, u"ПНД", u"пнд"},
    {Attr::Jacket, u"ПНД", u"hdpe"},
    {Attr::Jacket, u"ПП", u"полипропилен*"},
    {Attr::Perforation, u"неперфорированный", u"неперфорированн"},
    {Attr::Perforation, u"неперфорированный", u"неперф*"},
    {Attr::Perforation, u"неперфорированный", u"сплошн"},
    {Attr::Perforation, u"перфорированный", u"перфорированн"},
    {Attr::Perforation, u"перфорированный", u"перфор*"},
    {Attr::Perforation, u"перфорированный", u"перф"},
    {Attr::Perforation, u"лестничный", u"лестничн"},
    {Attr::Perforation, u"неперфорированный", u"глух"},
    {Attr::Perforation, u"неперфорированный", u"лн", u"лоток"},
    {Attr::Perforation, u"перфорированный", u"лп", u"лоток"},
    {Attr::Perforation, u"лестничный", u"лл", u"лоток"},
    {Attr::Perforation, u"проволочный", u"проволочн"},
    {Attr::TubeWeight, u"легкая", u"легк"},
    {Attr::TubeWeight, u"легкая", u"лёгк"},
    {Attr::TubeWeight, u"тяжелая", u"тяжел"},
    {Attr::TubeWeight, u"тяжелая", u"тяж"},
    {Attr::TubeWeight, u"средняя", u"средн"},
    {Attr::Probe, u"с зондом", u"с зонд*"},
    {Attr::Probe, u"с зондом", u"с протяжк*"},
    {Attr::Probe, u"с зондом", u"с з", u"труба"},
    {Attr::Probe, u"без зонда", u"без зонд*"},
    {Attr::Probe, u"без зонда", u"б з", u"труба"},
    {Attr::Earth, u"с заземлением", u"с заземл*"},
    {Attr::Earth, u"с заземлением", u"с з", u"розетка"},
    {Attr::Earth, u"без заземления", u"без заземл*"},
    {Attr::Earth, u"без заземления", u"б з", u"розетка"},
};

// Cable and wire marks: the mark proper, then what may follow it glued or after a dash
// («нг», «(А)», «LS», «FRLS», «HF», «LTx»). «(А)» is dropped: suppliers leave it out of the
// same cable.
const char16_t* const kMarks[] = {
    u"ВВГ",  u"АВВГ", u"ВВГЭ", u"ВБбШв", u"АВБбШв", u"ВБШв", u"ПВС",   u"ПуГВ",  u"ПуВ",
    u"ПуНП", u"ШВВП", u"КПС",  u"КПСЭ",  u"КПСВ",   u"КГтп", u"NYM",   u"ППГ",   u"АППГ",
    u"ПвПу", u"АПвПу", u"ПвБШв", u"АПвБШв", u"КВВГ", u"КВВГЭ", u"СИП", u"ТПП",   u"МКЭШ",
    u"ПВВ",  u"ПуГНП", u"КСПВ", u"КСВВ",  u"АКПС",  u"ПуГВВ", u"ПВ",   u"ВВГз", u"КГ"};
// A suffix a cable mark may carry, glued to the mark or written as a word after it; shown is what
// the mark's displayed name gets.
struct Modifier {
    const char16_t* written;
    const char16_t* shown;  // "" dropped
};
// The order here does not matter: Tables sorts the modifiers longest first, so «lsltx» is tried
// before «ls» and «frls» before «fr».
const Modifier kModifiers[] = {{u"нг", u"нг"},     {u"а", u""},         {u"ls", u"LS"},
                               {u"frls", u"FRLS"}, {u"frhf", u"FRHF"},   {u"hf", u"HF"},
                               {u"ltx", u"LTx"},  {u"lsltx", u"LSLTx"}, {u"fr", u"FR"},
                               {u"п", u"П"},       {u"хл", u"ХЛ"}};

// What wordMatches accepts after a pattern's stem: the whole rest of the word must be exactly one
// of these, so «бел» matches «белого» (rest «ого») but no word whose rest is two endings or
// anything else.
const char16_t* const kEndings[] = {u"а",   u"ы",   u"у",   u"е",   u"и",   u"я",  u"ю",
                                    u"ой",  u"ом",  u"ая",  u"ое",  u"ые",  u"ый", u"ий",
                                    u"ие",  u"яя",  u"ее",  u"ого", u"его", u"ому", u"ей",
                                    u"их",  u"ых",  u"ам",  u"ами", u"ов",  u"ях", u"ым",
                                    u"ыми", u"ими", u"ую",  u"юю", u"ого", u"ь"};

// --- the tables in the one form, ready to look up ---

std::u16string F(const char16_t* s) { return folded(QStringView(s)); }

// ASCII digits only; other digit characters are not read as numbers.
bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// ASCII capitals fall outside the first test and count as no letter, so the lexer reads them as
// separators; text is expected in the one form. Lower-case Cyrillic is tested by range before
// asking QChar.
bool isLetter(char16_t c) {
    if (c < 0x80) return c >= u'a' && c <= u'z';
    if (c >= 0x430 && c <= 0x44F) return true;
    return QChar::isLetter(c);
}

// One word of a pattern: its stem in the one form, and whether the final «*» was written (any word
// beginning with the stem matches).
struct PatWord {
    std::u16string stem;
    bool prefix = false;
};

// A table entry made ready: for a kind, value holds a single character whose code is the kind's
// number in kindNames; for any other attribute, the value in the one form. kind restricts the
// writing to one kind of product.
struct Pattern {
    Attr key;
    std::u16string value;  // folded, for comparing
    QString shown;
    std::vector<PatWord> words;
    int kind = -1;  // the kind this writing is for, -1 any
};

// Splits a pattern at blanks (several in a row are skipped), strips a trailing «*» into the prefix
// flag and folds each stem; «выкл* авт*» gives two prefix words.
std::vector<PatWord> words(const char16_t* pattern) {
    // Split before folding: the one form reads «*» as «x».
    std::vector<PatWord> out;
    const std::u16string p(pattern);
    size_t i = 0;
    while (i < p.size()) {
        while (i < p.size() && p[i] == u' ') ++i;
        size_t j = i;
        while (j < p.size() && p[j] != u' ') ++j;
        if (j > i) {
            PatWord w;
            std::u16string word = p.substr(i, j - i);
            // Checked on the raw word, before folding, since the one form would no longer show the
            // star.
            if (word.back() == u'*') {
                w.prefix = true;
                word.pop_back();
            }
            w.stem = F(word.c_str());
            out.push_back(w);
        }
        i = j;
    }
    return out;
}

struct Tables {
    std::vector<Pattern> kinds, others;
    QStringList kindNames;  // by kind number
    std::unordered_map<char16_t, std::vector<int>> kindByFirst, otherByFirst;
    std::vector<std::u16string> endings;
    struct Mark {
        std::u16string folded;
        QString shown;
    };
    std::vector<Mark> marks;  // longest first
    struct Mod {
        std::u16string folded;
        QString shown;
    };
    std::vector<Mod> modifiers;  // longest first

    // Gives a kind name its number, the position in kindNames, appending it on first sight; the
    // same name always gets the same number.
    int kindNumber(const char16_t* name) {
        const QString n = QString::fromUtf16(name);
        const qsizetype at = kindNames.indexOf(n);
        if (at >= 0) return int(at);
        kindNames.push_back(n);
        return int(kindNames.size() - 1);
    }

    // Kinds are numbered first, in the order of kKinds, so a kind's number is the index of its
    // first entry's name in kindNames; the onlyFor names of kWords then reuse those numbers.
    Tables() {
        for (const char16_t* e : kEndings) endings.push_back(F(e));
        for (const WordEntry& e : kKinds) {
            Pattern p{e.key, {}, QString::fromUtf16(e.value), words(e.pattern)};
            // The kind's value is its number as one char16_t: kindOf and describe read it back
            // with front().
            p.value = std::u16string(1, char16_t(kindNumber(e.value)));
            kinds.push_back(p);
        }
        for (const WordEntry& e : kWords) {
            Pattern p{e.key, F(e.value), QString::fromUtf16(e.value), words(e.pattern)};
            // A writing with onlyFor is kept for that kind alone; longestAt skips it for any other
            // kind and for no kind.
            if (e.onlyFor) p.kind = kindNumber(e.onlyFor);
            others.push_back(p);
        }
        // Buckets patterns by the first letter of their first stem: a text word can only match a
        // pattern whose stem it begins with, so longestAt looks at one bucket instead of every
        // pattern.
        for (size_t i = 0; i < kinds.size(); ++i)
            kindByFirst[kinds[i].words.front().stem.front()].push_back(int(i));
        for (size_t i = 0; i < others.size(); ++i)
            otherByFirst[others[i].words.front().stem.front()].push_back(int(i));
        for (const char16_t* m : kMarks) marks.push_back({F(m), QString::fromUtf16(m)});
        // Longest marks first, so «ВВГЭ» is tried before «ВВГ» and a longer mark is not read as a
        // shorter one plus a suffix; std::sort leaves marks of equal length in no set order.
        std::sort(marks.begin(), marks.end(),
                  [](const Mark& a, const Mark& b) { return a.folded.size() > b.folded.size(); });
        for (const Modifier& m : kModifiers)
            modifiers.push_back({F(m.written), QString::fromUtf16(m.shown)});
        std::sort(modifiers.begin(), modifiers.end(),
                  [](const Mod& a, const Mod& b) { return a.folded.size() > b.folded.size(); });
    }
};

// Built once, on first call, as a function-local static; every reader below shares it.
const Tables& tables() {
    static const Tables t;
    return t;
}

// --- reading a text ---

struct Lex {
    // A number (digits with at most one decimal separator), a run of letters, or a single other
    // character.
    enum T : quint8 { Num, Word, Sep } t;
    // Positions in the lexed text; they fit quint16 because lex reads at most 4000 characters.
    quint16 from, to;
    bool blankBefore;  // a blank (or nothing) between it and the lexeme before
    // Set by a reader that has taken the lexeme; later readers skip used lexemes.
    bool used = false;
    // The number's value; left 0 for words and separators.
    double num = 0;
    // A view into the string passed to lex: the lexemes must not outlive it.
    std::u16string_view text;
};

// Splits text into numbers, letter runs and single separators; blanks (space, tab, no-break space,
// line ends) are dropped but recorded in the next lexeme's blankBefore, which is also true for the
// very first lexeme.
std::vector<Lex> lex(std::u16string_view s) {
    std::vector<Lex> out;
    // Text past the 4000th character is not read at all, which keeps from and to within quint16.
    const size_t n = std::min<size_t>(s.size(), 4000);
    bool blank = true;
    size_t i = 0;
    while (i < n) {
        const char16_t c = s[i];
        if (isDigit(c)) {
            size_t j = i;
            while (j < n && isDigit(s[j])) ++j;
            // A decimal part is taken only when a digit follows the separator: «2,5» is one number
            // 2.5, while in «1.2.3» the second dot ends the number and becomes a separator.
            if (j + 1 < n && (s[j] == u',' || s[j] == u'.') && isDigit(s[j + 1])) {
                ++j;
                while (j < n && isDigit(s[j])) ++j;
            }
            Lex l{Lex::Num, quint16(i), quint16(j), blank};
            l.text = s.substr(i, j - i);
            std::string ascii;
            // A comma is turned into a dot before strtod, so «2,5» and «2.5» both give 2.5.
            for (char16_t d : l.text) ascii.push_back(d == u',' ? '.' : char(d));
            l.num = std::strtod(ascii.c_str(), nullptr);
            out.push_back(l);
            blank = false;
            i = j;
        } else if (isLetter(c)) {
            size_t j = i;
            while (j < n && isLetter(s[j])) ++j;
            Lex l{Lex::Word, quint16(i), quint16(j), blank};
            l.text = s.substr(i, j - i);
            out.push_back(l);
            blank = false;
            i = j;
        } else if (c == u' ' || c == u'\t' || c == 0xA0 || c == u'\n' || c == u'\r') {
            // Blanks are never lexemes: they only set blankBefore on what follows.
            blank = true;
            ++i;
        } else {
            // Any other character, punctuation included, stands alone as a one-character
            // separator.
            Lex l{Lex::Sep, quint16(i), quint16(i + 1), blank};
            l.text = s.substr(i, 1);
            out.push_back(l);
            blank = false;
            ++i;
        }
    }
    return out;
}

// Up to six significant digits, no trailing zeros: 2.5 gives "2.5", 660.0 gives "660", 0.03 times
// 1000 gives "30"; all number-made values are written this way so equal numbers compare equal as
// text.
std::u16string numberText(double v) {
    return QString::number(v, 'g', 6).toStdU16String();
}

// The word must begin with the stem; with a «*» or an exact length it matches, otherwise the rest
// must be one listed ending. «перфор*» matches «перфорация»; «бел» matches «белый» but not
// «белизна».
bool wordMatches(std::u16string_view word, const PatWord& p, const Tables& t) {
    if (word.size() < p.stem.size() || word.compare(0, p.stem.size(), p.stem) != 0) return false;
    if (p.prefix || word.size() == p.stem.size()) return true;
    const std::u16string_view rest = word.substr(p.stem.size());
    return std::find(t.endings.begin(), t.endings.end(), rest) != t.endings.end();
}

// The words of a text (numbers and signs between them skipped), as lexeme numbers.
std::vector<int> wordLexes(const std::vector<Lex>& lx) {
    std::vector<int> w;
    for (size_t i = 0; i < lx.size(); ++i)
        if (lx[i].t == Lex::Word) w.push_back(int(i));
    return w;
}

// The longest pattern of the bucket matching the words from position k on; its word count.
int longestAt(const std::vector<Lex>& lx, const std::vector<int>& w, size_t k,
              const std::vector<Pattern>& pats,
              const std::unordered_map<char16_t, std::vector<int>>& byFirst, int kind,
              int& which) {
    // Returns the word count of the longest fitting pattern and sets which to it; which is left
    // untouched when nothing fits and 0 is returned.
    const Tables& t = tables();
    const std::u16string_view first = lx[size_t(w[k])].text;
    // The bucket of the text word's first letter; a word with no bucket starts no pattern.
    const auto bucket = byFirst.find(first.front());
    if (bucket == byFirst.end()) return 0;
    int best = 0;
    for (int pi : bucket->second) {
        const Pattern& p = pats[size_t(pi)];
        // A writing meant for one kind is tried only when the kind passed in is that kind; with
        // kind -1 every such writing is skipped.
        if (p.kind >= 0 && p.kind != kind) continue;
        // A pattern no longer than the best found cannot replace it, and one running past the last
        // word cannot fit.
        if (int(p.words.size()) <= best || k + p.words.size() > w.size()) continue;
        bool ok = true;
        for (size_t j = 0; j < p.words.size() && ok; ++j) {
            const Lex& l = lx[size_t(w[k + j])];
            // A word another reader took (a mark, a unit) cannot be part of a writing.
            ok = !l.used && wordMatches(l.text, p.words[j], t);
            // The words of a writing stand together: no number between them.
            if (ok && j > 0)
                for (int m = w[k + j - 1] + 1; m < w[k + j] && ok; ++m)
                    ok = lx[size_t(m)].t != Lex::Num;
        }
        if (ok) {
            best = int(p.words.size());
            which = pi;
        }
    }
    return best;
}

// Records a value whose span runs from the first lexeme's start to the last one's end.
void add(Attributes& a, Attr key, std::u16string value, const Lex& from, const Lex& to) {
    a.values.push_back({key, std::move(value), from.from, to.to});
}

// Compares the whole lexeme text; the caller passes words in the one form.
bool isWord(const std::vector<Lex>& lx, size_t i, std::u16string_view w) {
    return i < lx.size() && lx[i].t == Lex::Word && lx[i].text == w;
}
bool isSep(const std::vector<Lex>& lx, size_t i, char16_t c) {
    return i < lx.size() && lx[i].t == Lex::Sep && lx[i].text.front() == c;
}
bool startsWith(std::u16string_view w, std::u16string_view p) {
    return w.size() >= p.size() && w.compare(0, p.size(), p) == 0;
}

// A cable mark at word i: the mark, then modifiers glued or after dashes and brackets.
bool readMark(std::vector<Lex>& lx, size_t i, Attributes& a) {
    // Tries each mark, longest first, as a prefix of word i; the rest of that word and the words
    // after it must consist of modifiers only. Marks every lexeme it reads as used and returns
    // whether a mark was read.
    const Tables& t = tables();
    const std::u16string_view w = lx[i].text;
    for (const Tables::Mark& m : t.marks) {
        if (!startsWith(w, m.folded)) continue;
        bool ng = false;
        QStringList mods;
        // Consumes the text as a chain of modifiers, longest first; it returns false as soon as
        // something is left that no modifier begins, having already applied the modifiers before
        // that point.
        auto parseMods = [&](std::u16string_view rest) {
            while (!rest.empty()) {
                bool found = false;
                for (const Tables::Mod& mod : t.modifiers) {
                    if (!startsWith(rest, mod.folded)) continue;
                    // «нг» is glued to the mark's name in the shown form; every other non-empty
                    // modifier is listed once after a dash; an empty shown, as for «а», is read
                    // but dropped.
                    if (mod.shown == QStringLiteral("нг"))
                        ng = true;
                    else if (!mod.shown.isEmpty() && !mods.contains(mod.shown))
                        mods.push_back(mod.shown);
                    rest.remove_prefix(mod.folded.size());
                    found = true;
                    break;
                }
                if (!found) return false;
            }
            return true;
        };
        // The glued rest is no modifier chain («ВВГ» inside a longer word): the next, shorter mark
        // is tried.
        if (!parseMods(w.substr(m.folded.size()))) continue;
        size_t last = i;
        // Brackets and dashes between modifiers are passed over; any other separator, a number, or
        // a word that is no modifier ends the mark. For «ВВГнг(А)-LS» the words «а» and «ls» both
        // join it.
        for (size_t j = i + 1; j < lx.size(); ++j) {
            if (lx[j].t == Lex::Sep) {
                const char16_t c = lx[j].text.front();
                if (c == u'(' || c == u')' || c == u'-') continue;
                break;
            }
            if (lx[j].t != Lex::Word) break;
            // parseMods may have applied part of a word before failing; the state is restored so a
            // word that is no modifier chain adds nothing.
            const bool savedNg = ng;
            const auto savedMods = mods;
            if (!parseMods(lx[j].text)) {
                ng = savedNg;
                mods = savedMods;
                break;
            }
            last = j;
        }
        // LS and LTx are one: «LSLTx».
        if (mods.contains(QStringLiteral("LSLTx"))) {
            mods.removeAll(QStringLiteral("LSLTx"));
            if (!mods.contains(QStringLiteral("LS"))) mods.push_back(QStringLiteral("LS"));
            if (!mods.contains(QStringLiteral("LTx"))) mods.push_back(QStringLiteral("LTx"));
        }
        // Sorted so that two writings with the modifiers in another order give the same mark
        // value.
        std::sort(mods.begin(), mods.end());
        QString shown = m.shown + (ng ? QStringLiteral("нг") : QString());
        for (const QString& mod : mods) shown += u'-' + mod;
        for (size_t j = i; j <= last; ++j) lx[j].used = true;
        // The value is the shown name in lower case, so «ВВГнг-LS» and «ввгнг-ls» compare equal;
        // the shown form is kept for describe.
        a.values.push_back({Attr::Mark, shown.toLower().toStdU16String(), lx[i].from,
                            lx[last].to, shown});
        return true;
    }
    return false;
}

// Caches each constant's one form per thread, keyed by the literal's address; references stay
// valid because an unordered_map does not move its elements when it grows.
const std::u16string& f(const char16_t* s) {
    // Small folded constants, made once each.
    static thread_local std::unordered_map<const char16_t*, std::u16string> made;
    auto it = made.find(s);
    if (it == made.end()) it = made.emplace(s, F(s)).first;
    return it->second;
}

// A single letter that names a breaker's curve; the Cyrillic «д» is read as curve d.
bool isCurveLetter(std::u16string_view w) {
    return w.size() == 1 && (w[0] == u'b' || w[0] == u'c' || w[0] == u'd' || w[0] == u'k' ||
                             w[0] == u'z' || w[0] == u'д');
}

// Folds the Cyrillic «д» into Latin "d" so either writing of curve D gives the same value.
std::u16string curveOf(std::u16string_view w) {
    return w == u"д" ? std::u16string(u"d") : std::u16string(w);
}

}  // namespace

bool Attributes::has(Attr key) const {
    return std::any_of(values.begin(), values.end(), [&](const AttrValue& v) { return v.key == key; });
}

// The kind number of the first Kind value, or -1 when none was read.
int kindOf(const Attributes& a) {
    for (const AttrValue& v : a.values)
        if (v.key == Attr::Kind) return int(v.value.front());
    return -1;
}

// Reads the attributes of text in the one form. kindHint stands for the kind when the text names
// none, and it then chooses which kind-bound writings and kind-dependent rules apply. Spans in the
// result are positions in s.
Attributes readAttributes(std::u16string_view s, int kindHint) {
    const Tables& t = tables();
    Attributes a;
    // The lexemes are changed as readers take them (used), so each later step sees only what
    // earlier steps left.
    std::vector<Lex> lx = lex(s);
    const std::vector<int> w = wordLexes(lx);

    // The kind: the earliest named.
    int kind = -1;
    // Scans word positions from the left and stops at the first where a kind writing fits; the
    // longest writing starting there wins. The kind's words are not marked used, so later steps
    // may still read them.
    for (size_t k = 0; k < w.size() && kind < 0; ++k) {
        int which = -1;
        if (const int n = longestAt(lx, w, k, t.kinds, t.kindByFirst, -1, which); n > 0) {
            // The kind value carries the kind's number in its single character.
            kind = int(t.kinds[size_t(which)].value.front());
            // The span covers every word of the writing («шнур коммутационный»): none of
            // them is a maker's name.
            a.values.push_back({Attr::Kind, t.kinds[size_t(which)].value, lx[size_t(w[k])].from,
                                lx[size_t(w[k + size_t(n) - 1])].to});
        }
    }
    // Cable marks.
    for (int i : w)
        if (!lx[size_t(i)].used) readMark(lx, size_t(i), a);
    // A cable's mark says the kind: «ВВГнг(А)-LS 3х2,5» with no word before it is a cable.
    if (kind < 0 && a.has(Attr::Mark)) {
        // A text whose only clue is a cable mark gets the cable kind, found by name in the kinds
        // table; its span is empty (0 to 0), so leftover blanks nothing for it.
        for (const Pattern& p : t.kinds)
            if (p.shown == u"кабель" && kind < 0) {
                kind = int(p.value.front());
                a.values.push_back({Attr::Kind, p.value, 0, 0});
            }
    }
    // The kind found in the text, else the hint, else -1; every kind test below and the table pass
    // use this one.
    const int k = kind >= 0 ? kind : kindHint;
    // True when the kind has one of these names; always false with no kind and no hint.
    auto kindIs = [&](std::initializer_list<const char16_t*> names) {
        if (k < 0) return false;
        for (const char16_t* n : names)
            if (t.kindNames[size_t(k)] == QStringView(n)) return true;
        return false;
    };
    const bool breakerLike = kindIs({u"выключатель автоматический", u"АВДТ", u"УЗО"});
    const bool lampLike = kindIs({u"лампа"});
    const bool cameraLike = kindIs({u"видеокамера"});
    const bool cableLike = kindIs({u"кабель"});
    const bool trayLike = kindIs({u"лоток", u"тройник", u"угол", u"поворот", u"переходник",
                                  u"крышка", u"соединитель"});

    // Numbers and what follows or goes before them.
    bool sawRating = false;  // a current or a breaking capacity read: a lone letter next is a curve
    // A leakage current was read: a following «a» or «ac» with no type yet is taken as the RCD
    // type.
    bool sawSensitivity = false;
    // One pass over every lexeme left unused; each branch that takes lexemes moves i to the last
    // lexeme it took.
    for (size_t i = 0; i < lx.size(); ++i) {
        Lex& l = lx[i];
        if (l.used) continue;
        if (l.t == Lex::Num) {
            // A size: 3x2.5, 4x50+1x25, 100x100x50.
            if (isWord(lx, i + 1, u"x") && i + 2 < lx.size() && lx[i + 2].t == Lex::Num) {
                // The size in the form NxN…: «3 x 2,5» gives "3x2.5"; further "x" parts and "+NxN"
                // parts are appended, so «4x50+1x25» gives "4x50+1x25".
                std::u16string v = std::u16string(numberText(l.num));
                size_t j = i;
                while (isWord(lx, j + 1, u"x") && j + 2 < lx.size() && lx[j + 2].t == Lex::Num) {
                    v += u"x" + numberText(lx[j + 2].num);
                    j += 2;
                }
                // A "+" part is taken only whole: number, "x", number. A "+" followed by anything
                // else ends the size.
                while (isSep(lx, j + 1, u'+') && j + 4 < lx.size() && lx[j + 2].t == Lex::Num &&
                       isWord(lx, j + 3, u"x") && lx[j + 4].t == Lex::Num) {
                    v += u"+" + numberText(lx[j + 2].num) + u"x" + numberText(lx[j + 4].num);
                    j += 4;
                }
                // «мм²», «мм2», «кв. мм» after a size say nothing more.
                if (isWord(lx, j + 1, u"mm") && j + 2 < lx.size() && lx[j + 2].t == Lex::Num &&
                    !lx[j + 2].blankBefore && lx[j + 2].num == 2)
                    j += 2;
                // Every lexeme of the size is marked used, the unit «мм2» after it included.
                for (size_t m = i; m <= j; ++m) lx[m].used = true;
                add(a, Attr::Size, v, l, lx[j]);
                // A wire's colour by its letter after the section: «1х1 С», «1 х 6 Кч».
                if (cableLike && j + 1 < lx.size() && lx[j + 1].t == Lex::Word &&
                    lx[j + 1].blankBefore &&
                    (j + 2 >= lx.size() || lx[j + 2].t != Lex::Sep || lx[j + 2].text != u".")) {
                    // A single wire's colour letter, taken only when a blank stands before it and
                    // no dot follows (a dot after a letter suggests an abbreviation of something
                    // else).
                    static const std::pair<const char16_t*, const char16_t*> letters[] = {
                        {u"б", u"белый"},   {u"ч", u"черный"},   {u"с", u"синий"},
                        {u"к", u"красный"}, {u"кч", u"коричневый"}, {u"г", u"голубой"},
                        {u"ж", u"желтый"},  {u"з", u"зеленый"},  {u"жз", u"желто-зеленый"},
                        {u"сер", u"серый"}};
                    for (const auto& [letter, colour] : letters) {
                        // The letter must equal the whole word: «кч» is brown, while «к» alone is
                        // red.
                        if (lx[j + 1].text != f(letter)) continue;
                        lx[j + 1].used = true;
                        add(a, Attr::Colour, f(colour), lx[j + 1], lx[j + 1]);
                        ++j;
                        break;
                    }
                }
                i = j;
                continue;
            }
            // A cable's voltage in kilovolts after a dash, the unit left out: «3х2,5-0,66»,
            // «4х10ок(N)-1».
            if (cableLike && i > 0 && isSep(lx, i - 1, u'-') && !l.blankBefore &&
                a.has(Attr::Size) &&
                (i + 1 >= lx.size() || lx[i + 1].t != Lex::Word ||
                 (lx[i + 1].blankBefore && lx[i + 1].text != u"kb" && lx[i + 1].text != u"kv" &&
                  lx[i + 1].text != u"b" && lx[i + 1].text != u"v")) &&
                !isSep(lx, i + 1, u'-')) {
                // Only these values after the dash count as kilovolts; 0.66 gives Voltage "660"
                // and 1 gives "1000". Any other number goes on to the rules below.
                static const double kKilovolts[] = {0.38, 0.4, 0.66, 0.69, 1, 3, 6, 10};
                if (std::find(std::begin(kKilovolts), std::end(kKilovolts), l.num) !=
                    std::end(kKilovolts)) {
                    l.used = true;
                    add(a, Attr::Voltage, numberText(l.num * 1000), l, l);
                    continue;
                }
            }
            // A range: 220-240 В, 2,8-12 мм.
            size_t unitAt = i + 1;
            // Defaults: a single number with its unit as the next lexeme.
            std::u16string value = numberText(l.num);
            bool range = false;
            // «220-240 В»: the value becomes "220-240", and the unit is looked for after the
            // second number.
            if (isSep(lx, i + 1, u'-') && i + 2 < lx.size() && lx[i + 2].t == Lex::Num &&
                i + 3 < lx.size() && lx[i + 3].t == Lex::Word) {
                value += u"-" + numberText(lx[i + 2].num);
                unitAt = i + 3;
                range = true;
            }
            // «3-полюсный», «2-клавишный», «3-х полюсный», «36-модульный».
            if (isSep(lx, i + 1, u'-') && i + 2 < lx.size() && lx[i + 2].t == Lex::Word) {
                // A number joined by a dash to a counting word; «3-х полюсный» reads through the
                // lone «х» word to «полюсный».
                size_t at = i + 2;
                if (lx[at].text == u"x" && at + 1 < lx.size() && lx[at + 1].t == Lex::Word) ++at;
                const std::u16string_view u = lx[at].text;
                // Count_ means no attribute chosen yet; the same sentinel is used at each step
                // below.
                Attr key = Attr::Count_;
                if (startsWith(u, f(u"полюс"))) key = Attr::Poles;
                if (startsWith(u, f(u"клавиш")) || u == f(u"кл")) key = Attr::Keys;
                if (startsWith(u, f(u"местн"))) key = Attr::Places;
                if (startsWith(u, f(u"модульн"))) key = Attr::Modules;
                if (startsWith(u, f(u"канальн"))) key = Attr::Channels;
                if (startsWith(u, f(u"портов"))) key = Attr::Ports;
                if (key != Attr::Count_) {
                    for (size_t m = i; m <= at; ++m) lx[m].used = true;
                    add(a, key, value, l, lx[at]);
                    i = at;
                    continue;
                }
            }
            // A number with no word after it (or after the range) says nothing here and is left
            // unused for the word rules.
            if (unitAt >= lx.size() || lx[unitAt].t != Lex::Word) continue;
            const std::u16string_view u = lx[unitAt].text;
            const double n = l.num;
            size_t end = unitAt;
            Attr key = Attr::Count_;
            std::u16string v = value;
            // What stands before the number tells what a length is.
            std::u16string_view before;
            // The nearest lexeme before the number, passing over "=" and "." (as in «d=20 мм» or
            // «толщ. 1,5 мм»); it stays empty when that lexeme is a number or another separator.
            for (size_t b = i; b-- > 0;) {
                if (lx[b].t == Lex::Sep && (lx[b].text == u"=" || lx[b].text == u".")) continue;
                if (lx[b].t == Lex::Word) before = lx[b].text;
                break;
            }
            // A current below 1 A is a leakage current in mA: 0.03 with "a" gives Sensitivity
            // "30"; 16 with "a" gives Current "16".
            if (u == u"a" && !range) {
                if (n < 1) {
                    key = Attr::Sensitivity;
                    v = numberText(n * 1000);
                } else {
                    key = Attr::Current;
                }
            } else if (u == u"ma") {
                key = Attr::Sensitivity;
            } else if (u == u"ka") {
                key = Attr::Breaking;
            } else if (u == u"kb" || u == u"kv") {
                key = Attr::Voltage;
                // A single value in kV is given in volts (0.4 gives "400"); a range is kept as
                // written.
                v = range ? value : numberText(n * 1000);
            } else if (u == u"b" || u == u"v") {
                key = Attr::Voltage;
            } else if (u == u"bt" || u == u"w") {
                key = Attr::Power;
            } else if (u == u"kbt" || u == u"kw") {
                key = Attr::Power;
                v = numberText(n * 1000);
            } else if (u == u"k" && n >= 1500 && n <= 10000) {
                // A number before "k" counts as a colour temperature only from 1500 to 10000;
                // outside that it is left unread.
                key = Attr::ColourTemp;
            } else if ((u == u"mm" || u == u"m" || u == u"cm") && !range) {
                // «мм2»: a section, not a length.
                if (u == u"mm" && unitAt + 1 < lx.size() && lx[unitAt + 1].t == Lex::Num &&
                    !lx[unitAt + 1].blankBefore && lx[unitAt + 1].num == 2) {
                    // «2,5 мм2»: the number and the unit are marked used with no attribute, since
                    // a section says nothing that the size does not.
                    for (size_t m = i; m <= unitAt + 1; ++m) lx[m].used = true;
                    i = unitAt + 1;
                    continue;
                }
                // Every length is kept in millimetres: 3 with "m" gives "3000", 5 with "cm" gives
                // "50".
                const double mm = u == u"mm" ? n : u == u"cm" ? n * 10 : n * 1000;
                v = numberText(mm);
                key = Attr::Length;
                // The word before decides what the length measures; when none fits, a small value
                // (below 5 mm) on a tray is its thickness and one below 50 mm on a camera is its
                // focal length.
                if (before == u"d" || before == u"д" || before == u"ф" || before == u"dn" ||
                    before == f(u"ду") || startsWith(before, f(u"диам")))
                    key = Attr::Diameter;
                else if (before == u"t" || before == u"δ" || startsWith(before, f(u"толщ")))
                    key = Attr::Thickness;
                else if (before == f(u"ик") || before == u"ir" || before == f(u"до"))
                    key = Attr::IrRange;
                else if (before == u"f" || startsWith(before, f(u"объектив")))
                    key = Attr::Focal;
                else if (trayLike && mm < 5)
                    key = Attr::Thickness;
                else if (cameraLike && mm < 50)
                    key = Attr::Focal;
            } else if ((u == u"mm" || u == u"m") && range) {
                // A range in mm or m, as «2,8-12 мм», is read only as a focal range.
                key = Attr::Focal;
            } else if (u == f(u"мп") || u == u"mp" || startsWith(u, f(u"мпикс"))) {
                key = Attr::Megapixels;
            } else if (u == u"u") {
                key = Attr::RackUnits;
            } else if (startsWith(u, f(u"кан")) || u == u"ch") {
                key = Attr::Channels;
            } else if (startsWith(u, f(u"пост"))) {
                key = Attr::Places;
            } else if (u == u"hdd" || u == u"sata") {
                key = Attr::Disks;
            } else if (startsWith(u, f(u"порт"))) {
                key = Attr::Ports;
            } else if (startsWith(u, f(u"мод"))) {
                key = Attr::Modules;
            } else if (u == f(u"шт")) {
                key = Attr::Pack;
            } else if (u == u"p" || u == f(u"п") || u == f(u"пол") || startsWith(u, f(u"полюс"))) {
                // A poles count may carry a neutral or an earth: «3P+N» gives "3+n" and «1P.+N»
                // the same; «+PE» gives "+e". The + part is taken up to end.
                key = Attr::Poles;
                if (isSep(lx, end + 1, u'+') && end + 2 < lx.size() && lx[end + 2].t == Lex::Word) {
                    const std::u16string_view x = lx[end + 2].text;
                    if (x == u"n" || x == u"h") {
                        v += u"+n";
                        end += 2;
                    } else if (x == u"e" || x == u"pe") {
                        v += u"+e";
                        end += 2;
                    }
                } else if (isSep(lx, end + 1, u'.') && isSep(lx, end + 2, u'+') &&
                           end + 3 < lx.size() &&
                           (isWord(lx, end + 3, u"n") || isWord(lx, end + 3, u"h"))) {
                    v += u"+n";
                    end += 3;
                }
            } else if (startsWith(u, f(u"клавиш")) || u == f(u"кл")) {
                key = Attr::Keys;
            }
            // A unit no rule knows: the number stays unused.
            if (key == Attr::Count_) continue;
            for (size_t m = i; m <= end; ++m) lx[m].used = true;
            add(a, key, v, l, lx[end]);
            // A current or a breaking capacity lets a lone curve letter later in the text be read.
            if (key == Attr::Current || key == Attr::Breaking) sawRating = true;
            if (key == Attr::Sensitivity) sawSensitivity = true;
            i = end;
            continue;
        }
        // From here on, a word with what follows it; separators left over are passed by.
        if (l.t != Lex::Word) continue;
        const std::u16string_view word = l.text;
        // A word and the number after it: IP44, кат. 5e, L3000, d20, C16, E27.
        size_t numAt = i + 1;
        // The number may be written after "=", "." or "-" («IP=54», «кат. 5e»); those separators
        // are passed over.
        while (numAt < lx.size() && lx[numAt].t == Lex::Sep &&
               (lx[numAt].text == u"=" || lx[numAt].text == u"." || lx[numAt].text == u"-"))
            ++numAt;
        // A number already taken by an earlier reader is not read again.
        const bool numberNext = numAt < lx.size() && lx[numAt].t == Lex::Num && !lx[numAt].used;
        // The number touches the word with nothing between: «C16», «E27».
        const bool glued = numberNext && numAt == i + 1 && !lx[numAt].blankBefore;
        if (numberNext) {
            const Lex& num = lx[numAt];
            // «IP 32-канальный», «IP 32 кан.» are a network recorder's channels, not a rating.
            const bool numberGluedToWord =
                (numAt + 2 < lx.size() && lx[numAt + 1].t == Lex::Sep &&
                 lx[numAt + 1].text == u"-" && !lx[numAt + 1].blankBefore &&
                 lx[numAt + 2].t == Lex::Word && !lx[numAt + 2].blankBefore) ||
                (numAt + 1 < lx.size() && lx[numAt + 1].t == Lex::Word &&
                 (startsWith(lx[numAt + 1].text, f(u"кан")) || lx[numAt + 1].text == u"ch"));
            // IP with its number: the digits as written become the value («IP44» gives "44").
            if (word == u"ip" && !numberGluedToWord) {
                l.used = lx[numAt].used = true;
                add(a, Attr::Ip, std::u16string(num.text), l, num);
                i = numAt;
                continue;
            }
            // After a shield's code the category is often written apart: «F/UTP 6», «UTP 5e»;
            // a bare number there followed by metres is a length («UTP 5 м»).
            auto categoryApart = [&] {
                // Only a number written apart right after the shield code is tried, and only 5 to
                // 8. A glued «e» or «a» makes it a category; another glued word does not; apart,
                // it is a category unless metres follow.
                if (glued || numAt != i + 1) return false;
                const double n = num.num;
                if (n != 5 && n != 6 && n != 7 && n != 8) return false;
                size_t after = numAt + 1;
                if (after < lx.size() && lx[after].t == Lex::Word && !lx[after].blankBefore) {
                    if (lx[after].text != u"e" && lx[after].text != u"a") return false;
                    return true;
                }
                return !(after < lx.size() && lx[after].t == Lex::Word &&
                         (lx[after].text == u"m" || startsWith(lx[after].text, f(u"метр"))));
            };
            // Both «кат. 6» and the shield code with a category give the category; a glued «e» or
            // «a» is part of it («5e»).
            if (word == u"cat" || word == f(u"кат") || startsWith(word, f(u"категор")) ||
                ((word == u"utp" || word == u"ftp") && (glued || categoryApart()))) {
                std::u16string v = numberText(num.num);
                size_t end = numAt;
                if (numAt + 1 < lx.size() && lx[numAt + 1].t == Lex::Word &&
                    !lx[numAt + 1].blankBefore &&
                    (lx[numAt + 1].text == u"e" || lx[numAt + 1].text == u"a")) {
                    v += lx[numAt + 1].text;
                    end = numAt + 1;
                }
                // After a shield code only the number is marked used: the code itself stays free
                // for the table pass to read as the shield.
                for (size_t m = (word == u"utp" || word == u"ftp") ? numAt : i; m <= end; ++m)
                    lx[m].used = true;
                add(a, Attr::Category, v, num, lx[end]);
                i = end;
                continue;
            }
            // A device's version: «исп. 1», «исп.01», «исполнение 2», «вариант 1», «вар. 2»
            // (a small whole number: «встроенного исполнения 36 мод.» is no version).
            if ((word == f(u"исп") || startsWith(word, f(u"исполнен")) ||
                 startsWith(word, f(u"вариант")) || word == f(u"вар")) &&
                num.num >= 1 && num.num <= 9 && num.text.find(u'.') == std::u16string_view::npos &&
                num.text.find(u',') == std::u16string_view::npos &&
                !(numAt + 1 < lx.size() && lx[numAt + 1].t == Lex::Word &&
                  (!lx[numAt + 1].blankBefore || startsWith(lx[numAt + 1].text, f(u"мод")) ||
                   startsWith(lx[numAt + 1].text, f(u"пол")) ||
                   startsWith(lx[numAt + 1].text, f(u"мест")) ||
                   startsWith(lx[numAt + 1].text, f(u"клав")) ||
                   startsWith(lx[numAt + 1].text, f(u"шлейф"))))) {
                // A version is a whole number from 1 to 9 written without decimals, not glued to a
                // word after it and not followed by a counting word such as modules or poles.
                for (size_t m = i; m <= numAt; ++m) lx[m].used = true;
                add(a, Attr::Variant, numberText(num.num), l, num);
                i = numAt;
                continue;
            }
            // «L3000» gives Length "3000"; «длина 3 м» gives "3000" too, being metres turned into
            // millimetres.
            if (word == u"l" || startsWith(word, f(u"длин"))) {
                double mm = num.num;
                size_t end = numAt;
                if (isWord(lx, numAt + 1, u"m")) {
                    mm *= 1000;
                    ++end;
                } else if (isWord(lx, numAt + 1, u"mm")) {
                    ++end;
                }
                for (size_t m = i; m <= end; ++m) lx[m].used = true;
                add(a, Attr::Length, numberText(mm), l, lx[end]);
                i = end;
                continue;
            }
            // Only glued («ИК30»); the number is metres, kept in millimetres: 30 gives "30000",
            // shown again in metres by describe.
            if ((word == u"ir" || word == f(u"ик")) && glued) {
                size_t end = numAt;
                if (isWord(lx, numAt + 1, u"m")) ++end;
                for (size_t m = i; m <= end; ++m) lx[m].used = true;
                add(a, Attr::IrRange, numberText(num.num * 1000), l, lx[end]);
                i = end;
                continue;
            }
            // «t 1,5», «s 2», «толщина 0,8 мм»: thickness in millimetres as written, no unit
            // conversion.
            if (word == u"t" || word == u"s" || word == u"δ" || startsWith(word, f(u"толщ"))) {
                size_t end = numAt;
                if (isWord(lx, numAt + 1, u"mm")) ++end;
                for (size_t m = i; m <= end; ++m) lx[m].used = true;
                add(a, Attr::Thickness, numberText(num.num), l, lx[end]);
                i = end;
                continue;
            }
            // A breaker's «D25» is curve D, 25 А, not a diameter; inside a code glued to a
            // number before it («ATX29-31D6C») it is neither.
            const bool afterNumber = i > 0 && lx[i - 1].t == Lex::Num && !l.blankBefore;
            // «C16» on a breaker gives curve c and current 16. A letter glued to a number just
            // before it belongs to a code, and that code reads as neither.
            if (glued && breakerLike && isCurveLetter(word) && !afterNumber) {
                l.used = lx[numAt].used = true;
                add(a, Attr::Curve, curveOf(word), l, l);
                add(a, Attr::Current, numberText(num.num), num, num);
                sawRating = true;
                i = numAt;
                continue;
            }
            // «d20», «Ду 25», «диам. 16 мм»: the number as written, taken as millimetres.
            if (word == u"d" || word == u"д" || word == u"ф" || word == u"dn" ||
                word == f(u"ду") || startsWith(word, f(u"диам"))) {
                size_t end = numAt;
                if (isWord(lx, numAt + 1, u"mm")) ++end;
                for (size_t m = i; m <= end; ++m) lx[m].used = true;
                add(a, Attr::Diameter, numberText(num.num), l, lx[end]);
                i = end;
                continue;
            }
            // Glued letter and number on a lamp only: «E27», «GU10» give the base; «A60», «C37»
            // give the bulb's shape, in the same form as the table's «груша» gives.
            if (glued && lampLike) {
                if (word == u"e" || word == u"gu" || word == u"gx") {
                    l.used = lx[numAt].used = true;
                    add(a, Attr::LampBase, std::u16string(word) + numberText(num.num), l, num);
                    i = numAt;
                    continue;
                }
                if (word == u"a" || word == u"c" || word == u"g" || word == u"r" ||
                    word == u"mr" || word == u"t" || word == u"p") {
                    l.used = lx[numAt].used = true;
                    add(a, Attr::LampShape, std::u16string(word) + numberText(num.num), l, num);
                    i = numAt;
                    continue;
                }
            }
        }
        // The curve named: «хар-ка C», «х-ка B», «кривая D», «характеристика C».
        if (word == f(u"хар") || word == f(u"х") || startsWith(word, f(u"характерист")) ||
            startsWith(word, f(u"крив"))) {
            // Separators and the word «ка» between the named curve and its letter are passed over;
            // the letter must come within four lexemes of the word that names the curve.
            size_t j = i + 1;
            while (j < lx.size() && (lx[j].t == Lex::Sep || lx[j].text == f(u"ка"))) ++j;
            // The letter must be a curve letter; anything else leaves the naming word for the
            // later steps.
            if (j < lx.size() && lx[j].t == Lex::Word && isCurveLetter(lx[j].text) &&
                j <= i + 4) {
                for (size_t m = i; m <= j; ++m) lx[m].used = true;
                add(a, Attr::Curve, curveOf(lx[j].text), l, lx[j]);
                i = j;
                continue;
            }
        }
        // The type of an RCD: «тип АС», «тип A», or the letters right after the sensitivity.
        if (word == f(u"тип") || word == u"type") {
            size_t j = i + 1;
            while (j < lx.size() && lx[j].t == Lex::Sep) ++j;
            // «тип B» is an RCD type only on an RCD or an RCBO; on a breaker the next test reads B
            // as the curve.
            if (isWord(lx, j, u"ac") || isWord(lx, j, u"a") ||
                (isWord(lx, j, u"b") && kindIs({u"УЗО", u"АВДТ"}))) {
                lx[i].used = lx[j].used = true;
                add(a, Attr::RcdType, std::u16string(lx[j].text), l, lx[j]);
                i = j;
                continue;
            }
            // «тип C» on a breaker is its curve.
            if (j < lx.size() && lx[j].t == Lex::Word && isCurveLetter(lx[j].text) && breakerLike) {
                lx[i].used = lx[j].used = true;
                add(a, Attr::Curve, curveOf(lx[j].text), l, lx[j]);
                i = j;
                continue;
            }
        }
        // «30 мА AC»: the letters right after a leakage current are the RCD type, once.
        if (sawSensitivity && (word == u"ac" || word == u"a") && !a.has(Attr::RcdType)) {
            l.used = true;
            add(a, Attr::RcdType, std::u16string(word), l, l);
            continue;
        }
        // A lone curve letter after the rating: «4,5 кА C», «25 А (C)», «20 А В 30 mA».
        if (breakerLike && sawRating && isCurveLetter(word) && !a.has(Attr::Curve) &&
            (i + 1 >= lx.size() || lx[i + 1].t != Lex::Num || lx[i + 1].blankBefore)) {
            l.used = true;
            add(a, Attr::Curve, curveOf(word), l, l);
            continue;
        }
    }

    // The rest said in words: colour, mounting, keys, shielding…
    for (size_t k2 = 0; k2 < w.size(); ++k2) {
        // The table pass, from the left; words any earlier step took are skipped and a writing may
        // not include them.
        if (lx[size_t(w[k2])].used) continue;
        int which = -1;
        // Kind-bound writings apply for the kind found or hinted: «с з» gives a probe on a tube
        // and an earth on a socket.
        const int n = longestAt(lx, w, k2, t.others, t.otherByFirst, k, which);
        if (n == 0) continue;
        const Pattern& p = t.others[size_t(which)];
        for (int j = 0; j < n; ++j) lx[size_t(w[k2 + size_t(j)])].used = true;
        a.values.push_back({p.key, p.value, lx[size_t(w[k2])].from, lx[size_t(w[k2 + size_t(n) - 1])].to});
        // Jumps past the writing's words so none of them starts another writing.
        k2 += size_t(n) - 1;
    }
    return a;
}

// Appends another text's attributes. A kind is kept only if into had none before the merge, and
// the spans are zeroed, so leftover and knownNames treat these values as covering none of into's
// text.
void mergeAttributes(Attributes& into, const Attributes& more) {
    const bool hadKind = into.has(Attr::Kind);
    for (const AttrValue& v : more.values) {
        if (v.key == Attr::Kind && hadKind) continue;
        AttrValue c = v;
        c.from = c.to = 0;  // the spans are of the other text
        into.values.push_back(std::move(c));
    }
}

// The text with every read span blanked, kinds excepted, and with standard references and section
// units blanked too; positions stay the same, so folded must be the text the attributes were read
// from.
std::u16string leftover(std::u16string_view folded, const Attributes& a) {
    std::u16string out(folded);
    // Replaces characters with blanks in place, clipped to the text's end, so the length never
    // changes.
    auto blank = [&](size_t from, size_t to) {
        for (size_t i = from; i < to && i < out.size(); ++i) out[i] = u' ';
    };
    for (const AttrValue& v : a.values) {
        // A kind's words stay in the text, and an empty span (a merged value or the cable kind
        // from a mark) blanks nothing.
        if (v.key == Attr::Kind || v.to <= v.from) continue;
        blank(v.from, v.to);
    }
    // Words that state nothing of the product itself: the standard it is made to («ГОСТ
    // 31996-2012», «ГОСТ Р 53769», «ТУ 16.К71-310-2001») and the unit of a section («мм²»,
    // «мм2», «кв. мм»). One item names them and its twin does not; their numbers would
    // count as the line's numbers missing.
    static const std::u16string gost = matching::folded(u"гост"), tu = matching::folded(u"ту"),
                                r = matching::folded(u"р"), kv = matching::folded(u"кв"),
                                mm = matching::folded(u"мм");
    // A fresh lexing, since the spans of the attributes do not show standards and units that no
    // reader took.
    const std::vector<Lex> lx = lex(folded);
    for (size_t k = 0; k < lx.size(); ++k) {
        const Lex& l = lx[k];
        if (l.t != Lex::Word) continue;
        if (l.text == gost || l.text == tu) {
            // «ГОСТ Р 53769»: the «Р» is passed over before the reference.
            size_t e = k + 1;
            if (l.text == gost && e < lx.size() && lx[e].t == Lex::Word && lx[e].text == r) ++e;
            // The reference: numbers, and the letters glued between them («16.К71-310»).
            const size_t first = e;
            // The reference runs over numbers and, after its first lexeme, over dashes, dots and
            // words glued to what goes before; trailing lexemes that are not numbers are then
            // given back. «ТУ 16.К71-310-2001» is blanked through «2001»; «ГОСТ» with no number
            // blanks nothing.
            while (e < lx.size() &&
                   (lx[e].t == Lex::Num ||
                    (e > first && (lx[e].t == Lex::Sep || !lx[e].blankBefore) &&
                     (lx[e].text == u"-" || lx[e].text == u"." || lx[e].t != Lex::Sep))))
                ++e;
            while (e > first && lx[e - 1].t != Lex::Num) --e;
            // The jump past the reference keeps its numbers from being examined again.
            if (e > first) {
                blank(l.from, lx[e - 1].to);
                k = e - 1;
            }
        } else if (l.text == kv) {
            // «кв. мм» and «кв мм» are blanked, the dot between them included.
            size_t e = k + 1;
            if (e < lx.size() && lx[e].t == Lex::Sep && lx[e].text == u".") ++e;
            if (e < lx.size() && lx[e].t == Lex::Word && lx[e].text == mm) {
                blank(l.from, lx[e].to);
                k = e;
            }
        } else if (l.text == mm && k + 1 < lx.size() && lx[k + 1].t == Lex::Num &&
                   !lx[k + 1].blankBefore && lx[k + 1].text == u"2") {
            // «мм2»: only a glued 2, so «мм 2» stays as written.
            blank(l.from, lx[k + 1].to);
            ++k;
        }
    }
    return out;
}

namespace {

// The numbers of a size value, split at "x" and "+": "4x50+1x25" gives 4, 50, 1, 25.
std::vector<double> sizeNumbers(std::u16string_view v) {
    std::vector<double> out;
    std::string cur;
    for (char16_t c : v) {
        if (c == u'x' || c == u'+') {
            out.push_back(std::strtod(cur.c_str(), nullptr));
            cur.clear();
        } else {
            cur.push_back(char(c));
        }
    }
    if (!cur.empty()) out.push_back(std::strtod(cur.c_str(), nullptr));
    return out;
}

// Values of any key are equal only as the same text; a size also matches when its numbers, in any
// order, all appear among the item's numbers.
bool sameValue(Attr key, std::u16string_view line, std::u16string_view item) {
    if (line == item) return true;
    if (key == Attr::Size) {
        // Parts added by «+» are part of what the cable is: both say them alike or not.
        if (line.find(u'+') != std::u16string_view::npos ||
            item.find(u'+') != std::u16string_view::npos)
            return false;
        // 300x7.6 is 7.6x300; 600x100 is a tray 600x100x3000.
        std::vector<double> l = sizeNumbers(line), i = sizeNumbers(item);
        // A line size with a single number matches only by equal text.
        if (l.size() < 2) return false;
        std::sort(l.begin(), l.end());
        std::sort(i.begin(), i.end());
        // The line's numbers must be a sub-multiset of the item's: line "600x100" fits item
        // "600x100x3000", but line "600x100x3000" does not fit item "600x100". A size with a «+»
        // part never takes this path.
        return std::includes(i.begin(), i.end(), l.begin(), l.end());
    }
    return false;
}

}  // namespace

// Judges each attribute key the line states once, however many values it has for that key: matched
// when any line value equals any item value, clashing when the item states the key with no equal
// value, and open when the item states nothing. The line's values are the measure: keys only the
// item states are not counted.
AttrFit compareAttributes(const Attributes& line, const Attributes& item) {
    AttrFit fit;
    // One flag per key, indexed by the enum's value; Count_ is the number of keys.
    std::array<bool, size_t(Attr::Count_)> seen{};
    for (const AttrValue& v : line.values) {
        const size_t k = size_t(v.key);
        if (seen[k]) continue;
        seen[k] = true;
        bool itemHas = false, same = false;
        // Every line value of the key against every item value of it: line Current 16 with item
        // Current 25 gives a clash, line Colour white with no item colour gives an open key.
        for (const AttrValue& lv : line.values) {
            if (lv.key != v.key) continue;
            for (const AttrValue& iv : item.values) {
                if (iv.key != v.key) continue;
                itemHas = true;
                if (sameValue(v.key, lv.value, iv.value)) same = true;
            }
        }
        // A maker the item does not name is a clash only when it names another: a series
        // named by the line may well be left out of an item naming the maker.
        if (itemHas && !same && v.key == Attr::Maker) {
            // other is set when the item names a maker the line does not; with none such, the item
            // is treated as not stating a maker at all.
            bool other = false;
            for (const AttrValue& iv : item.values) {
                if (iv.key != Attr::Maker) continue;
                bool inLine = false;
                for (const AttrValue& lv : line.values)
                    inLine = inLine || (lv.key == Attr::Maker && lv.value == iv.value);
                other = other || !inLine;
            }
            if (!other) itemHas = false;
        }
        if (itemHas && same && v.key == Attr::Maker) {
            // Every maker the line names must be there.
            for (const AttrValue& lv : line.values) {
                if (lv.key != Attr::Maker) continue;
                // A line maker the item lacks makes the key no match even though another of the
                // line's makers is there.
                bool there = false;
                for (const AttrValue& iv : item.values)
                    there = there || (iv.key == Attr::Maker && iv.value == lv.value);
                if (!there) same = false;
            }
            // Lacking one, while naming another the line does not: another maker's product
            // of a series of the same name.
            bool other = false;
            for (const AttrValue& iv : item.values) {
                if (iv.key != Attr::Maker) continue;
                bool inLine = false;
                for (const AttrValue& lv : line.values)
                    inLine = inLine || (lv.key == Attr::Maker && lv.value == iv.value);
                other = other || !inLine;
            }
            // Lacking a line maker while naming one the line does not: a clash.
            if (!same && other) {
                ++fit.clashes;
                fit.clashingKeys.push_back(v.key);
                continue;
            }
            // Lacking one but naming no other: the key is open and counts as missing, whatever
            // essential says of makers.
            if (!same) {
                ++fit.open;
                ++fit.missing;
                fit.openKeys.push_back(v.key);
                continue;
            }
        }
        // A version or a voltage the item does not state: items of the same product seldom
        // do, and the line's other attributes tell it.
        if (!itemHas && (v.key == Attr::Variant || v.key == Attr::Voltage)) continue;
        // An open key counts as missing only when it is essential: a missing colour or current
        // counts as missing, while a missing IP rating or mounting is only open.
        if (!itemHas) {
            ++fit.open;
            if (essential(v.key)) ++fit.missing;
            fit.openKeys.push_back(v.key);
        } else if (same) {
            ++fit.matched;
            fit.matchedKeys.push_back(v.key);
        } else {
            ++fit.clashes;
            fit.clashingKeys.push_back(v.key);
        }
    }
    return fit;
}

// --- makers ---

namespace {

// Latin letters for the Cyrillic lower-case alphabet in order; «ё» reads as "e", and the hard and
// soft signs give nothing. Any other character gives nullptr.
const char* translit(char16_t c) {
    static const char* const table[] = {
        "a", "b", "v", "g", "d", "e", "zh", "z", "i", "i", "k", "l",  "m", "n", "o", "p",
        "r", "s", "t", "u", "f", "kh", "ts", "ch", "sh", "sh", "", "y", "", "e", "yu", "ya"};
    if (c >= 0x430 && c <= 0x44F) return table[c - 0x430];
    if (c == 0x451) return "e";
    return nullptr;
}

// The 64-bit FNV-1a hash of the bytes; makers' sounds are stored and looked up only by it.
quint64 hashOf(const std::string& s) {
    quint64 h = 1469598103934665603ULL;
    for (char c : s) {
        h ^= quint8(c);
        h *= 1099511628211ULL;
    }
    return h;
}

// Any letter QChar knows, both cases and all alphabets, unlike isLetter above.
bool letter(QChar c) { return c.isLetter(); }

// The words of a text as they stand, letters only.
std::vector<QStringView> wordsOf(QStringView text) {
    // Letter runs only: digits, dashes and blanks split words, so «Кабель-Центр» gives two words.
    std::vector<QStringView> out;
    qsizetype i = 0;
    while (i < text.size()) {
        while (i < text.size() && !letter(text[i])) ++i;
        qsizetype j = i;
        while (j < text.size() && letter(text[j])) ++j;
        if (j > i) out.push_back(text.mid(i, j - i));
        i = j;
    }
    return out;
}

// The fewest characters a sound needs to stand for a name.
constexpr size_t kShortestName = 3;

}  // namespace

namespace {

// The Latin and Cyrillic letters that look alike, lower case, each with its twin.
constexpr std::pair<char16_t, char16_t> kTwins[] = {
    {u'a', u'а'}, {u'b', u'в'}, {u'c', u'с'}, {u'e', u'е'}, {u'h', u'н'}, {u'k', u'к'},
    {u'm', u'м'}, {u'o', u'о'}, {u'p', u'р'}, {u't', u'т'}, {u'x', u'х'}, {u'y', u'у'}};

// The look-alike letter of the other alphabet, or 0 for a letter with no twin.
char16_t twinOf(char16_t c) {
    for (const auto& [latin, cyrillic] : kTwins) {
        if (c == latin) return cyrillic;
        if (c == cyrillic) return latin;
    }
    return 0;
}

bool isLatin(char16_t c) { return c >= u'a' && c <= u'z'; }
bool isCyrillic(char16_t c) { return (c >= 0x430 && c <= 0x44F) || c == 0x451; }

}  // namespace

// A word's sound as ASCII: lower-cased, read in one alphabet, transliterated, spellings of one
// sound unified and vowels dropped. «tech» and «текх» both give "th", and «VЕKТОRТЕСН» gives
// "vktrth".
std::string soundOf(QStringView word) {
    // A word typed in both alphabets («VЕKТОRТЕСН», «KoмTex»): its look-alike letters are
    // read in the alphabet of the letters that have no twin, when those are of one alphabet.
    std::u16string lower;
    lower.reserve(size_t(word.size()));
    // Which alphabets the letters with no twin come from; look-alike letters say nothing about it.
    bool latinOnly = false, cyrillicOnly = false;
    for (QChar q : word) {
        const char16_t c = q.toLower().unicode();
        lower.push_back(c);
        if (!twinOf(c)) {
            latinOnly |= isLatin(c);
            cyrillicOnly |= isCyrillic(c);
        }
    }
    // Only when the twinless letters are all of one alphabet are the twins read in it; with both
    // alphabets or none, every letter stays as typed.
    if (latinOnly != cyrillicOnly)
        for (char16_t& c : lower)
            if (const char16_t t = twinOf(c); t && isLatin(t) == latinOnly) c = t;
    // Latin letters are kept, Cyrillic letters are transliterated, and digits and any other
    // characters are dropped.
    std::string s;
    s.reserve(size_t(word.size()) + 4);
    for (const char16_t c : lower) {
        if (c < 0x80) {
            if (c >= u'a' && c <= u'z') s.push_back(char(c));
        } else if (const char* t = translit(c)) {
            s += t;
        }
    }
    // A short name sounds by all its letters: «Uno» and «Уно», «Ника» and «Nika» (by the
    // consonants alone, too many names would sound alike).
    std::string full;
    // All letters, with c and q read as k, w as v, j and y as i, and repeats collapsed; used only
    // when the consonants alone are too few.
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c == 'c' || c == 'q') c = 'k';
        if (c == 'w') c = 'v';
        if (c == 'j') c = 'i';
        if (c == 'y') c = 'i';
        if (full.empty() || full.back() != c) full.push_back(c);
    }
    // How the trade spells one sound: «tech» and «текх», «x» and «кс», «c» and «к»; then
    // the consonants alone, each once in a row.
    std::string out;
    out.reserve(s.size());
    // Adds a letter unless it repeats the last one, so doubled consonants count once.
    auto put = [&](char c) {
        if (!out.empty() && out.back() == c) return;
        out.push_back(c);
    };
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        const char next = i + 1 < s.size() ? s[i + 1] : 0;
        // A "ch" or "kh" gives "h", and a k just before it is dropped: «текх» transliterates to
        // "tekkh", which gives "t", then "h", so "th".
        if ((c == 'k' || c == 'c') && next == 'h') {
            // «текх» and «tech»: a k before the sound is the same sound.
            if (!out.empty() && out.back() == 'k') out.pop_back();
            put('h');
            ++i;
            continue;
        }
        // "sh" and "zh" give s and z; "ph" gives f, so «phase» and «фаза» sound alike.
        if ((c == 's' || c == 'z' || c == 'p') && next == 'h') {
            put(c == 'p' ? 'f' : c);
            ++i;
            continue;
        }
        // x sounds as "ks", matching «кс» written in Cyrillic.
        if (c == 'x') {
            put('k');
            put('s');
            continue;
        }
        if (c == 'c' || c == 'q') c = 'k';
        if (c == 'w') c = 'v';
        // Vowels, y and j included, are dropped from the consonant form.
        if (std::strchr("aeiouyj", c)) continue;
        put(c);
    }
    // «Uno» gives only "n", too short, so its full form "_uno" is used; «Уно» gives the same. The
    // underscore keeps a full form from equalling a consonant form.
    if (out.size() < kShortestName && full.size() >= kShortestName) return "_" + full;
    return out;
}

// Hashes the sound of each quoted span of UTF-8 text, in straight quotes or in «» (the bytes C2 AB
// and C2 BB), appending each hash to out; an unclosed quote ends the scan.
void namesGiven(QByteArrayView utf8, std::vector<quint64>& out) {
    const char* p = utf8.data();
    const qsizetype n = utf8.size();
    auto given = [&](qsizetype from, qsizetype to) {
        // An empty span or one over 60 bytes is not taken for a name.
        if (to <= from || to - from > 60) return;
        const QString span = QString::fromUtf8(p + from, to - from);
        std::string sound;
        for (QStringView w : wordsOf(span)) sound += soundOf(w);
        // The sounds of all words in the span run together; a sound shorter than kShortestName
        // gives no hash.
        if (sound.size() >= kShortestName) out.push_back(hashOf(sound));
    };
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned char c = uchar(p[i]);
        if (c == '"') {
            qsizetype j = i + 1;
            while (j < n && p[j] != '"') ++j;
            if (j < n) given(i + 1, j);
            i = j;
        } else if (c == 0xC2 && i + 1 < n && uchar(p[i + 1]) == 0xAB) {  // «
            qsizetype j = i + 2;
            while (j + 1 < n && !(uchar(p[j]) == 0xC2 && uchar(p[j + 1]) == 0xBB)) ++j;
            if (j + 1 < n) given(i + 2, j);
            i = j;
        }
    }
}

// Adds a Maker for each capitalised word, or pair of words, whose sound hash is in known; known
// must be sorted, since it is searched by binary search. The value is the sound and the shown form
// the words as written; the span is empty.
void knownNames(QStringView text, const std::vector<quint64>& known, Attributes& into) {
    if (known.empty()) return;
    const std::vector<QStringView> w = wordsOf(text);
    auto isKnown = [&](const std::string& sound) {
        return sound.size() >= kShortestName &&
               std::binary_search(known.begin(), known.end(), hashOf(sound));
    };
    // A word already read as an attribute of this text (a kind's «коммутационный», a mark)
    // is no name, even in a line written all in capitals.
    std::vector<std::pair<qsizetype, qsizetype>> read;
    // Spans of the attributes already read; text must line up character for character with the
    // text they were read from, as word positions are compared with them.
    for (const AttrValue& v : into.values)
        if (v.key != Attr::Maker && v.to > v.from) read.emplace_back(v.from, v.to);
    auto wasRead = [&](QStringView word) {
        // The word's place in text, from the view's pointer; the word counts as read if it
        // overlaps any span.
        const qsizetype from = word.data() - text.data(), to = from + word.size();
        return std::any_of(read.begin(), read.end(),
                           [&](const auto& r) { return from < r.second && r.first < to; });
    };
    for (size_t i = 0; i < w.size(); ++i) {
        // Names are written with a capital (or all capitals); other words are skipped unread.
        if (!w[i].front().isUpper()) continue;
        // A read first word may still start a two-word name; only a single-word name needs it
        // unread.
        const bool read1 = wasRead(w[i]);
        const std::string one = soundOf(w[i]);
        // Two words running, each of a few letters: «Кабель-Центр», «Tokar Electric» (the
        // first may be a kind's word: the second is none).
        // A short word after a dash belongs to the name: «Сполох-Т», «Гарант-М».
        const bool dashed = i + 1 < w.size() && w[i + 1].data() == w[i].data() + w[i].size() + 1 &&
                            w[i].data()[w[i].size()] == u'-';
        // Both words need at least three letters, unless the second follows a dash directly:
        // «Сполох-Т» joins the sounds of «Сполох» and «Т». The pair's sound needs at least five
        // characters.
        if (i + 1 < w.size() && w[i].size() >= 3 && (w[i + 1].size() >= 3 || dashed) &&
            !wasRead(w[i + 1])) {
            const std::string two = one + soundOf(w[i + 1]);
            if (two.size() >= 5 && isKnown(two)) {
                // The pair's sound is its value; the shown name joins the two words with a blank.
                into.values.push_back({Attr::Maker, QString::fromStdString(two).toStdU16String(),
                                       0, 0, w[i].toString() + u' ' + w[i + 1].toString()});
                ++i;
                continue;
            }
        }
        // A single word stands for a maker when it is no common word of the trade.
        if (!read1 && w[i].size() >= 4 && isKnown(one))
            into.values.push_back(
                {Attr::Maker, QString::fromStdString(one).toStdU16String(), 0, 0, w[i].toString()});
    }
}

// A capitalised word right after «серия», «серии», «сер» or «series» is taken as a Maker value by
// its sound, unless a maker of the same sound is already there; compareAttributes then weighs it
// with the makers.
void seriesNamed(QStringView text, Attributes& into) {
    const std::vector<QStringView> w = wordsOf(text);
    for (size_t i = 0; i + 1 < w.size(); ++i) {
        const QString lower = w[i].toString().toLower();
        if (lower != u"серия" && lower != u"серии" && lower != u"сер" && lower != u"series")
            continue;
        const QStringView name = w[i + 1];
        // A lower-case word after «серия» is no name.
        if (!name.front().isUpper()) continue;
        const std::string sound = soundOf(name);
        if (sound.size() < kShortestName) continue;
        const std::u16string value = QString::fromStdString(sound).toStdU16String();
        if (std::none_of(into.values.begin(), into.values.end(), [&](const AttrValue& v) {
                return v.key == Attr::Maker && v.value == value;
            }))
            into.values.push_back({Attr::Maker, value, 0, 0, name.toString()});
    }
}

// An open key of these does not count as missing in compareAttributes; every other key does.
bool essential(Attr key) {
    switch (key) {
        case Attr::Breaking:
        case Attr::Voltage:
        case Attr::Ip:
        case Attr::Mount:
        case Attr::Jacket:
        case Attr::Pack:
        case Attr::Thickness:
        case Attr::LampShape:
        case Attr::LampBase:
        case Attr::Probe:
        case Attr::TubeWeight:
        case Attr::Earth:
        case Attr::Modules:
        case Attr::Indicator:
        case Attr::Kind:
        case Attr::RcdType:
        case Attr::Focal:
        case Attr::Ports:
        case Attr::Finish:
        case Attr::IrRange:
        case Attr::Variant:
            return false;
        default:
            return true;
    }
}

// The Russian name of each key, as describe shows it; Count_ gives an empty string.
QString attrName(Attr key) {
    switch (key) {
        case Attr::Kind: return "вид";
        case Attr::Mark: return "марка";
        case Attr::Size: return "размер";
        case Attr::Current: return "ток";
        case Attr::Poles: return "полюсов";
        case Attr::Curve: return "характеристика";
        case Attr::Breaking: return "отключающая способность";
        case Attr::Sensitivity: return "ток утечки";
        case Attr::RcdType: return "тип УЗО";
        case Attr::Voltage: return "напряжение";
        case Attr::Power: return "мощность";
        case Attr::ColourTemp: return "цветовая температура";
        case Attr::Ip: return "степень защиты";
        case Attr::Length: return "длина";
        case Attr::Diameter: return "диаметр";
        case Attr::Thickness: return "толщина";
        case Attr::Colour: return "цвет";
        case Attr::Mount: return "установка";
        case Attr::Keys: return "клавиш";
        case Attr::Places: return "мест";
        case Attr::Indicator: return "индикатор";
        case Attr::Category: return "категория";
        case Attr::Shield: return "экран";
        case Attr::Jacket: return "материал";
        case Attr::Modules: return "модулей";
        case Attr::Megapixels: return "разрешение";
        case Attr::Channels: return "каналов";
        case Attr::Ports: return "портов";
        case Attr::RackUnits: return "высота";
        case Attr::Focal: return "фокус";
        case Attr::LampBase: return "цоколь";
        case Attr::LampShape: return "колба";
        case Attr::Perforation: return "исполнение";
        case Attr::TubeWeight: return "тип";
        case Attr::Probe: return "зонд";
        case Attr::Earth: return "заземление";
        case Attr::Pack: return "в упаковке";
        case Attr::Finish: return "покрытие";
        case Attr::Form: return "исполнение";
        case Attr::Signal: return "сигнал";
        case Attr::Poe: return "PoE";
        case Attr::Disks: return "дисков";
        case Attr::IrRange: return "подсветка";
        case Attr::Variant: return "исполнение";
        case Attr::Shutters: return "шторки";
        case Attr::Maker: return "производитель";
        case Attr::Count_: break;
    }
    return {};
}

// A value as shown to a user, with units and the decimal dot written as a comma.
QString describe(const AttrValue& v) {
    const Tables& t = tables();
    QString value = QString::fromStdU16String(v.value);
    // «2.5» shows as «2,5».
    value.replace(u'.', u',');
    switch (v.key) {
        case Attr::Kind:
            // The kind's name by its number; QStringList::value gives an empty string for a number
            // out of range.
            return t.kindNames.value(qsizetype(v.value.front()));
        case Attr::Mark: return "марка " + v.shown;
        case Attr::Current: return value + " А";
        case Attr::Breaking: return value + " кА";
        case Attr::Sensitivity: return value + " мА";
        case Attr::Voltage: return value + " В";
        case Attr::Power: return value + " Вт";
        case Attr::ColourTemp: return value + " К";
        case Attr::Ip: return "IP" + value;
        case Attr::Length:
        case Attr::Diameter:
        case Attr::Thickness:
        case Attr::Focal: return attrName(v.key) + " " + value + " мм";
        // Kept in millimetres, shown in metres: "30000" shows as «подсветка 30 м».
        case Attr::IrRange: return "подсветка " + QString::number(value.toDouble() / 1000) + " м";
        case Attr::Curve: return "характеристика " + value.toUpper();
        case Attr::RcdType: return "тип " + value.toUpper();
        case Attr::Poles: {
            QString shown = value.toUpper();
            const qsizetype plus = shown.indexOf(u'+');
            // The P goes before the «+» part: "3+n" shows as «3P+N», "2" as «2P».
            return plus < 0 ? shown + "P" : shown.left(plus) + "P" + shown.mid(plus);
        }
        case Attr::Megapixels: return value + " Мп";
        case Attr::RackUnits: return value + "U";
        case Attr::Size: return value;
        case Attr::Category: return "кат. " + value;
        case Attr::Colour:
        case Attr::Mount:
        case Attr::Perforation:
        case Attr::TubeWeight:
        case Attr::Probe:
        case Attr::Earth:
        case Attr::Shield:
        case Attr::Jacket:
        case Attr::Finish:
        case Attr::Form:
        case Attr::Signal:
        case Attr::Poe:
        case Attr::LampShape:
            // The shown writing of the first table entry with this value: the table's value in its
            // written form rather than the one form.
            for (const Pattern& p : t.others)
                if (p.key == v.key && p.value == v.value) return p.shown;
            return value;
        case Attr::Indicator: return "с индикатором";
        case Attr::Shutters: return "со шторками";
        case Attr::Maker: return v.shown;
        default: return attrName(v.key) + " " + value;
    }
}

// The distinct descriptions of every value of the key, in reading order, joined by commas; empty
// when the key is absent.
QString describe(const Attributes& a, Attr key) {
    QStringList out;
    for (const AttrValue& v : a.values)
        if (v.key == key && !out.contains(describe(v))) out << describe(v);
    return out.join(", ");
}

}  // namespace matching
