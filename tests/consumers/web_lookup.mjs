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
const { FluentBundle, FluentResource } = require("@fluent/bundle");
const neon = require("neon-js");
const { MessageFormat } = await import("messageformat");
const { createTranslator } = await import("use-intl/core");

const readJson = (path) => JSON.parse(readFileSync(path, "utf8"));
const nested = (object, key) => key.split(".").reduce((node, part) => node?.[part], object);

/// React Intl formats with intl-messageformat's defaults, which read "<" as the start of a rich-text tag. Flutter's
/// generator knows no tags, so its ARB messages are read with them off.
function icu(message, locale, values, { tags }) {
  return new IntlMessageFormat(message, locale, undefined, { ignoreTag: !tags }).format(values);
}

/// A bundle of the locale's file that reports what it could not read: Fluent skips an entry that does not parse.
function fluentBundle(locale) {
  const text = readFileSync(`${locale}.ftl`, "utf8");
  const bundle = new FluentBundle(locale, { useIsolating: false });
  const errors = bundle.addResource(new FluentResource(text));
  const ids = [...text.matchAll(/^([a-zA-Z][\w-]*) *=/gm)].map((match) => match[1]);
  const lost = ids.filter((id) => !bundle.hasMessage(id));
  if (errors.length > 0 || lost.length > 0)
    throw new Error([...errors.map((e) => e.message), ...lost.map((id) => `lost ${id}`)].join("; "));
  return { bundle, ids };
}

function formatFluent(locale, key, values) {
  const { bundle, ids } = fluentBundle(locale);
  if (key === "")
    return `${ids.length} messages`;
  const [id, attribute] = key.split(".");
  const message = bundle.getMessage(id);
  const errors = [];
  const text = bundle.formatPattern(attribute ? message.attributes[attribute] : message.value, values, errors);
  if (errors.length > 0)
    throw new Error(errors.map((e) => e.message).join("; "));
  return text;
}

function formatMf2(locale, key, values) {
  const errors = [];
  const message = new MessageFormat(locale, readJson(`${locale}.json`)[key], { bidiIsolation: "none" });
  const text = message.format(values, (error) => errors.push(error));
  if (errors.length > 0)
    throw new Error(errors.map((e) => e.message).join("; "));
  return text;
}

function translateNextIntl(locale, key, values) {
  const errors = [];
  const t = createTranslator({ locale, messages: readJson(`${locale}.json`), onError: (error) => errors.push(error) });
  const text = t(key, values);
  if (errors.length > 0)
    throw new Error(errors.map((e) => e.message).join("; "));
  return text;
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
  icu_v1: (locale, key, values) => icu(readJson(`${locale}.json`)[key], locale, values, { tags: false }),
  react_intl_json: (locale, key, values) =>
    icu(readJson(`${locale}.json`)[key].defaultMessage, locale, values, { tags: true }),
  next_intl: translateNextIntl,
  fluent: formatFluent,
  icu_v2: formatMf2,
  nette_neon: (locale, key) => nested(neon.decode(readFileSync(`${locale}.neon`, "utf8"), neon.OUTPUT_OBJECT), key),
  flutter_arb: (locale, key, values) =>
    icu(readJson(`app_${locale.replaceAll("-", "_")}.arb`)[key], locale, values, { tags: false }),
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
