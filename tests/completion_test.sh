#!/bin/bash
# The completion scripts of pixdump and desquish, exercised in the shell
# they are made for, as a user's TAB runs them: for each line below, what the
# shell offers, sorted, folders without their trailing slash.
#   completion_test.sh bash|zsh|fish PIXDUMP DESQUISH
# Exit code 77 (a skip) where the shell is not installed.
set -u
shell=$1 pixdump=$2 desquish=$3
if ! command -v "$shell" > /dev/null; then
  echo "$shell is not installed (Debian: $shell): its completion scripts are not checked"
  exit 77
fi
here=$(mktemp -d)
trap 'rm -rf "$here"' EXIT
cd "$here" || exit 1
mkdir sub bin
touch a.tab A2.DAT b.jty p.pal P2.PAL m.json x.png notes.txt g.inf
ln -s "$pixdump" bin/pixdump
ln -s "$desquish" bin/desquish
for program in pixdump desquish; do
  "bin/$program" completion "$shell" > "$program.$shell" || { echo "$program completion $shell failed"; exit 1; }
done

# Each case: the line typed before the TAB, then what must be offered.
cases=(
  "pixdump |animate completion extract list pack palette sheet"
  "pixdump ex|extract"
  "pixdump pa|pack palette"
  "pixdump extract --fo|--force --format"
  "pixdump extract --format |bmp png"
  "pixdump extract --format=|bmp png"
  "pixdump list --kind |4bpp 8bpp jty"
  "pixdump pack --remap |nearest"
  "pixdump palette --format |act gpl jasc png"
  "pixdump extract -p |P2.PAL bin p.pal sub"
  "pixdump extract --inf |bin g.inf sub"
  "pixdump extract |A2.DAT a.tab b.jty bin sub"
  "pixdump extract -q --format png |A2.DAT a.tab b.jty bin sub"
  "pixdump extract -o |bin sub"
  "pixdump extract --pictures |"
  "pixdump sheet -o |bin sub x.png"
  "pixdump pack |bin m.json sub"
  "pixdump pack -o out --base |A2.DAT a.tab b.jty bin sub"
  "pixdump palette |P2.PAL bin p.pal sub"
  "pixdump palette -o |P2.PAL bin p.pal sub x.png"
  "pixdump completion |bash fish zsh"
  "desquish --me|--method"
  "desquish --method |1 2"
  "desquish completion |bash fish zsh"
  "desquish a.tab |A2.DAT a.tab b.jty bin desquish.$shell g.inf m.json notes.txt p.pal P2.PAL pixdump.$shell sub x.png"
)

# What the shell offers for each line, one "[line] -> words" a line.
offered_bash() {
  bash --norc --noprofile -c '
    source ./pixdump.bash && source ./desquish.bash || exit 1
    for line in "$@"; do
      read -r -a COMP_WORDS <<< "$line"
      # Where = breaks words, as COMP_WORDBREAKS holds it.
      words=()
      for word in "${COMP_WORDS[@]}"; do
        if [[ $word == --*=* ]]; then
          words+=("${word%%=*}" "=")
          [[ -n ${word#*=} ]] && words+=("${word#*=}")
        else
          words+=("$word")
        fi
      done
      COMP_WORDS=("${words[@]}")
      [[ $line == *" " ]] && COMP_WORDS+=("")
      COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
      registered=$(complete -p "${COMP_WORDS[0]}") || exit 1
      function=${registered#*-F }
      function=${function%% *}
      COMPREPLY=()
      "$function"
      printf "[%s] ->" "$line"
      printf " %s" "${COMPREPLY[@]}"
      printf "\n"
    done' completion "$@"
}

offered_fish() {
  fish --no-config -c '
    source ./pixdump.fish; or exit 1
    source ./desquish.fish; or exit 1
    for line in $argv
      set -l words (complete -C $line | string replace -r "\t.*" "")
      echo "[$line] -> $words"
    end' "$@"
}

offered_zsh() {
  mkdir -p bin/functions
  cp pixdump.zsh bin/functions/_pixdump
  cp desquish.zsh bin/functions/_desquish
  zsh -f -c '
    zmodload zsh/zpty || exit 1
    zpty z zsh -f -i
    warm=
    zpty -w z "PS1=; RPS1=; path=(\$PWD/bin \$path); fpath=(\$PWD/bin/functions \$fpath); autoload -Uz compinit; compinit -u -D"
    # Every match the completion functions add, told on a line of its own.
    zpty -w z '"'"'compadd() { local -a hits; if (( ${@[(I)-[OAD]]} )); then builtin compadd "$@"; return; fi; builtin compadd -O hits "$@"; (( $#hits )) && print -r -- "<<<${(j:|:)hits}>>>"; builtin compadd "$@" }'"'"'
    zpty -w z "zstyle \":completion:*\" list-prompt \"\"; LISTMAX=10000; print -r -- READY\"\"MARK"
    out=
    while [[ $out != *READYMARK* ]] && zpty -r z chunk; do out+=$chunk; done
    # The first TAB loads the completion system; on a busy machine what it
    # offers may come after the line that reads it: a first round is
    # passed over.
    for line in "pixdump " "$@"; do
      zpty -w -n z "$line"$'"'"'\t'"'"'
      zpty -w -n z $'"'"'\C-u'"'"'
      zpty -w z "print -r -- END\"\"MARK"
      out=
      while [[ $out != *ENDMARK* ]] && zpty -r z chunk; do out+=$chunk; done
      all=()
      for hit in ${(f)"$(print -r -- $out | grep -ao "<<<[^>]*>>>")"}; do all+=(${(s:|:)${${hit#<<<}%>>>}}); done
      [[ -n $warm ]] && print -r -- "[$line] -> ${(j: :)all}"
      warm=1
    done
    zpty -d z' completion "$@"
}

lines=()
for c in "${cases[@]}"; do lines+=("${c%%|*}"); done
offered=$("offered_$shell" "${lines[@]}") || { echo "$shell could not run the scripts"; printf '%s\n' "$offered"; exit 1; }
failures=0
while IFS= read -r row; do
  line=${row%%] ->*}
  line=${line#[}
  words=${row#*] ->}
  # fish offers an option's value with the option: --format=png.
  got=$(printf '%s\n' $words | sed 's|/$||; s|^--[a-z-]*=||' | sed '/^$/d' | sort -fu | tr '\n' ' ' | sed 's/ $//')
  for c in "${cases[@]}"; do
    if [[ ${c%%|*} == "$line" ]]; then
      want=$(printf '%s\n' ${c#*|} | sort -fu | tr '\n' ' ' | sed 's/ $//')
      if [[ $got != "$want" ]]; then
        echo "$shell: '$line': offered '$got', expected '$want'"
        failures=$((failures + 1))
      fi
    fi
  done
done <<< "$offered"
rows=$(printf '%s\n' "$offered" | grep -c '^\[')
if [[ $rows != "${#cases[@]}" ]]; then
  echo "$shell: $rows lines answered of ${#cases[@]}:"
  printf '%s\n' "$offered"
  exit 1
fi
[[ $failures == 0 ]] && echo "$shell: every line offers what it should (${#cases[@]} lines)"
exit $((failures != 0))
