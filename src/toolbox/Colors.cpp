#include "toolbox/Colors.h"

#include <QRegularExpression>

namespace ziv {

namespace {

// Each entry's components as digits 0-5 (times 51), in the palette's order.
constexpr const char* WebColors[] = {
    "555",
    "444",
    "333",
    "222",
    "111",
    "000",
    "544",
    "433",
    "322",
    "211",
    "100",
    "533",
    "422",
    "411",
    "311",
    "200",
    "522",
    "511",
    "500",
    "400",
    "300",
    "532",
    "521",
    "510",
    "410",
    "310",
    "543",
    "432",
    "421",
    "321",
    "210",
    "531",
    "520",
    "530",
    "420",
    "431",
    "542",
    "541",
    "540",
    "430",
    "320",
    "554",
    "443",
    "332",
    "221",
    "110",
    "553",
    "442",
    "441",
    "331",
    "220",
    "552",
    "551",
    "550",
    "440",
    "330",
    "452",
    "451",
    "450",
    "340",
    "230",
    "453",
    "342",
    "341",
    "231",
    "120",
    "351",
    "350",
    "250",
    "240",
    "241",
    "352",
    "251",
    "150",
    "140",
    "130",
    "454",
    "343",
    "232",
    "121",
    "010",
    "353",
    "242",
    "141",
    "131",
    "020",
    "252",
    "151",
    "050",
    "040",
    "030",
    "253",
    "152",
    "051",
    "041",
    "031",
    "354",
    "243",
    "142",
    "132",
    "021",
    "153",
    "052",
    "053",
    "042",
    "143",
    "254",
    "154",
    "054",
    "043",
    "032",
    "455",
    "344",
    "233",
    "122",
    "011",
    "355",
    "244",
    "144",
    "133",
    "022",
    "255",
    "155",
    "055",
    "044",
    "033",
    "245",
    "145",
    "045",
    "034",
    "023",
    "345",
    "234",
    "134",
    "123",
    "012",
    "135",
    "035",
    "025",
    "024",
    "124",
    "235",
    "125",
    "015",
    "014",
    "013",
    "445",
    "334",
    "223",
    "112",
    "001",
    "335",
    "224",
    "114",
    "113",
    "002",
    "225",
    "115",
    "005",
    "004",
    "003",
    "325",
    "215",
    "105",
    "104",
    "103",
    "435",
    "324",
    "214",
    "213",
    "102",
    "315",
    "205",
    "305",
    "204",
    "314",
    "425",
    "415",
    "405",
    "304",
    "203",
    "545",
    "434",
    "323",
    "212",
    "101",
    "535",
    "424",
    "414",
    "313",
    "202",
    "525",
    "515",
    "505",
    "404",
    "303",
    "524",
    "514",
    "504",
    "403",
    "302",
    "534",
    "423",
    "413",
    "312",
    "201",
    "513",
    "503",
    "502",
    "402",
    "412",
    "523",
    "512",
    "501",
    "401",
    "301",
};
static_assert(std::size(WebColors) == 216);

} // namespace

QString stringFromColor(const Ref<Color>& color)
{
    if (!color)
        return QStringLiteral("[0.0] [0.0] [0.0] [0.0]");
    double r = 0, g = 0, b = 0, a = 0;
    if (Ref<Color> rgb = color->colorUsingCalibratedRGB()) {
        r = rgb->redComponent();
        g = rgb->greenComponent();
        b = rgb->blueComponent();
        a = rgb->alphaComponent();
    }
    return QString::asprintf("[%f] [%f] [%f] [%f]", r, g, b, a);
}

Ref<Color> colorFromString(const QString& string)
{
    if (string.size() <= 14)
        return Color::blackColor();
    // Each component is the number inside its brackets; a component that cannot be read is 0,
    // and a missing alpha means opaque.
    static const QRegularExpression bracketed(QStringLiteral("\\[([^\\]]*)\\]"));
    double components[4] = {0, 0, 0, 1};
    int i = 0;
    for (auto it = bracketed.globalMatch(string); it.hasNext() && i < 4; ++i) {
        bool ok = false;
        double v = it.next().captured(1).trimmed().toDouble(&ok);
        components[i] = ok && std::isfinite(v) ? v : 0;
    }
    return Color::colorWithCalibratedRed(components[0], components[1], components[2], components[3]);
}

bool isSameColor(const Ref<Color>& a, const Ref<Color>& b)
{
    if (!a || !b)
        return false;
    Ref<Color> ra = a->colorUsingCalibratedRGB(), rb = b->colorUsingCalibratedRGB();
    if (!ra || !rb)
        return a->isEqual(*b);
    return float(ra->redComponent()) == float(rb->redComponent())
        && float(ra->greenComponent()) == float(rb->greenComponent())
        && float(ra->blueComponent()) == float(rb->blueComponent())
        && float(ra->alphaComponent()) == float(rb->alphaComponent());
}

int webColorTable(int entry, int component)
{
    if (entry < 0 || entry >= 216 || component < 0 || component > 2)
        return 0;
    return (WebColors[entry][component] - '0') * 51;
}

} // namespace ziv
