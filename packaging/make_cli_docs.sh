#!/usr/bin/env bash
# Makes the bash completion of quorvane-cli and the command sections of its manual page from the program's own
# help text, so both follow the commands and options as built.
# Usage: make_cli_docs.sh PATH/TO/quorvane-cli COMPLETION_OUT MAN_INCLUDE_OUT
set -euo pipefail
cli=$1
completion=$2
include=$3
commands=$("$cli" --help 2>&1 | sed -n 's/^  quorvane-cli \([a-z][a-z-]*\)\( .*\)\{0,1\}$/\1/p' | sort -u)
{
  echo "# bash completion for quorvane-cli (made from its help text at build time)"
  echo "_quorvane_cli() {"
  echo '  local cur=${COMP_WORDS[COMP_CWORD]} opts=""'
  echo '  if [ "$COMP_CWORD" -eq 1 ]; then'
  echo "    mapfile -t COMPREPLY < <(compgen -W \"$(echo $commands) help --help --version\" -- \"\$cur\")"
  echo '    return'
  echo '  fi'
  echo '  case ${COMP_WORDS[1]} in'
  for c in $commands; do
    opts=$("$cli" help "$c" | grep -oE '^ +(-[a-zA-Z], )?--[a-z0-9-]+' | grep -oE -- '--[a-z0-9-]+|-[a-zA-Z]' | tr '\n' ' ')
    echo "    $c) opts=\"${opts% }\" ;;"
  done
  echo "    help) mapfile -t COMPREPLY < <(compgen -W \"$(echo $commands)\" -- \"\$cur\"); return ;;"
  echo '  esac'
  echo '  if [[ $cur == -* ]]; then'
  echo '    mapfile -t COMPREPLY < <(compgen -W "$opts" -- "$cur")'
  echo '  else'
  echo '    compopt -o filenames 2>/dev/null'
  echo '    mapfile -t COMPREPLY < <(compgen -f -- "$cur")'
  echo '  fi'
  echo '}'
  echo 'complete -F _quorvane_cli quorvane-cli'
} >"$completion"
{
  echo "[COMMANDS]"
  for c in $commands; do
    echo ".SS $c"
    echo ".nf"
    "$cli" help "$c" | sed 's/\\/\\\\/g; s/^\./\\\&./'
    echo ".fi"
  done
  echo "[FILES]"
  echo "Record files (.plc) hold the probe's frames; sigrok sessions (.sr) of the CC lines are converted on"
  echo "opening (see \\fBimport\\fR)."
} >"$include"
