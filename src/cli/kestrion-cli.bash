# bash completion for kestrion-cli: options, commands, the setting names of
# set, and port names (SIM, the serial devices present, the running boards).
# The build fills in the words between @ from the settings-field table
# (kestrion-completion); install the file it writes, not this one.

_kestrion_cli_ports() {
  local names=SIM dev folder
  for dev in /dev/ttyUSB* /dev/ttyACM* /dev/ttyS*; do
    [ -e "$dev" ] && names+=" ${dev#/dev/tty}"
  done
  folder=${XDG_RUNTIME_DIR:+$XDG_RUNTIME_DIR/kestrion}
  folder=${folder:-/tmp/kestrion-$(id -u)}
  for dev in "$folder"/BRD*; do
    [ -L "$dev" ] && names+=" ${dev##*/}"
  done
  printf '%s\n' $names
}

_kestrion_cli() {
  local cur prev
  cur=${COMP_WORDS[COMP_CWORD]}
  prev=${COMP_WORDS[COMP_CWORD-1]}
  case $prev in
    --port)
      COMPREPLY=($(compgen -W "$(_kestrion_cli_ports)" -- "$cur"))
      return ;;
    --device)
      COMPREPLY=($(compgen -f -- "${cur:-/dev/}"))
      return ;;
    --export|--plot|--out)
      COMPREPLY=($(compgen -f -- "$cur"))
      return ;;
    --timeout|--tvz|--samples|--max-overshoot|--max-ms|--experiments|--hyst|--per-page|measure)
      return ;;
    --objective)
      COMPREPLY=($(compgen -W "itae iae" -- "$cur"))
      return ;;
  esac
  case $cur in
    type=*)
      COMPREPLY=($(compgen -P type= -W "@TYPE_NAMES@" -- "${cur#type=}"))
      return ;;
    filter=*)
      COMPREPLY=($(compgen -P filter= -W "@FILTER_CHOICES@" -- "${cur#filter=}"))
      return ;;
    -*)
      COMPREPLY=($(compgen -W "--port --device --timeout --json --export --tvz --plot \
        --replace --samples --max-overshoot --max-ms --objective --experiments --apply --hyst \
        --model --nyquist --repeat --out --per-page --help \
        --version --no-save" \
        -- "$cur"))
      return ;;
  esac
  local word in_set= on_files=
  for word in "${COMP_WORDS[@]:1:COMP_CWORD-1}"; do
    case $word in
      set) in_set=1 on_files= ;;
      analyze|identify|plot|report|bode|suggest) in_set= on_files=1 ;;
      load|measure|tune|relay|ports|runs) in_set= on_files= ;;
    esac
  done
  local words="load set measure tune relay analyze identify plot report bode ports suggest runs"
  if [ -n "$on_files" ]; then
    COMPREPLY=($(compgen -f -- "$cur") $(compgen -W "$words @last" -- "$cur"))
    return
  fi
  [ -n "$in_set" ] && words+=" @SETTING_WORDS@"
  COMPREPLY=($(compgen -W "$words" -- "$cur"))
  [[ ${COMPREPLY[0]-} == *= ]] && compopt -o nospace
}

complete -F _kestrion_cli kestrion-cli
