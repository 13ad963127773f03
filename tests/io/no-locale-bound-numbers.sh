#!/usr/bin/env bash
# Fails, listing them, for calls in src/ and tools/ that read or write numbers through the locale
# the host process has put in force: the C library's parsers and printf family, JUCE's printf-like
# String::formatted, and the streams (their headers: a stream formats numbers in its locale).
# Numbers go through src/io/NumberText.h instead. Comments are not searched.
set -euo pipefail
root="${1:?usage: no-locale-bound-numbers.sh <source root>}"

c_parsers='(^|[^[:alnum:]_])(strto(d|f|ld|l|ll|ul|ull|imax|umax)|wcsto(d|f|ld|l|ll|ul|ull)|ato(f|i|l|ll)|v?f?sscanf|v?f?scanf|strfrom(d|f|l))[[:space:]]*\('
c_printers='(^|[^[:alnum:]_])(v?s?n?printf|v?fprintf|v?dprintf|v?asprintf|v?swprintf|v?fwprintf|v?wprintf)[[:space:]]*\('
cpp_conversions='std::(stod|stof|stold|stoi|stol|stoll|stoul|stoull|to_string|to_wstring|put_money|get_money)([^[:alnum:]_]|$)'
juce_printf='String::formatted[[:space:]]*\('
streams='#[[:space:]]*include[[:space:]]*<(iostream|sstream|strstream|fstream|ostream|istream|iomanip|syncstream|spanstream)>'
pattern="($c_parsers)|($c_printers)|($cpp_conversions)|($juce_printf)|($streams)"

found=$(cd "$root" && find src tools -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.hpp' -o -name '*.cc' \) -print0 \
    | sort -z \
    | xargs -0 awk -v pattern="$pattern" '
        { line = $0; sub(/\/\/.*$/, "", line) }
        line ~ pattern { printf "%s:%d: %s\n", FILENAME, FNR, $0 }')

if [ -n "$found" ]; then
    echo "Locale-bound number conversions (use src/io/NumberText.h):"
    echo "$found"
    exit 1
fi
echo "No locale-bound number conversions in src/ or tools/."
