# Sourced by the launcher benchmarks with $work set: seeds the relay's cache in $work with the engine
# build the page loads first (under the relay's own file name) and writes a browser that does nothing,
# so the launcher serves without opening a window. Sets CDN_PATH to that file's relay address and RESOURCE to its bytes.
CDN_PATH=/cdn/cdnjs.cloudflare.com/ajax/libs/three.js/r128/three.min.js
RESOURCE=node_modules/three/build/three.min.js
[ -f "$RESOURCE" ] || { RESOURCE=$work/blob; head -c 603445 /dev/urandom >"$RESOURCE"; }
key=$(printf '%s' "https://cdnjs.cloudflare.com/ajax/libs/three.js/r128/three.min.js" | sha1sum | cut -c1-40)
mkdir -p "$work/cache/Karrowen/cache"
cp "$RESOURCE" "$work/cache/Karrowen/cache/$key"
printf '#!/bin/sh\nexit 0\n' >"$work/browser" && chmod +x "$work/browser"
