#pragma once

// Every kind of diagnostic the studio raises, declared once: its enumerator, its code, the level it is raised at
// unless its finder knows better, its title and the help that docs/diagnostics.md gives a user. The enumeration and
// the table of codes are made from this list, and a test holds the page to it. A code is never given to another kind:
// the codes of kinds that are gone stay in `kRetiredDiagnosticCodes` (diagnostics.h). A new kind goes at the end, with
// the next free code.
#define TARVELIN_DIAGNOSTIC_CODES(X)                                                                                   \
    X(SyntaxError, "E001", Error, "A source cannot be parsed",                                                         \
      "A message or a line of a file does not follow its syntax: MessageFormat 2 or Fluent for a source, the "         \
      "format's "                                                                                                      \
      "own for a file being imported. What cannot be read is left out of every output until it is mended; the rest "   \
      "of the project builds as before. The row names the file, line and column where reading stopped.")               \
    X(BundleValidation, "E002", Error, "Entries do not fit together",                                                  \
      "Two entries claim one name, or a file holds entries that cannot all be kept as they stand: a Fluent message "   \
      "or "                                                                                                            \
      "term defined twice in one locale, imported entries whose keys clash (one of them is given the key that the "    \
      "text names), or imported messages marked obsolete, which are left out. Rename or remove the duplicate; after "  \
      "an import, look at the keys it names.")                                                                         \
    X(UnsupportedTermDefinition, "W001", Warning, "A target has no place for a Fluent term",                           \
      "The target's format has nothing that a Fluent term such as `-brand` can become, so the term itself is not "     \
      "written. Messages that refer to it are not affected: the term's text is written into them.")                    \
    X(UnresolvedTermReference, "W002", Warning, "A term that is referred to does not exist",                           \
      "A message refers to a Fluent term that no file of its locale defines. The reference is written as it stands, "  \
      "so the app shows it as text. Define the term in that locale, or correct the name.")                             \
    X(ParameterizedTermReference, "W003", Warning, "A term's parameters cannot be passed on",                          \
      "A message passes parameters to a Fluent term, and the target's format cannot choose the term's variant at run " \
      "time. The term's default variant is written into the message.")                                                 \
    X(UnresolvedMessageReference, "W004", Warning, "A message that is referred to does not exist",                     \
      "A Fluent message refers to another message that its locale does not have. The reference is written as it "      \
      "stands. Add the message to that locale, or correct the name.")                                                  \
    X(CyclicReference, "W005", Warning, "Messages or terms refer to each other in a circle",                           \
      "Following the references of a message leads back to itself, so its text has no end. The reference that closes " \
      "the circle is left as a placeholder; break the circle in the source.")                                          \
    X(FlattenedAttribute, "W006", Warning, "An attribute or nested key is written as a key of its own",                \
      "The target's format has no attributes or nested keys, so `message.attribute` (or a key below another that is "  \
      "itself a message) is written under the flat key that the text names. Where two keys would be written alike, "   \
      "the text says which one is kept.")                                                                              \
    X(UnsupportedSelector, "W007", Warning, "A selection cannot be written as it is",                                  \
      "The target's format cannot hold this selection: a variant that is no plural form of the language, or a select " \
      "on a text. The text says what was written instead, usually the variants as separate entries or the default "    \
      "variant alone.")                                                                                                \
    X(UnsupportedExactNumericSelector, "W008", Warning, "A variant for an exact number cannot be written",             \
      "The target's plural forms are the language's categories only, so a variant for an exact number such as `[0]` "  \
      "or `=2` has no slot of its own and is left out; the count then shows its category's form.")                     \
    X(NestedSelector, "W009", Warning, "A selection inside another cannot be written",                                 \
      "The target's format allows one level of selection, and this message selects within a variant or inside its "    \
      "text. The inner selection is written as its default variant.")                                                  \
    X(LossyFunctionCall, "W010", Warning, "A function or its options are simplified",                                  \
      "The target's format has no equivalent of a function call, of some of its options or of a variable's name as "   \
      "it "                                                                                                            \
      "is spelled. The text says what was written in its place, such as the plain variable or a name with the "        \
      "characters the format takes.")                                                                                  \
    X(UnsupportedComment, "W012", Warning, "A translator's comment cannot be kept",                                    \
      "The target's format has no place for the comment written above the message, so translators reading that file "  \
      "will not see it. The message itself is written.")                                                               \
    X(MissingLocaleMessage, "W013", Warning, "A message has no translation",                                           \
      "The source locale has the message and this locale does not, so the target falls back as its format does, "      \
      "usually to the source's text. After an import it also tells how many entries were marked fuzzy or as drafts, "  \
      "which are imported as untranslated with the draft kept in a comment.")                                          \
    X(DuplicateRustIdentifier, "W014", Warning, "A key is renamed to stay apart from another",                         \
      "Two keys would be written under one name in the target (a Rust identifier, a Fluent id, or a key of an "        \
      "imported file), so one of them is written under the name that the text gives. The app must ask for that name.") \
    X(UnsupportedMultiSelector, "W015", Warning, "A selection on several values cannot be written",                    \
      "The message's `.match` selects on more than one value, and the target's format selects on one. The text says "  \
      "which variant is written in its place.")                                                                        \
    X(UnsupportedMarkup, "W016", Warning, "Markup is left out",                                                        \
      "The target's format has no inline markup such as `{#b}…{/b}`, or no options on it, so the tags are left out " \
      "and their text is kept.")                                                                                       \
    X(InvalidDeclaration, "W017", Warning, "A message is not valid, though it parses",                                 \
      "A MessageFormat 2 message parses, but breaks a rule of its data model: a variable declared twice or in terms "  \
      "of itself, a selector without an annotation, an option or a variant given twice, variants whose keys do not "   \
      "match the selectors, or no fallback variant `*`. The row names the rule.")                                      \
    X(LiteralSyntax, "W018", Warning, "Literal text would be read as syntax",                                          \
      "Text of the message is syntax in the target's format, which has no escape for it there (a brace in i18next, "   \
      "an empty plural form in gettext, which makes msgfmt leave the whole message out). The text says what the "      \
      "app will show.")                                                                                                \
    X(UnservedLocale, "W019", Warning, "The target's reader cannot serve a language",                                  \
      "The program that reads this target cannot serve the language as it is written: Qt knows no locale of its tag, " \
      "so `QTranslator::load(QLocale)` finds no file (or the file keeps another name, as another locale of the "       \
      "project has Qt's name for it), or go-i18n has no plural rules for it or cannot read its tag and refuses the "   \
      "file, or ICU, whose rules the build counts by, has none for the language, so that its plurals have the one "    \
      "form `other` where the format numbers its forms. The text says what that program will do; the file is "         \
      "written all the same.")                                                                                         \
    X(FormulaCell, "W020", Warning, "A spreadsheet would run a cell as a formula",                                     \
      "A text or comment of a CSV or TSV target begins with `=`, `+`, `-`, `@`, a tab or a carriage return, which a "  \
      "spreadsheet that opens the file takes for a formula. The file keeps the text as it is, since the code that "    \
      "reads it would not expect anything else; open such a file in a spreadsheet only through its import, with the "  \
      "column set to text, or change the message.")
