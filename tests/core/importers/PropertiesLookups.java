// Compares Java properties files with those built from their import, as an application looks their messages up: a
// message without arguments as `getString` gives it, one with arguments as the JDK's and ICU4J's MessageFormat format
// it with the numbers 1 to 10, and a choice's also with each argument at each of its limits, and at a half and one on
// either side of it.
//
// Usage: java -cp icu4j.jar PropertiesLookups.java ORIGINAL_FOLDER BUILT_FOLDER. A file `Name_de_DE.properties` is
// compared with the built file of the same name, which `ResourceBundle` finds by the base name the app gives it, and
// one in a locale's folder, `de_DE/Name.properties`, which an app that loads bundles by folder asks for, with the
// built file of the same folder and name.
// Prints one JSON object: "compared" (the lookups of the original) and "changed" (each [key, file and formatter,
// original, built]).

import com.ibm.icu.text.MessagePattern;
import java.io.IOException;
import java.io.Reader;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.Locale;
import java.util.Properties;
import java.util.TreeSet;
import java.util.stream.Stream;

public class PropertiesLookups {
    static final Object[] ARGUMENTS = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};

    static Properties load(Path path) throws IOException {
        final Properties properties = new Properties();
        if (Files.exists(path))
            // As ResourceBundle reads them since Java 9.
            try (Reader reader = Files.newBufferedReader(path, StandardCharsets.UTF_8)) {
                properties.load(reader);
            }
        return properties;
    }

    /// The arguments about the limits of a text's choices, as ICU reads them, all at each number.
    static List<Object[]> aroundLimits(String pattern) {
        final List<Object[]> around = new ArrayList<>();
        if (!pattern.contains("choice"))
            return around;
        final MessagePattern parsed;
        try {
            parsed = new MessagePattern(pattern);
        } catch (RuntimeException error) {
            return around;
        }
        for (int i = 0; i < parsed.countParts(); ++i) {
            final MessagePattern.Part part = parsed.getPart(i);
            if (part.getType() != MessagePattern.Part.Type.ARG_INT && part.getType() != MessagePattern.Part.Type.ARG_DOUBLE)
                continue;
            final double limit = parsed.getNumericValue(part);
            if (Double.isInfinite(limit))
                continue;
            for (final double step : new double[] {-1, -0.5, 0, 0.5, 1}) {
                final Object[] arguments = new Object[ARGUMENTS.length];
                Arrays.fill(arguments, limit + step);
                around.add(arguments);
            }
        }
        return around;
    }

    static String jdk(String pattern, Locale locale) {
        return jdk(pattern, locale, ARGUMENTS);
    }

    static String jdk(String pattern, Locale locale, Object[] arguments) {
        try {
            return new java.text.MessageFormat(pattern, locale).format(arguments);
        } catch (RuntimeException error) {
            return "error: " + error.getClass().getSimpleName();
        }
    }

    static String icu(String pattern, Locale locale) {
        return icu(pattern, locale, ARGUMENTS);
    }

    static String icu(String pattern, Locale locale, Object[] arguments) {
        try {
            return new com.ibm.icu.text.MessageFormat(pattern, locale).format(arguments);
        } catch (RuntimeException error) {
            return "error: " + error.getClass().getSimpleName();
        }
    }

    static String quote(String text) {
        if (text == null)
            return "null";
        final StringBuilder out = new StringBuilder("\"");
        for (final char c : text.toCharArray()) {
            if (c == '"' || c == '\\')
                out.append('\\').append(c);
            else if (c < 0x20)
                out.append(String.format("\\u%04x", (int) c));
            else
                out.append(c);
        }
        return out.append('"').toString();
    }

    public static void main(String[] arguments) throws IOException {
        final Path original = Path.of(arguments[0]);
        final Path built = Path.of(arguments[1]);
        final List<Path> files;
        try (Stream<Path> walk = Files.walk(original)) {
            files = walk.filter(path -> path.toString().endsWith(".properties")).sorted().toList();
        }
        int compared = 0;
        final List<String> changed = new ArrayList<>();
        for (final Path file : files) {
            final String name = original.relativize(file).toString();
            final String own = file.getFileName().toString();
            final int underscore = own.indexOf('_');
            final Path folder = file.getParent().equals(original) ? null : file.getParent().getFileName();
            final String tag = underscore >= 0 ? own.substring(underscore + 1, own.length() - ".properties".length())
                               : folder != null ? folder.toString() : "und";
            final Locale locale = Locale.forLanguageTag(tag.replace('_', '-'));
            final Properties wanted = load(file);
            final Properties got = load(built.resolve(name));
            for (final String key : new TreeSet<>(wanted.stringPropertyNames())) {
                final String text = wanted.getProperty(key);
                final String other = got.getProperty(key);
                final List<String[]> lookups = new ArrayList<>();
                if (!text.contains("{")) {
                    lookups.add(new String[] {"getString", text, other});
                } else {
                    lookups.add(new String[] {"JDK", jdk(text, locale), other == null ? null : jdk(other, locale)});
                    lookups.add(new String[] {"ICU4J", icu(text, locale), other == null ? null : icu(other, locale)});
                    for (final Object[] at : aroundLimits(text)) {
                        final String with = " at " + at[0];
                        lookups.add(new String[] {"JDK" + with, jdk(text, locale, at),
                                                  other == null ? null : jdk(other, locale, at)});
                        lookups.add(new String[] {"ICU4J" + with, icu(text, locale, at),
                                                  other == null ? null : icu(other, locale, at)});
                    }
                }
                for (final String[] lookup : lookups) {
                    ++compared;
                    if (!lookup[1].equals(lookup[2]))
                        changed.add("[" + quote(key) + "," + quote(name + " " + lookup[0]) + "," + quote(lookup[1]) + ","
                                    + quote(lookup[2]) + "]");
                }
            }
        }
        System.out.println("{\"compared\":" + compared + ",\"changed\":[" + String.join(",", changed) + "]}");
    }
}
