// Formats ICU MessageFormat texts with ICU4J, as the Java and Android apps that ship them do.
//
// Usage: java -cp icu4j.jar icu4j_format.java. Each input line is "x", "n" and the message, joined by tabs; each
// output line is "ok", a tab and the text shown, or "error", a tab and the reason.

import com.ibm.icu.text.MessageFormat;
import com.ibm.icu.util.ULocale;
import java.io.BufferedReader;
import java.io.FileOutputStream;
import java.io.FileDescriptor;
import java.io.InputStreamReader;
import java.io.PrintStream;
import java.nio.charset.StandardCharsets;
import java.util.HashMap;
import java.util.Map;

public class Icu4jFormat {
    public static void main(String[] args) throws Exception {
        final BufferedReader in = new BufferedReader(new InputStreamReader(System.in, StandardCharsets.UTF_8));
        final PrintStream out =
            new PrintStream(new FileOutputStream(FileDescriptor.out), false, StandardCharsets.UTF_8.name());
        for (String line; (line = in.readLine()) != null;) {
            final String[] parts = line.split("\t", 3);
            final Map<String, Object> values = new HashMap<>();
            values.put("x", parts[0]);
            values.put("n", Integer.valueOf(parts[1]));
            try {
                final String shown = new MessageFormat(parts[2], ULocale.ENGLISH).format(values);
                out.println("ok\t" + shown.replace('\n', ' '));
            } catch (RuntimeException error) {
                out.println("error\t" + String.valueOf(error.getMessage()).replace('\n', ' '));
            }
        }
        out.flush();
    }
}
