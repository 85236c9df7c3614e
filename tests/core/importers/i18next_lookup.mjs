// Looks messages up in an i18next resource file with i18next, which an app has given the formatters "bytes",
// "percent" and "date" of its own, each showing its name, its value and its options.
//
// Usage: node i18next_lookup.mjs FOLDER_OF_NODE_MODULES FILE. Each input line is the JSON array [key, values]; each
// output line is the text shown, as a JSON string.

import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { createInterface } from "node:readline";

const require = createRequire(process.argv[2] + "/");
const i18next = require("i18next");

const instance = i18next.createInstance();
await instance.init({
  lng: "en",
  resources: { en: { translation: JSON.parse(readFileSync(process.argv[3], "utf8")) } },
  interpolation: { escapeValue: false },
  initImmediate: false,
});
for (const name of ["bytes", "percent", "date"])
  instance.services.formatter.add(name, (value, lng, options) => {
    const { interpolationkey, ...own } = options;
    return `${name}(${value} ${JSON.stringify(own)})`;
  });

for await (const line of createInterface({ input: process.stdin })) {
  const [key, values] = JSON.parse(line);
  console.log(JSON.stringify(instance.t(key, values)));
}
