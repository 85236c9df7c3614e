// Looks messages up in generated Java properties as an application does: java.util.Properties reads the file and
// ICU4J's MessageFormat formats each value with named arguments; a request without values gets the text as it stands.
//
// Usage: java -cp icu4j.jar properties_lookup.java, in the target's output folder. Each input line is the JSON array
// [locale, key, values] with text and whole-number values; each output line is the text shown, as a JSON string. The
// key "" gives the names of all the properties, sorted and joined by spaces.

import com.ibm.icu.text.MessageFormat;
import com.ibm.icu.util.ULocale;
import java.io.BufferedReader;
import java.io.FileDescriptor;
import java.io.FileInputStream;
import java.io.FileOutputStream;
import java.io.InputStreamReader;
import java.io.PrintStream;
import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.Properties;
import java.util.TreeSet;

public class PropertiesLookup {
    /// Just enough JSON for the requests: arrays, objects, strings and whole numbers.
    static final class Reader {
        private final String text;
        private int at = 0;

        Reader(String text) { this.text = text; }

        Object value() {
            skipBlanks();
            final char c = text.charAt(at);
            if (c == '[') {
                final List<Object> list = new ArrayList<>();
                ++at;
                while (next() != ']') {
                    list.add(value());
                    if (next() == ',') ++at;
                }
                ++at;
                return list;
            }
            if (c == '{') {
                final Map<String, Object> map = new LinkedHashMap<>();
                ++at;
                while (next() != '}') {
                    final String name = (String) value();
                    next();
                    ++at; // ':'
                    map.put(name, value());
                    if (next() == ',') ++at;
                }
                ++at;
                return map;
            }
            if (c == '"') return string();
            final int start = at;
            while (at < text.length() && (text.charAt(at) == '-' || Character.isDigit(text.charAt(at)))) ++at;
            return Long.parseLong(text.substring(start, at));
        }

        private String string() {
            final StringBuilder out = new StringBuilder();
            ++at;
            while (text.charAt(at) != '"') {
                char c = text.charAt(at++);
                if (c == '\\') {
                    c = text.charAt(at++);
                    switch (c) {
                        case 'n': c = '\n'; break;
                        case 't': c = '\t'; break;
                        case 'b': c = '\b'; break;
                        case 'u': c = (char) Integer.parseInt(text.substring(at, at + 4), 16); at += 4; break;
                        default: break;
                    }
                }
                out.append(c);
            }
            ++at;
            return out.toString();
        }

        private char next() {
            skipBlanks();
            return text.charAt(at);
        }

        private void skipBlanks() {
            while (Character.isWhitespace(text.charAt(at))) ++at;
        }
    }

    static String quoted(String text) {
        final StringBuilder out = new StringBuilder("\"");
        for (final char c : text.toCharArray()) {
            if (c == '"' || c == '\\') out.append('\\').append(c);
            else if (c < 0x20) out.append(String.format("\\u%04x", (int) c));
            else out.append(c);
        }
        return out.append('"').toString();
    }

    @SuppressWarnings("unchecked")
    static String lookup(List<Object> request) throws Exception {
        final String locale = (String) request.get(0);
        final String key = (String) request.get(1);
        final Map<String, Object> values = request.size() > 2 ? (Map<String, Object>) request.get(2) : Map.of();
        final Properties properties = new Properties();
        final String path = "messages_" + locale.replace('-', '_') + ".properties";
        try (InputStreamReader file = new InputStreamReader(new FileInputStream(path), StandardCharsets.UTF_8)) {
            properties.load(file);
        }
        if (key.isEmpty()) return String.join(" ", new TreeSet<>(properties.stringPropertyNames()));
        final String pattern = properties.getProperty(key);
        if (pattern == null) return "missing: " + key;
        // A message the app passes no arguments is shown as `getString` gives it.
        if (request.size() <= 2) return pattern;
        return new MessageFormat(pattern, ULocale.forLanguageTag(locale)).format(values);
    }

    @SuppressWarnings("unchecked")
    public static void main(String[] args) throws Exception {
        final BufferedReader lines = new BufferedReader(new InputStreamReader(System.in, StandardCharsets.UTF_8));
        final PrintStream out = new PrintStream(new FileOutputStream(FileDescriptor.out), true, StandardCharsets.UTF_8);
        for (String line; (line = lines.readLine()) != null;) {
            if (line.isEmpty()) continue;
            String text;
            try {
                text = lookup((List<Object>) new Reader(line).value());
            } catch (Exception error) {
                text = "error: " + error;
            }
            out.println(quoted(text));
        }
    }
}
