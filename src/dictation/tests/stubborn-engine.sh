#!/bin/sh
# An engine that will not stop by itself: it reports what it reads, prints a line ending in CR LF,
# and once its input has ended keeps sleeping until it is killed (with the tag "court" it ends then).
printf '{"etat":"ecoute"}\r\n'
while IFS= read -r line; do
  printf '{"vu":"%s"}\n' "$line"
done
if [ "$1" = "octets" ]; then printf '\377\n{"apres":1}\n'; fi
if [ "$1" = "court" ]; then exit 0; fi
exec sleep 600
