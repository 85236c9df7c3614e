<?php
// Looks messages up with Laravel's own translator, which reads <locale>.json or <locale>/messages.php from the folder
// and picks a plural form with its message selector, by the locale's plural index and the intervals of the text.
//
// Usage: php laravel_lookup.php laravel_json|php_array, in the output folder. Each input line is the JSON array
// [locale, key, values, count]; each output line is the text shown, as a JSON string.

require_once 'Illuminate/Translation/autoload.php';
require_once 'Illuminate/Filesystem/autoload.php';

use Illuminate\Filesystem\Filesystem;
use Illuminate\Translation\FileLoader;
use Illuminate\Translation\Translator;

$format = $argv[1] ?? 'laravel_json';
$loader = new FileLoader(new Filesystem(), getcwd());
$translators = [];

while (($request = fgets(STDIN)) !== false) {
    [$locale, $key, $values, $count] = array_pad(json_decode($request, true), 4, null);
    $translator = $translators[$locale] ??= new Translator($loader, $locale);
    $translator->setFallback($locale);
    $name = $format === 'php_array' ? "messages.$key" : $key;
    $replace = is_array($values) ? array_map('strval', array_diff_key($values, ['count' => 0])) : [];
    try {
        $text = $count === null ? $translator->get($name, $replace, $locale)
                                : $translator->choice($name, $count, $replace, $locale);
    } catch (Throwable $error) {
        $text = 'error: ' . $error->getMessage();
    }
    echo json_encode(is_string($text) ? $text : 'error: not a text', JSON_UNESCAPED_UNICODE | JSON_UNESCAPED_SLASHES),
        "\n";
}
