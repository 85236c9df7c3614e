#!/bin/sh
# Compiles each generated .resx or .resw with Mono's resgen, as a build does, then looks texts up in what it made.
#
# Usage: resources_lookup.sh FORMAT, in the target's output folder. Each input line is a locale and a key, split by a
# tab; each output line is the text read back, as a JSON string.
set -eu
here=$(dirname "$0")
case $1 in
dotnet_resx) for file in Strings.*.resx; do
    locale=${file#Strings.}
    resgen "$file" "${locale%.resx}.resources" >&2
done ;;
# resgen knows the layout by the extension alone, and .resw is the same XML.
windows_resw) for file in Strings/*/Resources.resw; do
    locale=$(basename "$(dirname "$file")")
    cp "$file" "$locale.resx"
    resgen "$locale.resx" "$locale.resources" >&2
done ;;
esac
mcs -out:lookup.exe "$here/resources_lookup.cs" >&2
exec mono lookup.exe
