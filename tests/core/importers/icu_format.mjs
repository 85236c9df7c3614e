// Formats ICU MessageFormat texts with intl-messageformat, as the apps that read ICU JSON do.
//
// Usage: node icu_format.mjs FOLDER_OF_NODE_MODULES. Each input line is the JSON array [message, values]; each output
// line is {"ok": text} or {"error": reason}.

import { createRequire } from "node:module";
import { createInterface } from "node:readline";

const require = createRequire(process.argv[2] + "/");
const { IntlMessageFormat } = require("intl-messageformat");

for await (const line of createInterface({ input: process.stdin })) {
  const [message, values] = JSON.parse(line);
  try {
    const format = new IntlMessageFormat(message, "en", undefined, { ignoreTag: true });
    console.log(JSON.stringify({ ok: String(format.format(values)) }));
  } catch (error) {
    console.log(JSON.stringify({ error: error.message }));
  }
}
