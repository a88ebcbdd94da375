// English for who asks, Portuguese for everyone else: the locale's rules, and runs of the
// programs in both languages. The English texts of these runs are pinned here once.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "convert.h"
#include "language.h"
#include "options.h"
#include "text_run.h"
#include "support/workspace.h"

namespace fs = std::filesystem;

namespace {

// The variables are tried in the order LC_ALL, LC_MESSAGES, LANG, and the first one that is set
// and not empty settles the answer, even when a later one asks for English. With none of them set
// the result is empty, which is kept apart from Portuguese.
TEST(Language, TheFirstLocaleVariableSetDecides)
{
    constexpr std::optional<Language> none;
    constexpr auto en = Language::english;
    constexpr auto pt = Language::portuguese;
    struct Case {
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        std::optional<Language> expected;
    };
    // English needs "en" alone or before a separator such as _, - or @, or the long Windows name.
    // Any other locale, C and POSIX included, counts as Portuguese. In {"C", null, "en_US.UTF-8"}
    // LC_ALL decides, so the answer is Portuguese; in {"", "en_GB.UTF-8", "pt_BR.UTF-8"} the empty
    // LC_ALL is passed over and LC_MESSAGES gives English.
    const Case cases[] = {
        {nullptr, nullptr, nullptr, none},
        {"", "", "", none},  // set but empty is not set
        {nullptr, nullptr, "en_US.UTF-8", en},
        {nullptr, nullptr, "en", en},
        {nullptr, nullptr, "en_GB@euro", en},
        {nullptr, nullptr, "en-US", en},
        {nullptr, nullptr, "English_United States.1252", en},
        {nullptr, nullptr, "C", pt},
        {nullptr, nullptr, "POSIX", pt},
        {nullptr, nullptr, "C.UTF-8", pt},
        {nullptr, nullptr, "pt_BR.UTF-8", pt},
        {nullptr, nullptr, "es_ES", pt},
        {nullptr, nullptr, "eng", pt},  // not a language code followed by a separator
        {"C", nullptr, "en_US.UTF-8", pt},
        {"en_US.UTF-8", "pt_BR", "pt_BR", en},
        {"", "en_GB.UTF-8", "pt_BR.UTF-8", en},
        {nullptr, "pt_PT", "en_US", pt},
    };
    for (const Case& c : cases) {
        // A std::string must not be built from a null pointer, so an unset variable is shown as
        // "-"; an empty one shows as nothing.
        SCOPED_TRACE(std::string(c.lcAll ? c.lcAll : "-") + " " + (c.lcMessages ? c.lcMessages : "-") + " " + (c.lang ? c.lang : "-"));
        EXPECT_EQ(languageOfLocale(c.lcAll, c.lcMessages, c.lang), c.expected);
    }
}

// Each run under the language set, Portuguese again afterwards.
class Languages : public Workspace {
protected:
    // The message language is shared state, not an argument of the run, so it has to be set before
    // the run starts and put back once the outcome is held. Without the reset, a later run called
    // directly, such as the Portuguese gallery below, would speak English.
    static Outcome in(Language language, const std::function<Outcome()>& run)
    {
        setMessageLanguage(language);
        Outcome outcome = run();
        setMessageLanguage(Language::portuguese);
        return outcome;
    }
};

// Calls runConversor inside the test process, which is why setMessageLanguage reaches it. The
// arguments leave out the program's name.
Outcome convert(const std::vector<std::string>& arguments)
{
    return runProgram("conversor", arguments, runConversor);
}

// Compares the whole output, so a changed word, space or line break in either language fails here.
// The status is given once per case because the language must not alter it.
TEST_F(Languages, EachRunSpeaksTheLanguageAsked)
{
    writeBytes("a.bin", Bytes(64, 0x11));
    struct Case {
        const char* what;
        // Kept as a callable, not as a finished outcome, because the texts are chosen while the
        // program runs and each case runs once per language.
        std::function<Outcome()> run;
        int status;
        std::string portuguese;  // Windows-1252, as the programs print it
        std::string english;
    };
    // Option letters, program names and file names are the same in both columns; only words and
    // placeholders are translated. The Portuguese is one byte per letter, so the a with a tilde is
    // e3 here and not the c3 a3 of UTF-8.
    const Case cases[] = {
        {"usage", [] { return extract({}); }, 1, "Descompressor v1.0\nUso:\ndescompressor.exe -i <rom>\n\n",
         "Descompressor v1.0\nUsage:\ndescompressor.exe -i <rom>\n\n"},
        {"a refusal", [] { return extract({"-i", "missing.smc"}); }, 1,
         "Descompressor v1.0\nErro ao abrir arquivo [missing.smc]\nArquivo n\xe3o encontrado.\n",
         "Descompressor v1.0\nError opening file [missing.smc]\nFile not found.\n"},
        {"an unknown option", [] { return insert({"-x"}); }, 1,
         "Compressor v1.0\nOp\xe7\xe3o desconhecida: -x\nUso:\ncompressor.exe [-p <base> <tamanho>] [-o] [-c] [-s <arquivo>] "
         "[-b <patch.bps|patch.ips>] [-a <rom>] [-e] [-n]\n\n",
         "Compressor v1.0\nUnknown option: -x\nUsage:\ncompressor.exe [-p <base> <size>] [-o] [-c] [-s <file>] "
         "[-b <patch.bps|patch.ips>] [-a <rom>] [-e] [-n]\n\n"},
        {"texto with no mode", [] { return runProgram("texto", {}, runTexto); }, 1,
         "Texto v1.0\nUse -d ROM para extrair o texto, ou -i ROTEIRO para inserir (um dos dois).\nUso:\ntexto [-d ROM] "
         "[-t TABELA.tbl] [-p ENDERECO QUANTOS] [-3] [-o ROTEIRO] [-i ROTEIRO] [-r <base> <tamanho>] [-s <arquivo>] "
         "[-b <patch.bps|patch.ips>] [-a <rom>]\n\n",
         "Texto v1.0\nUse -d ROM to dump the text, or -i SCRIPT to insert it (one of the two).\nUsage:\ntexto [-d ROM] "
         "[-t TABLE.tbl] [-p ADDRESS COUNT] [-3] [-o SCRIPT] [-i SCRIPT] [-r <base> <size>] [-s <file>] "
         "[-b <patch.bps|patch.ips>] [-a <rom>]\n\n"},
        {"a success", [] { return convert({"a.bin"}); }, 0, "Conversor v1.0\nGravado: a.png\n",
         "Conversor v1.0\nWritten: a.png\n"},
        {"a refusal's reason from a library", [] { return convert({"-p", "none.pal", "a.bin"}); }, 1,
         "Conversor v1.0\nPaleta [none.pal] n\xe3o encontrada: salve a CGRAM no emulador com esse nome "
         "(veja o LEIAME), ou rode sem -p, em tons de cinza.\n",
         "Conversor v1.0\nPalette [none.pal] not found: save the CGRAM in the emulator under that name "
         "(see the README), or run without -p, in shades of grey.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const Language language : {Language::portuguese, Language::english}) {
            // The success case writes a.png. Removing it keeps the second language from meeting
            // the picture left by the first.
            fs::remove("a.png");
            const Outcome outcome = in(language, c.run);
            EXPECT_EQ(outcome.status, c.status);
            EXPECT_EQ(outcome.output, language == Language::english ? c.english : c.portuguese);
        }
    }
}

TEST_F(Languages, TheHelpAndTheGalleryInEnglish)
{
    const Outcome help = in(Language::english, [] { return convert({"-h"}); });
    // Help that was asked for is a success, unlike the same kind of usage text shown for a missing
    // argument, which ends with status 1 in the cases above.
    EXPECT_EQ(help.status, 0);
    // The version comes from versionText(), so a new version does not break this text, while a
    // changed option, default or line break does.
    EXPECT_EQ(help.output,
              "Conversor v1.0\nUsage:\nconversor [-b 2|4|8] [-l TILES_PER_ROW] [-o WxH] [-t FIRST+COUNT] [-a MAP] [-p PALETTE] [-r ROW] "
              "[-f] [-i] [-m] [-g GALLERY.html] [-x PALETTE.gpl|.pal] FILE...\n\n"
              "  -b 2|4|8             bits per pixel of the tiles (default 4)\n"
              "  -l TILES_PER_ROW     tiles per row of the picture (default 16); with -o, objects; with -a, entries (default 32)\n"
              "  -o WxH               objects of WxH pixels (8x8, 16x16, 32x32, 64x64, 8x16, 16x32 or 32x64) of a table 16 tiles wide\n"
              "  -t FIRST+COUNT       only those tiles (or objects, with -o), from 0; only they go back to the .bin\n"
              "  -a MAP               the screen that the background MAP (16-bit entries: tile, palette row, mirrors) builds from "
              "the tiles\n"
              "  -p PALETTE           the colours: JASC-PAL, GIMP, RIFF PAL or CGRAM dump of up to 512 bytes (default: grey)\n"
              "  -r ROW               the palette's row, from 0\n"
              "  -f                   overwrites a .png even with edits that have not gone back to the .bin\n"
              "  -i                   reads by its indices, as they are, a picture that neither its notes nor the record describe\n"
              "  -m                   approximate: each colour off the palette becomes the nearest entry\n"
              "  -g GALLERY.html      writes a page that shows each graphic at any depth, row and width\n"
              "  -x PALETTE.gpl|.pal  writes the palette chosen (with -p and -r) as GIMP (.gpl) or JASC-PAL (.pal), for the image "
              "editor\n"
              "  FILE...              each .bin becomes a .png and each .png a .bin; takes * and ?, and folders (their grafico_*.bin)\n"
              "  -h, --help           shows this usage and exits\n"
              "  --version            shows the version (" + versionText() + ") and exits\n");

    // The page: its language, title and every label the script shows, in the run's language.
    writeBytes("a.bin", Bytes(64, 0x11));
    // These are assertions rather than expectations because the pages are read straight
    // afterwards. The second run needs no wrapper: in() has just set Portuguese again.
    ASSERT_EQ(in(Language::english, [] { return convert({"-g", "en.html", "a.bin"}); }).status, 0);
    ASSERT_EQ(convert({"-g", "pt.html", "a.bin"}).status, 0);
    const std::string english = readText("en.html");
    const std::string portuguese = readText("pt.html");
    // The label keys stay Portuguese in both pages, since the page's script looks them up by name;
    // only the values change. Each {} must survive translation as the place for a number.
    for (const char* said : {"<html lang=\"en\">", "<title>Gallery</title>", "\"contagem\":\"{} of {} graphics\"",
                             "\"nomeOuEntrada\":\"name or entry\"", "\"todasAsLinhas\":\"every row\""})
        EXPECT_NE(english.find(said), std::string::npos) << said;
    // The page is UTF-8, unlike the console output, so the accented a is c3 a1. The literal is
    // split after it because the f of "ficos" is a hex digit and would otherwise be read as part
    // of the escape.
    for (const char* said : {"<html lang=\"pt\">", "<title>Galeria</title>", "\"contagem\":\"{} de {} gr\xc3\xa1" "ficos\"",
                             "\"nomeOuEntrada\":\"nome ou entrada\""})
        EXPECT_NE(portuguese.find(said), std::string::npos) << said;
}

}  // namespace
