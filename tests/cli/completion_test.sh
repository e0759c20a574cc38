#!/bin/bash
# The bash completion the build writes offers set's settings, the regulator
# types and the filters, as the settings-field table names them.
# Usage: completion_test.sh COMPLETION_FILE
set -u
source "$1" || exit 1

failed=0
# Completes the words of a command line ending in the word being typed.
complete_line() {
  COMP_WORDS=("$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _kestrion_cli 2>/dev/null
  echo "${COMPREPLY[*]}"
}
expect() {  # expect WHAT GOT WANTED
  if [ "$2" != "$3" ]; then
    echo "FAIL $1: got '$2', wanted '$3'"
    failed=1
  fi
}

# compopt works only inside a completion; here it is a no-op.
compopt() { :; }

expect "settings after set" "$(complete_line kestrion-cli --port SIM set '')" \
  "load set measure tune relay analyze identify plot report bode ports suggest runs W= Tvz= type= K= Ti= Td= N= Beta= Awindup= filter= Hyst="
expect "a setting's prefix" "$(complete_line kestrion-cli --port SIM set T)" "Tvz= Ti= Td="
expect "types" "$(complete_line kestrion-cli set type=)" "type=PSD type=BPSD type=ON-OFF"
expect "a type's prefix" "$(complete_line kestrion-cli set type=O)" "type=ON-OFF"
expect "filters" "$(complete_line kestrion-cli set filter=)" "filter=0 filter=1 filter=2 filter=3"
expect "the newest run after analyze" "$(complete_line kestrion-cli analyze @l)" "@last"
expect "the newest run after report" "$(complete_line kestrion-cli report @l)" "@last"
expect "report's own option" "$(complete_line kestrion-cli report @1 --per)" "--per-page"
expect "objectives" "$(complete_line kestrion-cli --port SIM tune --objective '')" "itae iae"
expect "no settings outside set" "$(complete_line kestrion-cli --port SIM load K)" ""
if grep -q '@[A-Z_]*@' "$1"; then
  echo "FAIL a word was left unfilled: $(grep -o '@[A-Z_]*@' "$1" | head -1)"
  failed=1
fi
exit $failed
