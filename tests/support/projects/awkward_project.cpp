#include "support/projects/awkward_project.h"

#include <string>

namespace tarvelin::test {
namespace {

/// Written alike in both syntaxes.
const std::string kEnglish = "# a --- b ?> */ <c> & d\re\n"
                             "quotes = It's \"quoted\" & <b>bold</b>\n"
                             "control = back\bspace\n"
                             R"(percent = 50% off, 20% on
discount = 50% off {$item}
symbols = Home | Shop #1 a@b.com
mention = @home?
emoji = Done 🎉 żółć
lines =
    first
    second
# Who sent what
sent = {$user} sent {$what}
twice = {$name} and {$name}
welcome = Hi {$user-name}
continue = Continue
a-b = hyphen
a_b = underscore
)";

const std::string kGerman = R"(a_b = Unterstrich
quotes = Das ist „zitiert“ & <b>fett</b>
control = Rückschritt
percent = 50% Rabatt, 20% Aufschlag
discount = {$item} mit 50% Rabatt
symbols = Start | Laden #1 a@b.com
mention = @daheim?
lines =
    erste
    zweite
sent = {$what} von {$user}
twice = {$name} und {$name}
welcome = Hallo {$user-name}
continue = Weiter
only-german = Nur hier
)";

const std::string kSpanish = R"(continue = Continuar
sent = {$user} envió {$what}
)";

const std::string kEnglishMf2 = R"(a.b = dot
braces = Use \{\} and \{fun\} or a \\
spaces = {{ a  b }}
empty = {{}}
files =
    .input {$count :number}
    .match $count
    one {{{$count} file (#1)}}
    * {{{$count} files, 100% done}}
inbox =
    .input {$count :number}
    .match $count
    0 {{{$user} has no mail}}
    one {{{$user} has {$count} mail}}
    * {{{$user} has {$count} mails}}
liked =
    .input {$gender :string}
    .match $gender
    male {{He liked it}}
    female {{She liked it}}
    * {{They liked it}}
curly = {$user}: \{\{user\} \{user\} \{0\} '\{x\}'
percents = {$user}: %\{user\} %<user>s %% %s %1$s %1 %n
marks = {$user}: @:continue @.lower:continue $t(continue) [Enter] $USER$ $1 :user |
)";

const std::string kGermanMf2 = R"(a.b = Punkt
braces = Nimm \{\} und \{Spaß\} oder \\
spaces = {{ c  d }}
empty = {{}}
files =
    .input {$count :number}
    .match $count
    one {{{$count} Datei}}
    * {{{$count} Dateien}}
inbox =
    .input {$count :number}
    .match $count
    one {{{$count} Mail für {$user}}}
    * {{{$count} Mails für {$user}}}
liked =
    .input {$gender :string}
    .match $gender
    male {{Ihm gefällt es}}
    female {{Ihr gefällt es}}
    * {{Ihnen gefällt es}}
)";

const std::string kPolishMf2 = R"(files =
    .input {$count :number}
    .match $count
    one {{{$count} plik}}
    few {{{$count} pliki}}
    many {{{$count} plików}}
    other {{{$count} pliku}}
    * {{{$count} plików}}
inbox =
    .input {$count :number}
    .match $count
    one {{{$user} ma {$count} list}}
    few {{{$user} ma {$count} listy}}
    * {{{$user} ma {$count} listów}}
)";

const std::string kEnglishFluent = R"(a =
    .b = dot
braces = Use {"{"}{"}"} and {"{"}fun{"}"} or a \
spaces = {" "}a  b{"\u0020"}
empty = {""}
files = { $count ->
    [one] { $count } file (#1)
   *[other] { $count } files, 100% done
}
inbox = { $user } has { $count ->
    [0] no mail
    [one] { $count } mail
   *[other] { $count } mails
}
liked = { $gender ->
    [male] He
    [female] She
   *[other] They
} liked it
curly = { $user }: {"{"}{"{"}user{"}"} {"{"}user{"}"} {"{"}0{"}"} '{"{"}x{"}"}'
percents = { $user }: %{"{"}user{"}"} %<user>s %% %s %1$s %1 %n
marks = { $user }: @:continue @.lower:continue $t(continue) [Enter] $USER$ $1 :user |
)";

const std::string kGermanFluent = R"(a =
    .b = Punkt
braces = Nimm {"{"}{"}"} und {"{"}Spaß{"}"} oder \
spaces = {" "}c  d{" "}
empty = {""}
files = { $count ->
    [one] { $count } Datei
   *[other] { $count } Dateien
}
inbox = { $count ->
    [one] { $count } Mail
   *[other] { $count } Mails
} für { $user }
liked = { $gender ->
    [male] Ihm
    [female] Ihr
   *[other] Ihnen
} gefällt es
)";

const std::string kPolishFluent = R"(files = { $count ->
    [one] { $count } plik
    [few] { $count } pliki
   *[many] { $count } plików
}
inbox = { $user } ma { $count } { $count ->
    [one] list
    [few] listy
   *[many] listów
}
)";

} // namespace

std::vector<LocaleText> awkward_sources(SourceFormat format) {
    const bool fluent = format == SourceFormat::Fluent;
    return {
        {"en", kEnglish + (fluent ? kEnglishFluent : kEnglishMf2)},
        {"de", kGerman + (fluent ? kGermanFluent : kGermanMf2)},
        {"pl", fluent ? kPolishFluent : kPolishMf2},
        {"es-419", kSpanish},
    };
}

ProjectCatalog awkward_catalog(SourceFormat format) {
    return catalog_of(format, awkward_sources(format));
}

} // namespace tarvelin::test
