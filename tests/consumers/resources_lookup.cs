// Reads texts back from compiled .resources files through ResourceReader, as an application's ResourceManager does.
using System;
using System.Collections;
using System.Resources;
using System.Text;

static class ResourcesLookup {
    // Everything but printable ASCII escaped, so that the console's encoding does not matter.
    static string Quoted(string text) {
        var quoted = new StringBuilder("\"");
        foreach (char c in text) {
            if (c == '"' || c == '\\')
                quoted.Append('\\').Append(c);
            else if (c < 0x20 || c > 0x7e)
                quoted.AppendFormat("\\u{0:x4}", (int)c);
            else
                quoted.Append(c);
        }
        return quoted.Append('"').ToString();
    }

    static void Main() {
        for (string line; (line = Console.ReadLine()) != null;) {
            string[] request = line.Split('\t');
            string text = "missing: " + request[1];
            using (var reader = new ResourceReader(request[0] + ".resources")) {
                foreach (DictionaryEntry entry in reader) {
                    if ((string)entry.Key == request[1])
                        text = entry.Value as string ?? "not a text: " + request[1];
                }
            }
            Console.WriteLine(Quoted(text));
        }
    }
}
