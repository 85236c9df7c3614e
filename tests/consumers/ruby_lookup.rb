# Looks messages up in generated Ruby I18n files with the i18n gem and its Pluralization backend.
#
# Usage: ruby ruby_lookup.rb, in the target's output folder. Each input line is the JSON array [locale, key, values,
# count]; each output line is the text shown, as a JSON string. The gem carries no plural rules, so the locales get
# CLDR's, as an app's locale data would give them.
require "json"
require "i18n"
require "i18n/backend/pluralization"

I18n::Backend::Simple.include(I18n::Backend::Pluralization)
I18n.load_path += Dir["*.yml"]
I18n.enforce_available_locales = false

whole = ->(n) { n == n.to_i ? n.to_i : nil }
rules = {
  en: ->(n) { whole[n] == 1 ? :one : :other },
  de: ->(n) { whole[n] == 1 ? :one : :other },
  ja: ->(_n) { :other },
  pl: lambda do |n|
    i = whole[n]
    next :other if i.nil?
    next :one if i == 1
    (2..4).cover?(i % 10) && !(12..14).cover?(i % 100) ? :few : :many
  end,
  ar: lambda do |n|
    i = whole[n]
    next :other if i.nil?
    next :zero if i.zero?
    next :one if i == 1
    next :two if i == 2
    next :few if (3..10).cover?(i % 100)
    (11..99).cover?(i % 100) ? :many : :other
  end,
}
rules.each { |locale, rule| I18n.backend.store_translations(locale, i18n: { plural: { rule: rule } }) }

$stdin.each_line do |line|
  locale, key, values, count = JSON.parse(line)
  options = (values || {}).transform_keys(&:to_sym).merge(locale: locale.to_sym)
  options[:count] = count unless count.nil?
  text = begin
    I18n.t(key, **options).to_s
  rescue StandardError => e
    "error: #{e.class}: #{e.message}"
  end
  puts JSON.generate(text)
end
