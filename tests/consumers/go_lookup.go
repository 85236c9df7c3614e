// Looks messages up in generated go-i18n files with go-i18n itself, which parses and runs each form as a Go template.
//
// Usage: go run go_lookup.go FORMAT, in the target's output folder, with GOPATH holding the Debian Go libraries. Each
// input line is the JSON array [locale, key, values, count]; each output line is the text shown, as a JSON string.
package main

import (
	"bufio"
	"encoding/json"
	"fmt"
	"os"
	"strconv"

	"github.com/BurntSushi/toml"
	"github.com/nicksnyder/go-i18n/v2/i18n"
	"golang.org/x/text/language"
)

// The bundle of each locale's file, loaded once: a request names its locale.
var bundles = map[string]*i18n.Bundle{}
var failures = map[string]error{}

func bundleOf(locale, extension string) (*i18n.Bundle, error) {
	if bundle, known := bundles[locale]; known {
		return bundle, failures[locale]
	}
	bundle := i18n.NewBundle(language.English)
	bundle.RegisterUnmarshalFunc("toml", toml.Unmarshal)
	_, err := bundle.LoadMessageFile("active." + locale + "." + extension)
	bundles[locale], failures[locale] = bundle, err
	return bundle, err
}

func lookup(extension string, request []json.RawMessage) (string, error) {
	var locale, key string
	var values map[string]interface{}
	var count *float64
	if err := json.Unmarshal(request[0], &locale); err != nil {
		return "", err
	}
	if err := json.Unmarshal(request[1], &key); err != nil {
		return "", err
	}
	if len(request) > 2 {
		if err := json.Unmarshal(request[2], &values); err != nil {
			return "", err
		}
	}
	if len(request) > 3 {
		if err := json.Unmarshal(request[3], &count); err != nil {
			return "", err
		}
	}
	bundle, err := bundleOf(locale, extension)
	if err != nil {
		return "", err
	}
	config := i18n.LocalizeConfig{MessageID: key, TemplateData: values}
	if count != nil {
		// go-i18n takes a count that is not whole as its text.
		config.PluralCount = strconv.FormatFloat(*count, 'f', -1, 64)
		if *count == float64(int(*count)) {
			config.PluralCount = int(*count)
		}
	}
	return i18n.NewLocalizer(bundle, locale).Localize(&config)
}

func main() {
	extension := map[string]string{"go_i18n_json": "json", "go_i18n_toml": "toml"}[os.Args[1]]
	lines := bufio.NewScanner(os.Stdin)
	for lines.Scan() {
		var request []json.RawMessage
		text, err := "", json.Unmarshal(lines.Bytes(), &request)
		if err == nil {
			text, err = lookup(extension, request)
		}
		if err != nil {
			text = "error: " + err.Error()
		}
		answer, _ := json.Marshal(text)
		fmt.Println(string(answer))
	}
}
