#include <gtest/gtest.h>

#include <set>

#include "engine/Transliteration.h"

using namespace quillow;

TEST(Transliteration, TableHoldsThirtyThreeDistinctRowsWithTheRightReplacements) {
    std::set<char32_t> letters(CyrillicLower.begin(), CyrillicLower.end());
    letters.insert(CyrillicUpper.begin(), CyrillicUpper.end());
    EXPECT_EQ(letters.size(), 66u);
    // Rows 24 to 27 break the alphabetical order: ч, щ, ш, ц.
    EXPECT_EQ(CyrillicLower[23], U'ч');
    EXPECT_EQ(CyrillicLower[24], U'щ');
    EXPECT_EQ(CyrillicLower[25], U'ш');
    EXPECT_EQ(CyrillicLower[26], U'ц');
}

TEST(Transliteration, NamesWithTheTablesTraps) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"ветер.mp3", "veter.mp3"},
        {"Щука.mp3", "Shuka.mp3"},  // щ is "sh", not "shch"
        {"Шуба.mp3", "Shuba.mp3"},
        {"ШУМ.mp3", "ShUM.mp3"},        // one capital, one small letter even in capitals
        {"Подъезд.mp3", "Podezd.mp3"},  // hard sign dropped
        {"Даль.mp3", "Dal'.mp3"},       // soft sign becomes an apostrophe
        {"Ёлка.mp3", "Yolka.mp3"},
        {"ёж.mp3", "yoj.mp3"},  // ж is "j"
        {"Мы.mp3", "Mi.mp3"},   // ы is "i"
        {"Эхо.mp3", "Ekho.mp3"},
        {"Цирк.mp3", "Cirk.mp3"},  // ц is "c"
        {"Юля.mp3", "Yulya.mp3"},
        {"ЖЦЫЪЬЭ", "JCI'E"},
        {"Київ.mp3", "Kiїv.mp3"},  // Ukrainian letters stay
        {"ґ є ў", "ґ є ў"},
        {"Song 01.mp3", "Song 01.mp3"},
        {"песня.мп3", "pesnya.mp3"},
        {"йх", "ykh"},
    };
    for (const auto& c : cases) EXPECT_EQ(Transliterate(c.in), c.out) << c.in;
}

TEST(Transliteration, BytesOutsideUtf8AreKeptAndTheRestIsStillReplaced) {
    // 0xE2 0xE5 is "ве" in windows-1251: not UTF-8, so it must survive as is.
    const std::string cp1251 = "\xE2\xE5\xF2\xE5\xF0.mp3";
    EXPECT_EQ(Transliterate(cp1251), cp1251);
    EXPECT_EQ(Transliterate("\xFF"
                            "да\xC0"),
              "\xFF"
              "da\xC0");
    // An overlong encoding of "/" and a cut sequence are not characters.
    EXPECT_EQ(Transliterate("\xC0\xAF"), "\xC0\xAF");
    EXPECT_EQ(Transliterate("я\xD0"), "ya\xD0");
    // A lone surrogate encoded in UTF-8 is not valid either.
    EXPECT_EQ(Transliterate("\xED\xA0\x80я"), "\xED\xA0\x80ya");
}

TEST(Transliteration, DecomposedLettersAreTheLettersTheySpell) {
    const std::string breve = "\xCC\x86", diaeresis = "\xCC\x88";
    const struct {
        std::string in, out;
    } cases[] = {
        {"е" + diaeresis + "жик.mp3", "yojik.mp3"},
        {"Е" + diaeresis + "жик", "Yojik"},
        {"и" + breve + "огурт", "yogurt"},
        {"И" + breve + "ОГУРТ", "YOGURT"},
        {"чаи" + breve, "chay"},
        // Any other pairing keeps the combining mark, as any other character.
        {"и" + diaeresis, "i" + diaeresis},
        {"е" + breve, "e" + breve},
        {"a" + breve, "a" + breve},
        {breve + "и", breve + "i"},
        {"и" + breve + breve, "y" + breve},
        {"и\xCC", "i\xCC"},  // a cut mark is not UTF-8 and stays
    };
    for (const auto& c : cases) EXPECT_EQ(Transliterate(c.in), c.out) << c.in;
}

TEST(Transliteration, EveryRowGivesItsOwnText) {
    const auto utf8 = [](char32_t c) {
        std::string s;
        s += static_cast<char>(0xC0 | (c >> 6));
        s += static_cast<char>(0x80 | (c & 0x3F));
        return s;
    };
    for (int row = 0; row < kTransliterationRows; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(Transliterate("x" + utf8(CyrillicLower[row]) + "y"),
                  "x" + std::string(LatinLower[row]) + "y");
        EXPECT_EQ(Transliterate(utf8(CyrillicUpper[row])), std::string(LatinUpper[row]));
    }
}

// ------------------------------------------------------------ the schemes

TEST(TransliterationSchemes, WholeAlphabetsSmallAndCapital) {
    // Russian, then the letters only Ukrainian and Belarusian have; each
    // capital stands alone, so it is capitalised, not written in capitals.
    const std::string small = "абвгдеёжзийклмнопрстуфхцчшщъыьэюя ієїґў";
    const std::string capitals =
        "А Б В Г Д Е Ё Ж З И Й К Л М Н О П Р С Т У Ф Х Ц Ч Ш Щ Ъ Ы Ь Э Ю Я І Є Ї Ґ Ў";
    const struct {
        Scheme scheme;
        const char* small;
        const char* capitals;
    } cases[] = {
        // ц before ч is "cz"; ё after е a vowel's, in BGN/PCGN "yë".
        {Scheme::Gost, "abvgdeyozhzijklmnoprstufxczchshshh``y``e`yuya iieigu",
         "A B V G D E Yo Zh Z I J K L M N O P R S T U F X Cz Ch Sh Shh `` Y` ` E` Yu Ya I Ye Yi G "
         "U"},
        {Scheme::Passport,
         "abvgdeezhziiklmnoprstufkhtschshshchieyeiuia iieig"
         "u",
         "A B V G D E E Zh Z I I K L M N O P R S T U F Kh Ts Ch Sh Shch Ie Y  E Iu Ia I Ye Yi G "
         "U"},
        {Scheme::Bgn, "abvgdey\u00EBzhziyklmnoprstufkhtschshshch\u02BAy\u02B9eyuya iieigu",
         "A B V G D Ye Yë Zh Z I Y K L M N O P R S T U F Kh Ts Ch Sh Shch \u02BA Y \u02B9 E Yu Ya "
         "I Ye Yi G U"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(SchemeName(c.scheme)));
        EXPECT_EQ(Transliterate(small, c.scheme), c.small);
        EXPECT_EQ(Transliterate(capitals, c.scheme), c.capitals);
        EXPECT_EQ(SchemeFromName(SchemeName(c.scheme)), c.scheme);
    }
    EXPECT_FALSE(SchemeFromName("iso9").has_value());
    // The written table is the one above, and leaves the other alphabets.
    EXPECT_EQ(Transliterate("Щука ї ў", Scheme::Written), "Shuka ї ў");
}

// Words of capitals are written in capitals; the names each document
// gives, or that show its rules.
TEST(TransliterationSchemes, CapitalsAndTheDocumentsNames) {
    const struct {
        Scheme scheme;
        const char* in;
        const char* out;
    } cases[] = {
        // GOST 7.79-2000 B: ц is "c" before i, e, y, j, else "cz".
        {Scheme::Gost, "Щербаков", "Shherbakov"},
        {Scheme::Gost, "ЩУКА", "SHHUKA"},
        {Scheme::Gost, "Цирк Царь Цюрих", "Cirk Czar` Cyurix"},
        {Scheme::Gost, "Чайковский", "Chajkovskij"},
        {Scheme::Gost, "ЦАРЬ", "CZAR`"},
        // Russian passports (ICAO Doc 9303): the well-known "IULIIA".
        {Scheme::Passport, "ЮЛИЯ", "IULIIA"},
        {Scheme::Passport, "Юлия Щербакова", "Iuliia Shcherbakova"},
        {Scheme::Passport, "Подъезд Хрущёв", "Podieezd Khrushchev"},
        // BGN/PCGN: е and ё as "ye", "yë" at the start, after vowels and signs.
        {Scheme::Bgn, "Ельцин", "Yel\u02B9tsin"},
        {Scheme::Bgn, "Хрущёв Подъезд Майор", "Khrushch\u00EBv Pod\u02BAyezd Mayor"},
        {Scheme::Bgn, "ЁЛКА ЩУКА", "Y\u00CBLKA SHCHUKA"},
        // Ukrainian 2010 (Resolution No. 55): its own letters; shared ones by
        // the scheme's Russian table.
        {Scheme::Gost, "Єнакієве Наєнко Ґалаґан Рівне", "Yenakiieve Naienko Galagan Rivne"},
        {Scheme::Passport, "Їжак ЄВА", "Yizhak YEVA"},
        // Belarusian 2007, ASCII form (Braslaŭ).
        {Scheme::Bgn, "Браслаў", "Braslau"},
        // One capital letter alone keeps a small rest.
        {Scheme::Passport, "Щ", "Shch"},
        {Scheme::Passport, "ШУМ.mp3", "SHUM.mp3"},
        // Decomposed й and ё are the letters.
        {Scheme::Bgn, "Чаи\xCC\x86", "Chay"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Transliterate(c.in, c.scheme), c.out) << SchemeName(c.scheme) << ": " << c.in;
    }
}
