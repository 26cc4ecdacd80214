/*
 * Answers whether an artist name belongs to a fixed list of performers shown with the verified
 * badge. The list is plain UTF-8 literals. verifiedSet turns it once into a set of
 * Unicode-composed strings for lookups, while verifiedArtistNames hands back the literals as
 * written. isVerifiedArtist folds the incoming name to the same shape as the list (lower case,
 * trimmed, composed) before looking it up, so only a whole-name match counts, never a part of a
 * name.
 */
#include "VerifiedArtists.h"

#include <QSet>

namespace sorvane {
namespace {
// Performers shown with the verified badge, lower case, no surrounding spaces (UTF-8).
constexpr const char *kVerifiedArtistNames[] = {
    "taylor swift", "drake", "the weeknd", "beyoncé", "rihanna", "adele", "ed sheeran",
    "billie eilish", "ariana grande", "bruno mars", "kendrick lamar", "kanye west", "jay-z",
    "eminem", "post malone", "dua lipa", "harry styles", "olivia rodrigo", "sza", "bad bunny",
    "j balvin", "rosalía", "shakira", "karol g", "daddy yankee", "ozuna", "maluma", "peso pluma",
    "the beatles", "the rolling stones", "queen", "led zeppelin", "pink floyd", "the who", "ac/dc",
    "guns n' roses", "metallica", "nirvana", "pearl jam", "foo fighters", "radiohead", "coldplay",
    "u2", "oasis", "blur", "arctic monkeys", "the strokes", "the killers", "muse",
    "red hot chili peppers", "linkin park", "green day", "blink-182", "sum 41", "fall out boy",
    "panic! at the disco", "paramore", "my chemical romance", "twenty one pilots",
    "imagine dragons", "onerepublic", "maroon 5", "the 1975", "tame impala", "arcade fire",
    "vampire weekend", "the national", "bon iver", "fleet foxes", "sufjan stevens", "lana del rey",
    "lorde", "florence + the machine", "hozier", "mumford & sons", "the lumineers", "sigur rós",
    "björk", "røyksopp", "a-ha", "abba", "roxette", "the cardigans", "robyn", "avicii",
    "swedish house mafia", "daft punk", "justice", "air", "phoenix", "david guetta",
    "calvin harris", "martin garrix", "tiësto", "armin van buuren", "deadmau5", "skrillex",
    "diplo", "major lazer", "marshmello", "the chainsmokers", "zedd", "kygo", "disclosure",
    "fred again..", "four tet", "aphex twin", "massive attack", "portishead",
    "the chemical brothers", "fatboy slim", "the prodigy", "moby", "depeche mode", "new order",
    "joy division", "the cure", "the smiths", "morrissey", "pet shop boys", "duran duran",
    "tears for fears", "eurythmics", "simple minds", "talking heads", "blondie", "the clash",
    "sex pistols", "ramones", "the police", "sting", "dire straits", "fleetwood mac", "eagles",
    "the doors", "the beach boys", "simon & garfunkel", "bob dylan", "neil young",
    "bruce springsteen", "tom petty and the heartbreakers", "johnny cash", "dolly parton",
    "willie nelson", "shania twain", "garth brooks", "luke combs", "morgan wallen", "zach bryan",
    "chris stapleton", "kacey musgraves", "carrie underwood", "keith urban", "elvis presley",
    "frank sinatra", "ella fitzgerald", "louis armstrong", "miles davis", "john coltrane",
    "nina simone", "billie holiday", "ray charles", "aretha franklin", "stevie wonder",
    "marvin gaye", "michael jackson", "prince", "madonna", "whitney houston", "mariah carey",
    "janet jackson", "céline dion", "tina turner", "cher", "lady gaga", "katy perry", "p!nk",
    "kesha", "miley cyrus", "selena gomez", "demi lovato", "justin bieber", "shawn mendes",
    "charlie puth", "sam smith", "lewis capaldi", "ellie goulding", "one direction", "zayn", "bts",
    "blackpink", "twice", "stray kids", "newjeans", "iu", "psy", "2pac", "the notorious b.i.g.",
    "nas", "snoop dogg", "dr. dre", "ice cube", "n.w.a", "wu-tang clan", "outkast",
    "a tribe called quest", "run-dmc", "public enemy", "beastie boys", "lil wayne", "nicki minaj",
    "cardi b", "megan thee stallion", "doja cat", "travis scott", "future", "21 savage",
    "lil baby", "j. cole", "tyler, the creator", "frank ocean", "childish gambino",
    "chance the rapper", "mac miller", "juice wrld", "xxxtentacion", "50 cent", "missy elliott",
    "lauryn hill", "the fugees", "alicia keys", "usher", "chris brown", "ne-yo", "john legend",
    "the chicks", "alanis morissette", "sheryl crow", "norah jones", "amy winehouse", "sade",
    "erykah badu", "d'angelo", "h.e.r.", "daniel caesar", "khalid", "jorja smith", "jack johnson",
    "john mayer", "the xx", "alt-j", "glass animals", "foals", "bastille", "kings of leon",
    "the black keys", "the white stripes", "jack white", "queens of the stone age",
    "system of a down", "rage against the machine", "slipknot", "korn", "tool", "deftones",
    "avenged sevenfold", "iron maiden", "black sabbath", "judas priest", "motörhead",
    "mötley crüe", "bon jovi", "aerosmith", "kiss", "van halen", "def leppard", "scorpions",
    "rammstein", "ghost", "evanescence", "three days grace", "3 doors down", "nickelback",
    "matchbox twenty", "weezer", "pixies", "sonic youth", "r.e.m.", "the smashing pumpkins",
    "soundgarden", "alice in chains", "earth, wind & fire", "kool & the gang", "hall & oates",
    "bee gees", "elton john", "david bowie", "billy joel", "phil collins", "genesis",
};

// A hash set gives constant-time lookups, and names repeated in the list collapse into one entry.
const QSet<QString> &verifiedSet()
{
    // A function-local static, built on the first call and reused after that; C++ makes that first
    // initialization safe when several threads call at once.
    static const QSet<QString> set = [] {
        QSet<QString> s;
        // Each literal is composed here, so a name written with a combining accent in the source
        // still matches a composed query.
        for (const char *name : kVerifiedArtistNames)
            s.insert(QString::fromUtf8(name).normalized(QString::NormalizationForm_C));
        return s;
    }();
    return set;
}
} // namespace

// Returns the names as written, one per literal in list order, without the composition the set
// applies. A literal stored decomposed would therefore differ from its set entry.
QStringList verifiedArtistNames()
{
    // A fresh list is built on every call.
    QStringList out;
    for (const char *name : kVerifiedArtistNames)
        out.append(QString::fromUtf8(name));
    return out;
}

// Lower-cases, trims and composes, in that order. For example, "  SOME BAND " becomes "some band"
// before the lookup. Inner spaces are kept, so a doubled inner space does not match, and an empty
// or all-space name never matches because the list holds no empty entry.
bool isVerifiedArtist(const QString &artist)
{
    // Accented names arrive composed or decomposed depending on where they were typed; both
    // sides are compared in the composed form.
    return verifiedSet().contains(artist.toLower().trimmed().normalized(QString::NormalizationForm_C));
}

} // namespace sorvane
