# Sourced by scripts/linux-release and scripts/windows-release: what a patcher
# for players must be built with, judged before anything is built.

# vorgabe NAME BUILD ARGS…: the value the CMake variable NAME will have in the
# tree BUILD: the last -DNAME=… (or -DNAME:TYPE=…) among ARGS, else the value
# in BUILD's cache, else nothing.
vorgabe() {
  local name=$1 build=$2 wert='' gegeben=''
  shift 2
  local arg
  for arg in "$@"; do
    if [[ $arg =~ ^-D$name(:[A-Za-z]+)?=(.*)$ ]]; then
      wert=${BASH_REMATCH[2]}
      gegeben=1
    fi
  done
  if [[ -z $gegeben && -f $build/CMakeCache.txt ]]; then
    wert=$(sed -n "s/^$name:[A-Z]*=//p" "$build/CMakeCache.txt")
  fi
  printf '%s' "$wert"
}

# pruefe_vorgaben SCRIPT BUILD ARGS…: ends SCRIPT unless the tree BUILD gets
# both public keys and the publisher's address. A patcher without keys accepts
# no manifest; one without the address fetches the placeholder's, which no
# publisher serves, and names it to every player.
pruefe_vorgaben() {
  local skript=$1 build=$2
  shift 2
  local schluessel
  for schluessel in KELVORA_HAUPTSCHLUESSEL KELVORA_RESERVESCHLUESSEL; do
    if [[ $(vorgabe "$schluessel" "$build" "$@") != ed25519:* ]]; then
      echo "$skript: -D$schluessel=ed25519:… is missing; a patcher without keys accepts no manifest" >&2
      exit 1
    fi
  done
  local webseite
  webseite=$(vorgabe KELVORA_WEBSEITE "$build" "$@")
  if [[ -z $webseite || $webseite == https://kelvora.example/ ]]; then
    echo "$skript: -DKELVORA_WEBSEITE=https://…/ is missing: the address of the folder the release is" \
      "uploaded to, where the patcher fetches manifest.json (without it, the placeholder" \
      "https://kelvora.example/)" >&2
    exit 1
  fi
}
