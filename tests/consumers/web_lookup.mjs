// Looks messages up in generated web resources with the libraries that apps use to read them.
//
// Usage: node web_lookup.mjs FORMAT, in the target's output folder. Each input line is the JSON array
// [locale, key, values, count]; each output line is the text the library gives, as a JSON string.

import { readFileSync } from "node:fs";
import { createRequire } from "node:module";

const require = createRequire(import.meta.url);
const i18next = require("i18next");
const { createI18n } = require("vue-i18n");
const { IntlMessageFormat } = require("intl-messageformat");

const readJson = (path) => JSON.parse(readFileSync(path, "utf8"));
const nested = (object, key) => key.split(".").reduce((node, part) => node?.[part], object);

function icu(message, locale, values) {
  return new IntlMessageFormat(message, locale, undefined, { ignoreTag: true }).format(values);
}

const lookups = {
  i18next: async (locale, key, values, count) => {
    const instance = i18next.createInstance();
    await instance.init({
      lng: locale,
      resources: { [locale]: { translation: readJson(`${locale}/translation.json`) } },
      interpolation: { escapeValue: false },
      initImmediate: false,
    });
    return instance.t(key, count === null ? values : { ...values, count });
  },
  vue_i18n_json: (locale, key, values, count) => {
    const i18n = createI18n({
      legacy: false,
      locale,
      messages: { [locale]: readJson(`${locale}.json`) },
      missingWarn: false,
      fallbackWarn: false,
    });
    return count === null ? i18n.global.t(key, values) : i18n.global.t(key, { count, ...values }, count);
  },
  react_intl_json: (locale, key, values) => icu(readJson(`${locale}.json`)[key].defaultMessage, locale, values),
  next_intl: (locale, key, values) => icu(nested(readJson(`${locale}.json`), key), locale, values),
  flutter_arb: (locale, key, values) =>
    icu(readJson(`app_${locale.replaceAll("-", "_")}.arb`)[key], locale, values),
};

const format = process.argv[2];
const lines = readFileSync(0, "utf8").split("\n").filter((line) => line.length > 0);
for (const line of lines) {
  const [locale, key, values, count] = JSON.parse(line);
  let text;
  try {
    text = await lookups[format](locale, key, values ?? {}, count ?? null);
  } catch (error) {
    text = `error: ${error.message}`;
  }
  console.log(JSON.stringify(String(text)));
}
