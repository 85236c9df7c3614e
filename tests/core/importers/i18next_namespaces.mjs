// Compares i18next namespace files with those built from their import, as an app that loads `{{lng}}/{{ns}}.json`
// looks their keys up: `t("ns:key")` for every key of every namespace of the original, with a count of 1 and of 5.
//
// Usage: node i18next_namespaces.mjs FOLDER_OF_NODE_MODULES ORIGINAL_FOLDER BUILT_FOLDER, each folder holding a folder
// per language. Prints one JSON object: "compared" (the lookups of the original) and "changed" (each [key, language,
// count, original, built], the key as "ns:key").

import { readdirSync, readFileSync, statSync } from "node:fs";
import { createRequire } from "node:module";

const require = createRequire(process.argv[2] + "/");
const i18next = require("i18next");

/// By language and namespace, the files of a folder: a namespace is a file's path below its language's folder,
/// "views/explore" for `en/views/explore.json`.
function resources(folder) {
  const all = {};
  for (const lng of readdirSync(folder).filter((name) => statSync(`${folder}/${name}`).isDirectory())) {
    const below = readdirSync(`${folder}/${lng}`, { recursive: true }).filter((name) => name.endsWith(".json"));
    for (const file of below)
      (all[lng] ??= {})[file.slice(0, -".json".length)] = JSON.parse(readFileSync(`${folder}/${lng}/${file}`, "utf8"));
  }
  return all;
}

/// The keys an app asks for: each leaf's path, a plural form's without its category.
function keys(object, prefix = "") {
  return Object.entries(object).flatMap(([name, value]) =>
    typeof value === "object" ? keys(value, `${prefix}${name}.`) : [`${prefix}${name}`.replace(/_(zero|one|two|few|many|other)$/, "")]);
}

async function translator(all, lng) {
  const instance = i18next.createInstance();
  await instance.init({
    lng,
    fallbackLng: false,
    ns: Object.keys(all[lng] ?? {}),
    resources: all,
    interpolation: { escapeValue: false },
    initImmediate: false,
  });
  return instance;
}

const original = resources(process.argv[3]);
const built = resources(process.argv[4]);
let compared = 0;
const changed = [];
for (const lng of Object.keys(original)) {
  const want = await translator(original, lng);
  const got = await translator(built, lng);
  for (const [ns, object] of Object.entries(original[lng]))
    for (const key of new Set(keys(object))) {
      if (key === "$comment") continue;
      for (const count of [1, 5]) {
        const values = { count, name: "Bo" };
        const wanted = want.t(`${ns}:${key}`, values);
        const shown = got.t(`${ns}:${key}`, values);
        ++compared;
        if (wanted !== shown) changed.push([`${ns}:${key}`, lng, count, wanted, shown]);
      }
    }
}
console.log(JSON.stringify({ compared, changed }));
